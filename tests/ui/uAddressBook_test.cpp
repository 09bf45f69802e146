// The address book: appending picked addresses, picking through the dialog, searching as you type,
// and adding, editing and deleting contacts in a real store.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListView>
#include <QTest>
#include <QTimer>

#include "UiTestSupport.h"
#include "uAddressBook.h"
#include "uLang.h"
#include "uTheme.h"

TEST(AppendAddrs, AddsWholeAddressesOnceWithOneSeparator) {
  struct {
    const char* Existing;
    std::vector<std::string> Add;
    const char* Want;
  } Cases[] = {
      {"", {"ann@x.org"}, "ann@x.org"},
      {"  ", {"\"Doe, Ann\" <ann@x.org>", "bob@y.org"}, "\"Doe, Ann\" <ann@x.org>, bob@y.org"},
      {"Ann <ANN@X.org>", {"ann@x.org"}, "Ann <ANN@X.org>"},
      {"joann@x.org", {"ann@x.org"}, "joann@x.org, ann@x.org"},
      {"ann@x.org.uk", {"\"Ann\" <ann@x.org>"}, "ann@x.org.uk, \"Ann\" <ann@x.org>"},
      {"a@x.org;", {"b@y.org"}, "a@x.org; b@y.org"},
      {" a@x.org, ", {"b@y.org"}, "a@x.org, b@y.org"},
      {"a@x.org", {"b@y.org", "B@Y.org", "c@z.org"}, "a@x.org, b@y.org, c@z.org"},
      {"a@x.org", {}, "a@x.org"},
  };
  for (const auto& C : Cases) EXPECT_EQ(AppendAddrs(C.Existing, C.Add), C.Want) << "[" << C.Existing << "]";
}

namespace {

class AddressBookTest : public ::testing::Test {
protected:
  TUiStore Store;
  std::unique_ptr<TAddressBookForm> Form;

  void SetUp() override {
    CurLangIdx = LANG_NL;
    Store.DB->SaveContact(0, "Ann Smit", "ann@x.org");
    Store.DB->SaveContact(0, "Bob de Vries", "bob@y.org");
    Store.DB->SaveContact(0, "", "carol@z.org");
  }
  void Open(bool Pick) {
    Form = std::make_unique<TAddressBookForm>(nullptr, Pick);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  }
  int RowOf(const std::string& Email) {
    for (size_t I = 0; I < Form->Contacts().size(); ++I)
      if (Form->Contacts()[I].Email == Email) return (int)I;
    ADD_FAILURE() << "no row for " << Email;
    return 0;
  }
  void Select(std::initializer_list<const char*> Emails) {
    QListView* L = Form->List();
    L->clearSelection();
    for (const char* E : Emails)
      L->selectionModel()->select(L->model()->index(RowOf(E), 0), QItemSelectionModel::Select);
  }
  void Click(const char* Name) {
    TFlatButton* B = Form->findChild<TFlatButton*>(Name);
    ASSERT_NE(B, nullptr) << Name;
    QTest::mouseClick(B, Qt::LeftButton);
  }
  std::string Count() { return Form->CountLabel()->text().toStdString(); }

  // Answers the name and address prompts with Name and Address; expects the address to be refused with a
  // warning over a prompt that stays open, keeps the warning and what the prompt still holds, then gives
  // the prompt Fixed (or cancels it without one).
  QString Warning, KeptAddress;
  TModalAnswer RefuseAddressThen(const QString& Name, const QString& Address, std::optional<QString> Fixed) {
    return OnModals({
        [=](QWidget* W) { AnswerPrompt(W, Name, false); },
        [=](QWidget* W) {
          // OK is pressed after this answer returns: the warning it brings is the next modal window.
          auto* D = qobject_cast<QInputDialog*>(W);
          ASSERT_NE(D, nullptr);
          D->setTextValue(Address);
          QTimer::singleShot(0, D, [D] { D->accept(); });
        },
        [this](QWidget* W) {
          auto* Box = qobject_cast<QMessageBox*>(W);
          ASSERT_NE(Box, nullptr) << "expected the warning, got " << W->metaObject()->className();
          Warning = Box->text();
          Box->button(QMessageBox::Ok)->click();
        },
        [=](QWidget* W) {
          auto* D = qobject_cast<QInputDialog*>(W);
          ASSERT_NE(D, nullptr) << "the address prompt stays open";
          KeptAddress = D->textValue();
          AnswerPrompt(W, Fixed.value_or(QString()), !Fixed);
        },
    });
  }
};

}  // namespace

TEST_F(AddressBookTest, PickingTwoIntoToAndOneIntoCcFillsTheTextsOnce) {
  Open(true);
  EXPECT_EQ(Form->windowTitle().toStdString(), TR("Adresboek – ontvangers kiezen"));
  Select({"ann@x.org", "bob@y.org"});
  Click("FBtnAddTo1");
  Select({"ann@x.org"});
  Click("FBtnAddTo1");  // already chosen: not twice
  Select({"carol@z.org"});
  Click("FBtnAddTo2");
  EXPECT_EQ(Form->FTo, (std::vector<std::string>{"\"Ann Smit\" <ann@x.org>", "\"Bob de Vries\" <bob@y.org>"}));
  EXPECT_EQ(Form->FCc, (std::vector<std::string>{"carol@z.org"}));
  EXPECT_EQ(Form->PickLabel()->text().toStdString(), TR("Aan: ") + "Ann Smit, Bob de Vries    CC: carol@z.org");
  EXPECT_TRUE(Form->List()->selectionModel()->selectedRows().isEmpty()) << "the selection is cleared after adding";

  // What the composer then holds: an address already in To (any case) is not added again.
  std::string To = "ANN@X.ORG;", Cc, Bcc;
  To = AppendAddrs(To, Form->FTo);
  EXPECT_EQ(To, "ANN@X.ORG; \"Bob de Vries\" <bob@y.org>");
  Click("FBtnOK");
  EXPECT_EQ(Form->result(), QDialog::Accepted);
}

TEST_F(AddressBookTest, ConfirmingWithRowsSelectedAndNothingAddedPutsThemInTo) {
  Open(true);
  Select({"bob@y.org", "carol@z.org"});
  Click("FBtnOK");
  EXPECT_EQ(Form->FTo, (std::vector<std::string>{"\"Bob de Vries\" <bob@y.org>", "carol@z.org"}));
  EXPECT_TRUE(Form->FCc.empty());

  Open(true);
  Select({"ann@x.org"});
  QTest::keyClick(Form->List(), Qt::Key_Return);  // Enter adds to To and keeps the dialog open
  EXPECT_EQ(Form->FTo.size(), 1u);
  Select({"bob@y.org"});
  QTest::keyClick(Form->SearchBox()->Edit(), Qt::Key_Enter);  // also from the search box
  EXPECT_EQ(Form->FTo.size(), 2u);
  EXPECT_TRUE(Form->isVisible());
  Click("FBtnCancel");
  EXPECT_EQ(Form->result(), QDialog::Rejected);
}

TEST_F(AddressBookTest, SearchNarrowsTheListOnceTypingPauses) {
  Open(false);
  EXPECT_EQ(Form->windowTitle().toStdString(), TR("Adresboek"));
  EXPECT_EQ(Count(), "3 contacten");
  QTest::keyClicks(Form->SearchBox()->Edit(), "y.o");
  EXPECT_EQ(Form->Contacts().size(), 3u) << "no reload while typing";
  QTRY_COMPARE_WITH_TIMEOUT(Form->Contacts().size(), size_t(1), 2000);
  EXPECT_EQ(Form->Contacts()[0].Email, "bob@y.org");
  EXPECT_EQ(Count(), "1 gevonden van 3 contacten");
  EXPECT_EQ(Form->List()->model()->rowCount(), 1);
}

TEST_F(AddressBookTest, NewEditAndDeleteGoToTheStore) {
  Open(false);
  {  // two prompts, then the store
    const auto Prompts = AnswerPrompts({QString("Dirk"), QString(" Dirk@W.org ")});
    Click("FBtnNew");
    EXPECT_FALSE(Prompts.Pending());
  }
  EXPECT_EQ(Store.Count("contacts"), 4);
  EXPECT_EQ(Count(), "4 contacten");
  {  // cancelling the second prompt adds nothing
    const auto Prompts = AnswerPrompts({QString("Eva"), std::nullopt});
    Click("FBtnNew");
  }
  EXPECT_EQ(Store.Count("contacts"), 4);
  {  // an address that begins with the at sign is refused with a warning; cancelling then adds nothing
    const auto Prompts = RefuseAddressThen("Niemand", "@x.org", std::nullopt);
    Click("FBtnNew");
    EXPECT_FALSE(Prompts.Pending());
    EXPECT_TRUE(Warning.startsWith(QString::fromStdString(TR("Dat lijkt geen geldig e-mailadres."))))
        << Warning.toStdString();
    EXPECT_EQ(KeptAddress, "@x.org");
  }
  EXPECT_EQ(Store.Count("contacts"), 4);

  Form->List()->setCurrentIndex(Form->List()->model()->index(RowOf("carol@z.org"), 0));
  {
    const auto Prompts = AnswerPrompts({QString("Carol Z"), QString("carol@z.org")});
    Click("FBtnEdit");
  }
  EXPECT_EQ(Store.DB->GetContacts("carol").at(0).Name, "Carol Z");

  // An edit with an invalid address says why and keeps the prompt open; the corrected address is saved.
  Form->List()->setCurrentIndex(Form->List()->model()->index(RowOf("carol@z.org"), 0));
  {
    const auto Prompts = RefuseAddressThen("Carol Zee", "carol-at-z.org", QString("carol@zee.org"));
    Click("FBtnEdit");
    EXPECT_FALSE(Prompts.Pending());
  }
  EXPECT_TRUE(Warning.contains(QString::fromStdString(TR(
      "Een e-mailadres heeft een @ met tekens ervoor, zoals naam@voorbeeld.nl. Verbeter het adres, of breek af om "
      "niets te bewaren."))))
      << Warning.toStdString();
  EXPECT_EQ(KeptAddress, "carol-at-z.org");
  ASSERT_EQ(Store.DB->GetContacts("zee").size(), 1u);
  EXPECT_EQ(Store.DB->GetContacts("zee").at(0).Name, "Carol Zee");
  // Cancelling after the refusal leaves the contact as it was.
  Form->List()->setCurrentIndex(Form->List()->model()->index(RowOf("carol@zee.org"), 0));
  {
    const auto Prompts = RefuseAddressThen("Weg", "x", std::nullopt);
    Click("FBtnEdit");
    EXPECT_FALSE(Prompts.Pending());
  }
  EXPECT_EQ(Store.DB->GetContacts("zee").at(0).Name, "Carol Zee");

  Select({"ann@x.org", "bob@y.org"});
  QString Question;
  {
    const auto Box = AnswerNextBox(QMessageBox::Yes, &Question);
    QTest::keyClick(Form->List(), Qt::Key_Delete);
  }
  EXPECT_EQ(Question.toStdString(), "2 contact(en) uit het adresboek verwijderen?");
  EXPECT_EQ(Store.Count("contacts"), 2);
  EXPECT_EQ(Form->Contacts().size(), 2u);
}
