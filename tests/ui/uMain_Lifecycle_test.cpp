// The main window's life: the keys it keeps, where it looks for the manual, the welcome of a first
// start, and the close: composers asked first, workers stopped and left behind detached, in bounded time.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "UiTestSupport.h"
#include "uAccountsForm.h"
#include "uCompose.h"
#include "uLang.h"
#include "uMailto.h"
#include "uMain.h"
#include "uMain_Sync.h"
#include "uTaskbar.h"

namespace {

// Calls FormKey directly with plain values, so no window or real focus is needed. The same key is
// tried under several focuses because the focus decides: Ctrl+U marks a message unread in the list
// but passes in the search box.
TEST(FormKey, KeysByModifiersAndFocus) {
  const auto C = Qt::ControlModifier, S = Qt::ShiftModifier, A = Qt::AltModifier, N = Qt::NoModifier;
  struct TCase {
    int Key;
    Qt::KeyboardModifiers Mods;
    TKeyFocus Focus;
    TKeyAction Want;
  };
  const TCase Cases[] = {
      {Qt::Key_F1, N, kfSearch, kaHelp},
      {Qt::Key_P, C, kfList, kaPrint},
      {Qt::Key_P, C, kfViewer, kaPrint},
      {Qt::Key_P, C, kfSearch, kaPass},
      {Qt::Key_P, C, kfEdit, kaPass},
      {Qt::Key_N, C, kfTree, kaNew},
      {Qt::Key_F5, N, kfViewer, kaSync},
      {Qt::Key_R, C | S, kfList, kaReplyAll},
      {Qt::Key_R, C, kfSearch, kaReply},  // replies from the search box too
      {Qt::Key_R, C | A, kfList, kaReply},  // Ctrl held with another modifier still counts
      {Qt::Key_R, N, kfList, kaPass},
      {Qt::Key_F, C, kfTree, kaForward},
      {Qt::Key_E, C, kfViewer, kaFocusSearch},
      {Qt::Key_Q, C, kfSearch, kaMarkRead},
      {Qt::Key_U, C, kfList, kaMarkUnread},
      {Qt::Key_U, C, kfSearch, kaPass},  // the box's own: no message turns unread
      {Qt::Key_U, C | A, kfEdit, kaPass},
      {Qt::Key_U, C | A, kfTree, kaMarkUnread},
      {Qt::Key_A, C, kfList, kaSelectAll},
      {Qt::Key_A, C, kfSearch, kaPass},
      {Qt::Key_Insert, N, kfList, kaToggleFlag},
      {Qt::Key_Insert, N, kfSearch, kaPass},
      {Qt::Key_Delete, N, kfTree, kaDelete},
      {Qt::Key_Delete, S, kfList, kaDeleteForever},
      {Qt::Key_Delete, N, kfSearch, kaPass},
      {Qt::Key_Return, N, kfList, kaOpenWindow},
      {Qt::Key_Enter, N, kfList, kaOpenWindow},
      {Qt::Key_Return, N, kfTree, kaPass},
      {Qt::Key_Escape, N, kfSearch, kaClearSearch},
      {Qt::Key_Escape, N, kfList, kaPass},
      {Qt::Key_Escape, N, kfEdit, kaPass},  // only the search box is cleared
      {Qt::Key_Delete, S, kfEdit, kaPass},
      {Qt::Key_Return, N, kfSearch, kaPass},  // the deep search's key
      {Qt::Key_N, C | S, kfEdit, kaNew},
      {Qt::Key_E, C, kfSearch, kaFocusSearch},
      {Qt::Key_A, N, kfList, kaPass},  // a letter alone is no command
      {Qt::Key_V, C | S, kfList, kaPass},  // the move menu's key belongs to the command table alone
      // A conversation's row takes its message's commands; the window's own keys still work there.
      {Qt::Key_Delete, N, kfConversation, kaPass},
      {Qt::Key_Insert, N, kfConversation, kaPass},
      {Qt::Key_R, C | S, kfConversation, kaPass},
      {Qt::Key_U, C, kfConversation, kaPass},
      {Qt::Key_F5, N, kfConversation, kaSync},
      {Qt::Key_E, C, kfConversation, kaFocusSearch},
      {Qt::Key_P, C, kfConversation, kaPrint},
  };
  // EXPECT rather than ASSERT, so one wrong row does not hide the ones after it. The message
  // prints the key, modifiers and focus as numbers to find the row by.
  for (const TCase& K : Cases)
    EXPECT_EQ(FormKey(K.Key, K.Mods, K.Focus), K.Want) << "key " << K.Key << " mods " << int(K.Mods) << " focus " << K.Focus;
}

// The test creates none of these files: what counts is the list of places and its order. The name
// with the language code goes through the three shared places before the plain name does, and the
// user's folder comes last, with the plain name alone.
TEST(HelpManual, LanguageFirstThenPlainNextToTheProgramThenSharedDocsThenUserFolder) {
  const std::vector<std::string> Want = {
      "/opt/tm/TovanMail_Handleiding_FR.pdf",
      "/opt/tm/docs/TovanMail_Handleiding_FR.pdf",
      "/usr/share/doc/tovanmail/TovanMail_Handleiding_FR.pdf",
      "/opt/tm/TovanMail_Handleiding.pdf",
      "/opt/tm/docs/TovanMail_Handleiding.pdf",
      "/usr/share/doc/tovanmail/TovanMail_Handleiding.pdf",
      "/home/u/.local/share/TovanMailPro/TovanMail_Handleiding.pdf"};
  // The program folder is passed without a closing slash and the user folder with one; the wanted
  // paths have a single slash in both cases.
  EXPECT_EQ(HelpCandidates("/opt/tm", "FR", "/home/u/.local/share/TovanMailPro/"), Want);
}

// A stand-in worker: it runs until asked to end, then reports its end a moment later.
struct TFakeWorker {
  // A copy of the callbacks, kept so that a test can still send a report long after the factory
  // returned.
  TSyncEvents Events;
  // Terminated means asked to stop, Ended means the stop has run its course 50 ms later. Keeping
  // them apart lets a test tell a window that asked from one that also waited.
  bool Started = false, Terminated = false, Ended = false;
  // A result with nothing in it. The accessors return references, so the empty values have to be
  // members. The object is a temporary in the OnDone call and is gone once that returns.
  struct TNone : ISyncResult {
    std::vector<std::string> Empty;
    std::string NoText;
    TSyncMode Mode() const override { return smQuick; }
    int32_t NewCount() const override { return 0; }
    const std::string& NewSummary() const override { return NoText; }
    const std::vector<std::string>& NewPerAccount() const override { return Empty; }
    const std::vector<std::string>& Errors() const override { return Empty; }
  };
  // The returned function and its lambdas hold this, so the worker object has to live until its
  // timer has fired. The stop function is written through E.Terminate, where the caller can reach
  // it.
  TSyncWorkerFactory Factory() {
    return [this](const TSyncRequest&, const TSyncEvents& E) {
      Events = E;
      Started = true;
      *E.Terminate = [this] {
        Terminated = true;
        // The end arrives through the event loop of the same thread: a caller that waits for it
        // without processing events would not see it.
        QTimer::singleShot(50, [this] {
          Ended = true;
          Events.OnDone(TNone());
        });
      };
      return true;
    };
  }
};

// Store is declared first and so destroyed last. Runtime has to come before Env, which takes its
// path. The private runtime directory keeps a hand-off queue of the user's own session out of
// these tests.
class Lifecycle : public ::testing::Test {
protected:
  TUiStore Store;
  TTempDir Runtime;
  TEnvGuard Env{"XDG_RUNTIME_DIR", Runtime.Path()};

  // FirstRunWork switches on the work of a first start, which TearDown switches off again because
  // the flag is static and outlives the fixture. The check on start-up is off, so a sync runs just
  // where a test asks for one.
  void SetUp() override {
    CurLangIdx = LANG_NL;
    TMainForm::FirstRunWork = true;
    Settings->CheckOnStartup = false;
    Settings->MinimizeToTray = false;
  }
  void TearDown() override { TMainForm::FirstRunWork = false; }
  // SaveAccount fills in A.ID, so callers can use the returned copy to make folders for the
  // account.
  TAccount Imap(int Port) {
    TAccount A;
    A.Name = "Werk";
    A.Email = "ik@werk.nl";
    A.InProto = ipIMAP;
    A.InHost = "127.0.0.1";
    A.InPort = Port;
    A.InUser = "ik";
    A.Enabled = true;
    Store.DB->SaveAccount(A);
    return A;
  }
  // Composers are windows of their own, so they are looked up among the application's top-level
  // widgets. A hidden one is skipped; null means that none is open.
  static TComposeForm* OpenComposer() {
    for (QWidget* W : QApplication::topLevelWidgets())
      if (auto* F = qobject_cast<TComposeForm*>(W); F && F->isVisible()) return F;
    return nullptr;
  }
};

// Closes the same window twice. The first close is cancelled in the composer and must leave the
// sync, the trash and the window as they were; the second is confirmed and must carry out all of
// it.
TEST_F(Lifecycle, CloseAsksTheComposerFirstThenStopsTheSyncAndSavesAndEmptiesTheTrash) {
  const TAccount A = Imap(1);
  const int32_t Trash = Store.DB->EnsureFolder(A.ID, "Trash", "Trash", fkTrash, "/");
  TMsgFull M;
  M.Summary.AccountID = A.ID;
  M.Summary.FolderID = Trash;
  M.Summary.UID = "1";
  Store.DB->InsertMessage(M, "Subject: weg\r\n\r\nx\r\n");
  // The same record goes in again with another folder and UID, so both messages have the same read
  // state. A badge of 1 therefore also shows that the trash is not counted.
  M.Summary.FolderID = Store.DB->EnsureFolder(A.ID, "INBOX", "INBOX", fkInbox, "/");
  M.Summary.UID = "2";
  Store.DB->InsertMessage(M, "Subject: nieuw\r\n\r\nx\r\n");  // unread: the badge shows 1
  Settings->EmptyTrashOnExit = true;

  auto* Main = new TMainForm();
  MainForm = Main;
  Main->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Main));
  auto* Tray = Main->findChild<QSystemTrayIcon*>();
  ASSERT_NE(Tray, nullptr);
  EXPECT_EQ(Tray->toolTip(), TrayToolTip(1));
  TFakeWorker Worker;
  // Replaced before ActSync, so that no real worker starts and no connection is tried.
  Main->SyncControl()->Factory = Worker.Factory();
  Main->SyncControl()->ActSync();
  ASSERT_TRUE(Worker.Started);
  Main->Command(mcNew)->trigger();
  // A QPointer turns null when the composer is deleted, which the check after the second close
  // relies on; a plain pointer would dangle.
  QPointer<TComposeForm> C = OpenComposer();
  ASSERT_TRUE(C);
  C->EdSubject()->SetText("Half af");
  C->Body()->document()->setModified(true);

  {
    // The answer has to be set up before close(), which returns only after the modal box has been
    // answered.
    auto Cancel = AnswerNextBox(QMessageBox::Cancel);
    EXPECT_FALSE(Main->close()) << "Cancel in the composer keeps the program running";
  }
  EXPECT_TRUE(Main->isVisible());
  EXPECT_TRUE(C && C->isVisible());
  EXPECT_FALSE(Worker.Terminated);
  EXPECT_TRUE(Main->SyncRunning());
  EXPECT_EQ(Store.Count("messages"), 2) << "nothing of the close ran yet";

  {
    auto Yes = AnswerNextBox(QMessageBox::Yes);
    EXPECT_TRUE(Main->close());
  }
  // Lets a deletion that was posted to the event loop run before the pointer is looked at.
  QTest::qWait(10);
  EXPECT_FALSE(C) << "the composer closed";
  EXPECT_TRUE(Worker.Terminated);
  EXPECT_FALSE(Main->SyncRunning());
  EXPECT_EQ(Store.DB->Scalar("SELECT COUNT(*) FROM messages WHERE folder_id=" + std::to_string(Trash), {}, -1), 0);
  // Two messages before, minus the one in the trash, plus the saved draft makes two again. The
  // count of the trash folder above is what tells this from nothing having happened.
  EXPECT_EQ(Store.Count("messages"), 2) << "the trash emptied, the inbox and the composer's draft kept";
  EXPECT_EQ(Tray->toolTip(), TrayToolTip(0)) << "the badge cleared";
  EXPECT_NE(Store.DB->GetSetting("main.geometry", ""), "");
  const QString Status = Main->StatusText();
  // Sent while the closed window still exists, so that its status text can be compared before and
  // after.
  Worker.Events.OnStatus("late", 50);  // a report after the close reaches nothing
  EXPECT_EQ(Main->StatusText(), Status);
  delete Main;
  MainForm = nullptr;
}

// A termination signal quits without a close: the window freed still stops and waits for its worker.
TEST_F(Lifecycle, AWindowFreedWithoutACloseStillStopsItsSync) {
  Imap(1);
  TFakeWorker Worker;
  {
    TMainForm Main;
    MainForm = &Main;
    Main.SyncControl()->Factory = Worker.Factory();
    Main.SyncControl()->ActSync();
    ASSERT_TRUE(Main.SyncRunning());
    // Cleared before the closing brace destroys the window, so the global does not point at a
    // window that is being taken down.
    MainForm = nullptr;
  }
  EXPECT_TRUE(Worker.Terminated);
  // Ended is set by a 50 ms timer after the stop request. It can be true right after the block
  // only if the destructor kept processing events until then.
  EXPECT_TRUE(Worker.Ended) << "waited for before the window went";
}

// A server that takes the connection and never says a word: the listening socket is never accepted.
class TSilentServer {
public:
  // The port is left zero, so the system picks a free one, and getsockname reads it back after the
  // bind. The system completes connections for a listening socket by itself up to its backlog, so
  // a client gets connected and then waits for a greeting.
  TSilentServer() {
    FSock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in Addr{};
    Addr.sin_family = AF_INET;
    Addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(FSock, reinterpret_cast<sockaddr*>(&Addr), sizeof Addr);
    listen(FSock, 8);
    socklen_t Len = sizeof Addr;
    getsockname(FSock, reinterpret_cast<sockaddr*>(&Addr), &Len);
    FPort = ntohs(Addr.sin_port);
  }
  ~TSilentServer() { close(FSock); }
  int Port() const { return FPort; }

private:
  int FSock = -1;
  int FPort = 0;
};

TEST_F(Lifecycle, CloseDuringAFolderSyncWithASilentServerEndsInBoundedTime) {
  TSilentServer Server;
  const TAccount A = Imap(Server.Port());
  const int32_t Inbox = Store.DB->EnsureFolder(A.ID, "INBOX", "INBOX", fkInbox, "/");
  // The worker may hang on the silent server for about this long, so a close that waited for it to
  // finish would go over the limit checked below.
  Settings->TimeoutSec = 10;
  auto* Main = new TMainForm();
  MainForm = Main;
  Main->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Main));
  Main->SyncControl()->StartFolderSync(Inbox, true);
  ASSERT_TRUE(Main->SyncRunning());
  // Gives the worker time to connect and get stuck waiting, the state the close has to cope with.
  QTest::qWait(300);

  QElapsedTimer Took;
  Took.start();
  EXPECT_TRUE(Main->close());
  delete Main;
  MainForm = nullptr;
  // The time covers the close and the delete together, as the destructor stops a sync too. The
  // 2000 ms on top of the window's own waiting limit is slack for slow machines.
  EXPECT_LT(Took.elapsed(), TMainForm::SyncStopWaitMs + 2000);
  EXPECT_EQ(SyncWorkersAlive(), 1) << "the worker still waits for its server, detached";
  // The store outlives it: its end runs with nothing of the window left.
  EXPECT_TRUE(WaitForSyncWorkers(20000));
}

// The window as the user sees it with the welcome over it, for TOVAN_SHOTS_DIR.
void SaveWelcomeShot(QWidget* Main, QWidget* Box, const std::string& Name) {
  const char* Dir = getenv("TOVAN_SHOTS_DIR");
  if (!Dir) return;
  // Grabbing the window leaves out the box, which is a window of its own; the two pictures are put
  // together here.
  QPixmap Picture = Main->grab();
  QPainter P(&Picture);
  const QPixmap Front = Box->grab();
  // Centred across, with a third of the free height above. In a window of 1100 by 700 a box of 400
  // by 160 lands at x 350, y 180.
  const QRect Where(QPoint((Picture.width() - Front.width()) / 2, (Picture.height() - Front.height()) / 3), Front.size());
  P.drawPixmap(Where.topLeft(), Front);
  P.setPen(QColor(128, 128, 128));  // the frame the desktop would draw
  // An outline one pixel wide covers one pixel more than the rectangle's size, so moving just the
  // top left corner out puts the frame right around the picture on all four sides.
  P.drawRect(Where.adjusted(-1, -1, 0, 0));
  // The painter has to let go of the pixmap before it is saved.
  P.end();
  Picture.save(QString::fromStdString(std::string(Dir) + "/" + Name + ".png"));
}

TEST_F(Lifecycle, FirstStartWithoutAccountsWelcomesThenOpensTheAccountsDialogAndKeepsTheLink) {
  const std::pair<int32_t, const char*> Looks[] = {
      {LANG_NL, "Licht"}, {LANG_EN, "Licht"}, {LANG_NL, "Nachtblauw"}, {LANG_EN, "Nachtblauw"}};
  for (const auto& [Lang, Theme] : Looks) {
    CurLangIdx = Lang;
    UseTheme(Theme);
    StartupMailto = "mailto:anna@x.nl";
    QString Title, Text, Second;
    TMainForm* Main = nullptr;
    const std::string Shot = std::string("welcome-") + LangCodes[Lang] + "-" + Theme;
    // Set up before the window exists, with one handler for each expected dialog in order. Main is
    // captured by reference: it is null here and filled in by the time the first handler takes its
    // picture.
    auto Answers = OnModals({[&](QWidget* W) {
                               auto* Box = qobject_cast<QMessageBox*>(W);
                               ASSERT_NE(Box, nullptr);
                               Title = Box->windowTitle();
                               Text = Box->text();
                               SaveWelcomeShot(Main, Box, Shot);
                               Box->button(QMessageBox::Ok)->click();
                             },
                             [&](QWidget* W) {
                               Second = W->metaObject()->className();
                               // Turned down without adding an account, so the link still has
                               // nothing to be sent from and must be kept.
                               static_cast<QDialog*>(W)->reject();
                             }});
    Main = new TMainForm();
    MainForm = Main;
    Main->resize(1100, 700);
    Main->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Answers.Pending(); }, 10000));
    // Time for a composer to appear if the link were opened after all; without it the check below
    // could pass too early.
    QTest::qWait(50);
    EXPECT_EQ(Title.toStdString(), TR("Welkom bij Tovan Mail"));
    EXPECT_EQ(Text.toStdString(),
              TR("Welkom! Voeg eerst een e-mailaccount toe. Je kunt later zoveel accounts toevoegen als je wilt."));
    EXPECT_TRUE(Second.contains("Account")) << Second.toStdString();
    EXPECT_EQ(OpenComposer(), nullptr) << "without an account the link opens nothing";
    EXPECT_EQ(StartupMailto, "mailto:anna@x.nl");
    delete Main;
    MainForm = nullptr;
  }
  // Both are globals that would carry over into the next test's window.
  StartupMailto.clear();
  CurLangIdx = LANG_NL;
}

// Hidden in the tray only where there is one: without it the window could not come back.
TEST_F(Lifecycle, MinimisedWithoutATrayTheWindowStaysOnTheTaskbar) {
  if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "this desktop has a tray";
  Imap(1);
  Settings->MinimizeToTray = true;
  TMainForm Main;
  MainForm = &Main;
  Main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main));
  Main.showMinimized();
  QTest::qWait(50);
  // Qt still calls a minimised window visible; one hidden to the tray would not be.
  EXPECT_TRUE(Main.isVisible());
  MainForm = nullptr;
}

TEST_F(Lifecycle, TheOutlookImportWithoutAnAccountAsksForOneFirst) {
  TMainForm Main;
  MainForm = &Main;
  // SetUp switched this on. With it left on, the welcome box could take the answer meant for the
  // import.
  TMainForm::FirstRunWork = false;  // no welcome over the empty store here
  QString Text, Title;
  {
    auto Ok = AnswerNextBox(QMessageBox::Ok, &Text, &Title);
    Main.Command(mcImportOutlook)->trigger();
    // trigger() returns after the box has closed, so this can be checked at once. An answer still
    // pending would mean that no message box came.
    EXPECT_FALSE(Ok.Pending()) << "a box, not the import dialog";
  }
  EXPECT_EQ(Title.toStdString(), TR("Geen account"));
  EXPECT_EQ(Text.toStdString(), TR("Voeg eerst een account toe; de geïmporteerde mappen komen daaronder."));
  MainForm = nullptr;
}

// Starts the program twice on one store. The first start must import the contacts, open the link
// and run the check; the second must not import again.
TEST_F(Lifecycle, FirstStartWithAnAccountImportsTheContactsOnceAndOpensTheStartupLink) {
  Imap(1);
  TMsgFull M;
  // The account saved just above is the first in an empty store, hence id 1.
  M.Summary.AccountID = 1;
  M.Summary.FolderID = Store.DB->EnsureFolder(1, "INBOX", "INBOX", fkInbox, "/");
  M.Summary.UID = "1";
  M.Summary.FromAddr = "piet@x.nl";
  M.Summary.FromName = "Piet";
  Store.DB->InsertMessage(M, "From: Piet <piet@x.nl>\r\nSubject: hoi\r\n\r\nx\r\n");
  StartupMailto = "mailto:anna@x.nl";
  Settings->CheckOnStartup = true;
  {
    TMainForm Main;
    MainForm = &Main;
    TFakeWorker Worker;
    Main.SyncControl()->Factory = Worker.Factory();
    Main.show();
    TComposeForm* F = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (F = OpenComposer()) != nullptr; }, 5000));
    EXPECT_EQ(F->EdTo()->Text(), "anna@x.nl");
    EXPECT_TRUE(StartupMailto.empty());
    // Deleted directly, so that the close below has no composer to ask about.
    delete F;
    EXPECT_EQ(Store.DB->GetSetting("contacts.imported", "0"), "1");
    EXPECT_TRUE(Worker.Started) << "the check on start-up";
    EXPECT_TRUE(Main.close());
    MainForm = nullptr;
  }
  Settings->CheckOnStartup = false;
  const int64_t Contacts = Store.Count("contacts");
  EXPECT_GT(Contacts, 0);
  // Emptied while the imported mark stays in the settings: a second import would find the same
  // message and fill the table again, so zero afterwards proves that it did not run.
  Store.DB->Exec("DELETE FROM contacts");
  {
    TMainForm Main;
    MainForm = &Main;
    Main.show();
    QTest::qWait(100);
    MainForm = nullptr;
  }
  EXPECT_EQ(Store.Count("contacts"), 0) << "the import from the mail runs once";
}

}  // namespace
