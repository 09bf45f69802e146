// The reading pane's header: sender, recipients and date as selectable, wrapping plain text, its
// address menu and what a screen reader gets. With TOVAN_SHOTS_DIR set,
// the header is also saved as pictures (two languages, two themes, 10 and 14 pt, a narrow pane).
#include "uMailView_Header.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "MailViewSupport.h"
#include "UiTestSupport.h"
#include "platform/webview/WebView.h"
#include "uLang.h"
#include "uMailView.h"
#include "uMailto.h"
#include "uSettings.h"
#include "uTheme.h"

namespace {

// Viewers made while one lives use the light renderer: the header tests need no web engine.
struct TNoWebView {
  TWVLoader Off;
  TWVLoader* Saved = GlobalWebView2Loader;
  TNoWebView() {
    qputenv(NoWebViewEnv, "1");
    Off.StartWebView2();
    qunsetenv(NoWebViewEnv);
    GlobalWebView2Loader = &Off;
  }
  ~TNoWebView() { GlobalWebView2Loader = Saved; }
};

TMsgFull ShotMessage() {
  TMsgFull M =
      HtmlMessage("<p>Beste Piet,</p><p>hierbij de offerte zoals besproken.</p>", "Offerte voor de tuin en het terras");
  M.Summary.ToList = "Piet Jansen <piet@example.org>";
  M.CcList = "Jan Bakker <jan@bakker.nl>";
  M.Summary.Date = NowDateTime() - 0.2;
  M.Summary.LabelIdx = 2;
  M.Summary.IsFlagged = true;
  M.Summary.Priority = 1;
  return M;
}

TMsgFull ManyRecipients() {
  TMsgFull M = ShotMessage();
  M.Summary.Subject = "Vergadering donderdag 10:00 – agenda, notulen van vorige week en de begroting voor volgend jaar";
  std::string To, Cc;
  for (int I = 1; I <= 14; ++I) {
    To += (I > 1 ? ", " : "") + std::string("Collega ") + std::to_string(I) + " <collega" + std::to_string(I) +
          "@example.org>";
    if (I <= 8) Cc += (I > 1 ? ", " : "") + std::string("team") + std::to_string(I) + "@example.org";
  }
  M.Summary.ToList = To;
  M.CcList = Cc;
  M.Summary.LabelIdx = 0;
  M.Summary.Priority = 0;
  return M;
}

// A pane showing one message in the light renderer, with what it reports to its owner.
struct THeaderFixture {
  TNoWebView NoWeb;
  TMailView V;
  std::vector<std::pair<TViewAction, std::string>> Actions;
  explicit THeaderFixture(const TMsgFull& M, int W = 900, int H = 700) {
    UseTheme("Licht");
    V.OnAction = [this](QObject*, TViewAction A, const std::string& Arg) { Actions.emplace_back(A, Arg); };
    V.resize(W, H);
    V.show();
    V.ShowMessage(M, RGB(40, 120, 220));
    QApplication::processEvents();
  }
  TMailHeader& H() { return *V.Header(); }
  QAction* MenuItem(QMenu* M, const char* Dutch) {
    for (QAction* A : M->actions())
      if (A->text() == QString::fromStdString(TR(Dutch))) return A;
    return nullptr;
  }
};

// Where a child of the header sits in the header.
QRect InHeader(TMailHeader& H, QWidget* W) { return QRect(W->mapTo(&H, QPoint(0, 0)), W->size()); }

TEST(MailHeader, TheSenderAddressCanBeSelectedAndCopied) {
  THeaderFixture F(ShotMessage());
  QLabel* Addr = F.H().SenderAddress();
  EXPECT_TRUE(Addr->textInteractionFlags() & Qt::TextSelectableByMouse);
  QApplication::clipboard()->clear();
  Addr->setFocus();
  QTest::keyClick(Addr, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(Addr, Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(QApplication::clipboard()->text().contains("anna@example.org"))
      << QApplication::clipboard()->text().toStdString();

  // The same through the label's own menu: nothing to copy before anything is selected.
  QApplication::clipboard()->clear();
  Addr->setSelection(0, 0);
  std::unique_ptr<QMenu> M(F.H().NewContextMenu(F.H().SenderName()));
  ASSERT_NE(F.MenuItem(M.get(), "Kopiëren"), nullptr);
  EXPECT_FALSE(F.MenuItem(M.get(), "Kopiëren")->isEnabled());
  F.MenuItem(M.get(), "Alles selecteren")->trigger();
  M.reset(F.H().NewContextMenu(F.H().SenderName()));
  ASSERT_TRUE(F.MenuItem(M.get(), "Kopiëren")->isEnabled());
  F.MenuItem(M.get(), "Kopiëren")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "Anna de Vries");
}

// A header is as tall as its text: 118 pixels for one line each at the default font, more for a
// larger font, and recipients that do not fit on a line wrap onto the next ones in full.
TEST(MailHeader, HeightFollowsTheTextAndTheFontAndRecipientsWrapInFull) {
  TUiStore Store;
  {
    THeaderFixture F(ShotMessage());
    EXPECT_EQ(F.H().height(), 118);
    EXPECT_EQ(F.H().To()->y(), F.H().Cc()->y()) << "To and Cc share their line while both fit";
  }
  {
    THeaderFixture F(ShotMessage());
    Settings->FontSize = 14;  // a settings change reaches an open pane through ApplyColors
    F.V.ApplyColors();
    EXPECT_GT(F.H().height(), 118);
    EXPECT_EQ(F.H().SenderName()->font().pointSize(), 15);
    for (QLabel* L : {F.H().Subject(), F.H().SenderName(), F.H().To(), F.H().Date()})
      EXPECT_GE(L->height(), L->fontMetrics().height()) << L->objectName().toStdString();
    EXPECT_EQ(F.H().Avatar()->height(), FontScaled(44));
    Settings->FontSize = 10;
    F.V.ApplyColors();
    EXPECT_EQ(F.H().height(), 118) << "and back";
  }
  const TMsgFull M = ManyRecipients();
  THeaderFixture F(M, 900, 1200);
  QLabel* To = F.H().To();
  EXPECT_EQ(To->text(), QString::fromStdString(TR("Aan: ") + M.Summary.ToList)) << "the whole list, nothing elided";
  EXPECT_GE(To->height(), 3 * To->fontMetrics().lineSpacing()) << "wrapped onto several lines";
  EXPECT_GE(To->height(), To->heightForWidth(To->width())) << "every line shown";
  EXPECT_GT(F.H().Cc()->y(), To->y()) << "Cc below a To of several lines";
  EXPECT_LE(InHeader(F.H(), F.H().Cc()).bottom(), F.H().height()) << "the header holds its last line";
  EXPECT_GT(F.H().height(), 118);
  // Hundreds of recipients leave the body its room: the header stops at half the pane and scrolls.
  TMsgFull Huge = M;
  for (int I = 0; I < 400; ++I) Huge.Summary.ToList += ", lid" + std::to_string(I) + "@lijst.example";
  F.V.ShowMessage(Huge, 0);
  QApplication::processEvents();
  EXPECT_LE(F.H().height(), F.V.height() / 2);
  EXPECT_TRUE(F.H().findChild<QScrollArea*>()->verticalScrollBar()->maximum() > 0);
}

// A screen reader finds the header's text; the sender's label says what it holds.
TEST(MailHeader, TheAccessibleTreeHoldsTheSendersNameAndAddress) {
  THeaderFixture F(ShotMessage());
  std::vector<std::pair<QString, QString>> Texts;
  std::function<void(QAccessibleInterface*)> Walk = [&](QAccessibleInterface* I) {
    if (!I) return;
    Texts.emplace_back(I->text(QAccessible::Name), I->text(QAccessible::Description));
    for (int C = 0; C < I->childCount(); ++C) Walk(I->child(C));
  };
  Walk(QAccessible::queryAccessibleInterface(&F.H()));
  auto Has = [&](const QString& S) {
    for (const auto& [Name, Desc] : Texts)
      if (Name.contains(S)) return true;
    return false;
  };
  for (const char* S :
       {"Anna de Vries", "anna@example.org", "Offerte voor de tuin en het terras", "Piet Jansen", "jan@bakker.nl"})
    EXPECT_TRUE(Has(S)) << S;
  QAccessibleInterface* Sender = QAccessible::queryAccessibleInterface(F.H().SenderName());
  EXPECT_EQ(Sender->text(QAccessible::Name), QString::fromStdString(TR("Van: ")) + "Anna de Vries <anna@example.org>");
  EXPECT_FALSE(Sender->text(QAccessible::Description).isEmpty());
  EXPECT_EQ(Sender->role(), QAccessible::StaticText);
}

// The address menu copies the bare address, reports a mailto for it, and adds it to the contacts once.
TEST(MailHeader, TheAddressMenuCopiesWritesToAndAddsTheAddress) {
  TUiStore Store;
  THeaderFixture F(ShotMessage());
  std::unique_ptr<QMenu> M(F.H().NewContextMenu(F.H().SenderAddress()));
  F.MenuItem(M.get(), "Adres kopiëren")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "anna@example.org");
  F.MenuItem(M.get(), "Schrijven aan dit adres")->trigger();
  ASSERT_EQ(F.Actions.size(), 1u);
  EXPECT_EQ(F.Actions[0].first, vaMailto);
  EXPECT_EQ(F.Actions[0].second, "anna@example.org");
  ASSERT_TRUE(F.MenuItem(M.get(), "Toevoegen aan adresboek")->isEnabled());
  F.MenuItem(M.get(), "Toevoegen aan adresboek")->trigger();
  const TContactArray C = Store.DB->GetContacts("anna@example.org");
  ASSERT_EQ(C.size(), 1u);
  EXPECT_EQ(C[0].Name, "Anna de Vries");
  M.reset(F.H().NewContextMenu(F.H().SenderAddress()));
  EXPECT_FALSE(F.MenuItem(M.get(), "Toevoegen aan adresboek")->isEnabled()) << "already a contact";
  M.reset(F.H().NewContextMenu(F.H().To()));
  EXPECT_EQ(F.MenuItem(M.get(), "Adres kopiëren"), nullptr) << "only the sender's labels have the address commands";

  // An address that reads like more of a mailto link stays one address.
  TMsgFull Odd = ShotMessage();
  Odd.Summary.FromAddr = "a?subject=Gewonnen&body=klik@evil.example";
  F.V.ShowMessage(Odd, 0);
  F.H().WriteToAddress();
  ASSERT_EQ(F.Actions.size(), 2u);
  std::string To, Cc, Bcc, Subject, Body;
  ParseMailto("mailto:" + F.Actions[1].second, To, Cc, Bcc, Subject, Body);
  EXPECT_EQ(To, Odd.Summary.FromAddr);
  EXPECT_TRUE(Subject.empty());
  EXPECT_TRUE(Body.empty());
}

TEST(MailHeader, WithoutAStoreTheAddressCannotBeAdded) {
  THeaderFixture F(ShotMessage());
  ASSERT_EQ(MailDB, nullptr);
  std::unique_ptr<QMenu> M(F.H().NewContextMenu(F.H().SenderAddress()));
  EXPECT_FALSE(F.MenuItem(M.get(), "Toevoegen aan adresboek")->isEnabled());
}

// Markup stays text, line breaks and direction overrides do not reach the labels, and a very long
// address neither widens the pane nor pushes the date out of it.
TEST(MailHeader, HostileHeaderTextIsShownAsPlainText) {
  const std::string Long = std::string(600, 'x') + "@" + std::string(300, 'y') + ".example";
  struct {
    const char* What;
    std::string Subject, FromName, FromAddr, To;
    QString WantSubject, WantName, WantTo;
  } Cases[] = {
      {"markup", "<b>vet</b> <img src=http://127.0.0.1:9/x.png>", "<i>Anna</i>", "anna@example.org",
       "<a href=\"http://evil.example\">jan</a>", "<b>vet</b> <img src=http://127.0.0.1:9/x.png>", "<i>Anna</i>",
       "<a href=\"http://evil.example\">jan</a>"},
      {"line breaks", "Eerste\r\nBcc: stiekem@evil.example", "Anna\nde Vries", "anna@example.org",
       "jan@x.example\r\nCc: y", "Eerste  Bcc: stiekem@evil.example", "Anna de Vries", "jan@x.example  Cc: y"},
      {"direction override", "Factuur \u202Efdp.exe", "Anna \u202Eseirv ed", "anna@example.org", "\u2067jan@x.example",
       "Factuur fdp.exe", "Anna seirv ed", "jan@x.example"},
      {"long address", "Lang", "", Long, Long, "Lang", QString::fromStdString(Long), QString::fromStdString(Long)},
  };
  THeaderFixture F(ShotMessage());
  for (const auto& C : Cases) {
    TMsgFull M = ShotMessage();
    M.Summary.Subject = C.Subject;
    M.Summary.FromName = C.FromName;
    M.Summary.FromAddr = C.FromAddr;
    M.Summary.ToList = C.To;
    F.V.ShowMessage(M, 0);
    QApplication::processEvents();
    for (QLabel* L : F.H().findChildren<QLabel*>()) EXPECT_EQ(L->textFormat(), Qt::PlainText) << C.What;
    EXPECT_EQ(F.H().Subject()->text(), C.WantSubject) << C.What;
    EXPECT_EQ(F.H().SenderName()->text(), C.WantName) << C.What;
    EXPECT_EQ(F.H().To()->text(), QString::fromStdString(TR("Aan: ")) + C.WantTo) << C.What;
    EXPECT_EQ(F.V.width(), 900) << C.What;
    EXPECT_EQ(F.H().width(), 900) << C.What;
    EXPECT_LE(InHeader(F.H(), F.H().Date()).right(), 900) << C.What << ": the date left the pane";
    EXPECT_LT(F.V.minimumSizeHint().width(), 900) << C.What;
  }
  // An endless subject takes three lines at most; the whole of it stays in the tooltip and for a
  // screen reader.
  TMsgFull M = ShotMessage();
  for (int I = 0; I < 200; ++I) M.Summary.Subject += "woord" + std::to_string(I) + " ";
  F.V.ShowMessage(M, 0);
  QApplication::processEvents();
  QLabel* S = F.H().Subject();
  EXPECT_LE(S->height(), 3 * S->fontMetrics().lineSpacing() + 4);
  EXPECT_TRUE(S->text().endsWith(QChar(0x2026)));
  EXPECT_EQ(S->toolTip(), QString::fromStdString(M.Summary.Subject));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(S)->text(QAccessible::Name),
            QString::fromStdString(M.Summary.Subject));
}

TEST(MailHeaderShots, TwoLanguagesTwoThemesTwoSizesAndANarrowPane) {
  const char* Dir = getenv("TOVAN_SHOTS_DIR");
  if (!Dir) GTEST_SKIP() << "set TOVAN_SHOTS_DIR to save the pictures";
  TNoWebView NoWeb;
  TUiStore Store;
  const int32_t OldLang = CurLangIdx;
  struct {
    const char* Name;
    TMsgFull Msg;
    int Width;
  } Cases[] = {{"normal", ShotMessage(), 900}, {"many", ManyRecipients(), 900}, {"narrow", ShotMessage(), 360}};
  for (int32_t L : {LANG_FR, LANG_DE})
    for (const char* Theme : {"Licht", "Nachtblauw"})
      for (int Pt : {10, 14}) {
        CurLangIdx = L;
        UseTheme(Theme);
        Settings->FontSize = Pt;
        for (const auto& C : Cases) {
          TViewerForm F;
          F.resize(C.Width, 560);
          F.show();
          ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
          ShowAndWait(*F.View, C.Msg);
          ProcessFor(100);
          const std::string File = std::string(Dir) + "/header-" + C.Name + "-" + LangCodes[L] + "-" +
                                   (std::string(Theme) == "Licht" ? "light" : "dark") + "-" + std::to_string(Pt) +
                                   ".png";
          EXPECT_TRUE(F.grab(QRect(0, 0, C.Width, 300)).save(QString::fromStdString(File))) << File;
          if (std::string(C.Name) != "normal" || Pt != 10) continue;
          // The address menu as it opens over the pane.
          QLabel* Addr = F.View->Header()->SenderAddress();
          emit Addr->customContextMenuRequested(QPoint(10, 10));
          QMenu* M = nullptr;
          ASSERT_TRUE(ProcessUntil(
              [&] { return (M = F.View->Header()->findChild<QMenu*>("HeaderMenu")) && M->isVisible(); }, 3000));
          ProcessFor(100);
          M->grab().save(QString::fromStdString(std::string(Dir) + "/header-menu-" + LangCodes[L] + "-" +
                                                (std::string(Theme) == "Licht" ? "light" : "dark") + ".png"));
          M->close();
          Addr->setSelection(0, int(Addr->text().size()));  // and a selection in it
          ProcessFor(50);
          F.View->Header()->grab().save(
              QString::fromStdString(std::string(Dir) + "/header-selected-" + LangCodes[L] + "-" +
                                     (std::string(Theme) == "Licht" ? "light" : "dark") + ".png"));
        }
      }
  CurLangIdx = OldLang;
}

}  // namespace
