// The main window's two models under Qt's model tester through their life: the message list across a
// first load, folder switches, filters, a search and refreshes that add and remove rows; the folder
// tree across rebuilds with accounts added and removed, new numbers and groups opened and closed.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QLoggingCategory>
#include <QScrollBar>
#include <QTest>

#include "UiTestSupport.h"
#include "uMain.h"
#include "uMain_FolderTree.h"
#include "uMain_List.h"

namespace {

// Collects what the model tester reports (it warns under the category "qt.modeltest").
class TModelFaults {
public:
  // The fault list is static and outlives each test, so it is emptied before the handler goes in;
  // otherwise a fault from one test would fail the next.
  TModelFaults() {
    Faults().clear();
    // Qt returns the handler that was in place, and the destructor puts that one back.
    FOld = qInstallMessageHandler(&Handler);
  }
  ~TModelFaults() { qInstallMessageHandler(FOld); }
  // Qt takes a plain function as handler, with no object to go with it, so the list is reached
  // through a static method.
  static std::vector<std::string>& Faults() {
    static std::vector<std::string> F;
    return F;
  }
  std::string Text() const {
    std::string S;
    for (const auto& F : Faults()) S += F + "\n";
    return S;
  }

private:
  // Qt calls this for every message while the object lives. A message without a category, or of
  // another category, is dropped here and not passed on to FOld.
  static void Handler(QtMsgType Type, const QMessageLogContext& Ctx, const QString& Msg) {
    if (Ctx.category && std::string(Ctx.category) == "qt.modeltest" && Type >= QtWarningMsg)
      Faults().push_back(Msg.toStdString());
  }
  QtMessageHandler FOld = nullptr;
};

// The tester checks the model at each signal it sends. In Warning mode a broken rule is logged
// instead of failing on the spot, which is what lets TModelFaults collect it. The model is the
// tester's parent, so both go together.
QAbstractItemModelTester* Watch(QAbstractItemModel* M) {
  return new QAbstractItemModelTester(M, QAbstractItemModelTester::FailureReportingMode::Warning, M);
}

// Members are built in the order written, so the handler is in place before SetUp and before any
// model exists, and it is removed before the store closes.
class ModelTest : public ::testing::Test {
protected:
  TUiStore Store;
  TMailDB& DB = *Store.DB;
  TModelFaults Faults;
  int32_t Acc = 0, Inbox = 0, Projects = 0, Sub = 0;

  int32_t AddAccount(const std::string& Name) {
    TAccount A;
    A.Name = Name;
    A.Email = Name + "@example.org";
    A.Enabled = true;
    A.InProto = ipPOP3;  // a folder switch starts no synchronisation
    DB.SaveAccount(A);
    return A.ID;
  }
  // Every third message is flagged and every fourth has an attachment, counted from 0. With N =
  // 150 the flagged ones are 0, 3, ... 147, which makes 50. The rows go in under Acc, so SetUp
  // must have set that first.
  void AddMessages(int32_t Folder, int N, bool Read, const std::string& Subject) {
    for (int I = 0; I < N; ++I)
      DB.Exec("INSERT INTO messages(account_id, folder_id, uid, subject, from_name, from_addr, date, is_read, "
              "is_flagged, has_attach, snippet, body_text) VALUES(:p0, :p1, :p2, :p3, 'Anna', 'anna@example.org', "
              ":p4, :p5, :p6, :p7, 'tekst', 'tekst')",
              {Acc, Folder, std::to_string(I), Subject + " " + std::to_string(I), 45000.0 + I, Read, I % 3 == 0,
               I % 4 == 0});
    DB.Commit();
  }

  void SetUp() override {
    Acc = AddAccount("Werk");
    Inbox = DB.FolderByKind(Acc, fkInbox);
    Projects = DB.EnsureFolder(Acc, "Projects", "Projects", fkNormal, "/");
    Sub = DB.EnsureFolder(Acc, "Projects/Tuin", "Tuin", fkNormal, "/");
    AddMessages(Inbox, 150, false, "Offerte");  // more than two pages
    AddMessages(Projects, 5, true, "Plan");
  }
};

// The model is driven alone first, then inside the window, where the controller decides when rows
// are loaded, added and removed. The counts show that each step took effect; the faults are read
// after each half.
TEST_F(ModelTest, TheMessageListModelThroughItsLife) {
  {
    TMsgListModel M;
    Watch(&M);
    TListQuery Q;
    Q.FolderID = Inbox;
    M.Reload(Q);
    EXPECT_EQ(M.Count(), 150);
    M.SetRowRead(3, true);
    M.Clear();
  }
  EXPECT_TRUE(TModelFaults::Faults().empty()) << Faults.Text();

  TMainForm F;
  F.resize(1280, 800);
  F.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
  auto* List = F.findChild<TMsgListView*>("FList");
  TMessageList& C = *List->Controller;
  Watch(&C.Model());

  F.SelectFolder(Inbox);
  EXPECT_EQ(C.Model().Count(), 150);
  List->verticalScrollBar()->setValue(List->verticalScrollBar()->maximum());  // the last page is read
  // Lets whatever the scrolling queued run before the folder changes.
  QApplication::processEvents();
  F.SelectFolder(Projects);
  EXPECT_EQ(C.Model().Count(), 5);
  F.SelectFolder(Inbox);

  // FilterClick is handed a button and the filter travels as that button's item id, so a spare
  // button will do. The form is its parent and frees it.
  auto* Flagged = new TFlatButton(&F);
  SetItemId(Flagged, lfFlagged);
  C.FilterClick(Flagged);
  EXPECT_EQ(C.Model().Count(), 50);
  auto* All = new TFlatButton(&F);
  SetItemId(All, lfAll);
  C.FilterClick(All);

  // The Inbox is the folder selected, and its subjects all begin with "Offerte". The five rows
  // found are those of Projects, so the search reaches past the folder shown.
  auto* Search = F.findChild<TInputBox*>("FSearch");
  Search->Edit()->setText("Plan");
  // Called directly, so the test does not depend on when a timer fires.
  C.SearchTimer();
  QTRY_VERIFY(!C.SearchPending());  // the search's rows arrive from its thread
  EXPECT_EQ(C.Model().Count(), 5);
  Search->Edit()->clear();
  C.SearchTimer();

  C.SelectRow(10);
  AddMessages(Inbox, 3, false, "Nieuw");  // rows arrive above the selection
  C.RefreshList(true);
  // The pattern takes "Offerte 1", 10 to 19 and 100 to 149: 1 + 10 + 50 = 61 rows, spread over the
  // list in separate stretches.
  DB.Exec("DELETE FROM messages WHERE folder_id=:p0 AND subject LIKE 'Offerte 1%'", {Inbox});
  DB.Commit();
  C.RefreshList(true);
  EXPECT_EQ(C.Model().Count(), 153 - 61);
  C.DoSetRead({0, 1}, true);
  EXPECT_TRUE(TModelFaults::Faults().empty()) << Faults.Text();
}

// As with the list, the model is checked alone first, from filled to empty, and then as the
// window's own tree.
TEST_F(ModelTest, TheFolderTreeModelThroughItsLife) {
  {
    TFolderTreeModel M;
    Watch(&M);
    M.SetNodes(BuildTreeNodes(ReadTreeInput()));
    // The nodes are built again from the same store, so they match those already set; only their
    // numbers are handed over.
    M.UpdateUnread(BuildTreeNodes(ReadTreeInput()));
    M.SetNodes({});
  }
  EXPECT_TRUE(TModelFaults::Faults().empty()) << Faults.Text();

  TMainForm F;
  F.resize(1280, 800);
  F.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
  TFolderTreeModel& T = *F.Tree()->Model();
  Watch(&T);

  const int32_t Home = AddAccount("Thuis");
  DB.EnsureFolder(Home, "Archief", "Archief", fkArchive, "/");
  DB.Commit();
  F.RefreshAccounts();
  F.RefreshTree();
  // Reads the nodes afresh at each call, so it can be asked again after every rebuild.
  const auto HasAccount = [&T](int32_t Id) {
    for (const auto& N : T.Nodes())
      if (N.Kind == nkAccount && N.Id == Id) return true;
    return false;
  };
  EXPECT_TRUE(HasAccount(Home));

  AddMessages(Projects, 4, false, "Ongelezen");  // new numbers, same nodes
  F.UpdateCounts();

  for (size_t I = 0; I < T.Nodes().size(); ++I)
    if (T.Nodes()[I].Kind == nkAccount || T.Nodes()[I].Kind == nkMore) {
      F.ToggleGroup(int(I));
      F.ToggleGroup(int(I));
    }

  DB.DeleteAccount(Home);
  DB.Commit();
  F.RefreshAccounts();
  F.RefreshTree();
  EXPECT_FALSE(HasAccount(Home));
  // A nested folder (Projects/Tuin) of the account that stayed must still be selectable after the
  // rebuild.
  F.SelectFolder(Sub);
  EXPECT_EQ(F.CurFolder(), Sub);
  EXPECT_TRUE(TModelFaults::Faults().empty()) << Faults.Text();
}

}  // namespace
