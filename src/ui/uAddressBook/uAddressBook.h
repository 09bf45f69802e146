// uAddressBook.h — the address book dialog: managing the stored contacts and picking recipients.
#pragma once
#include <QDialog>
#include <string>
#include <vector>

#include "uTypes.h"

class QLabel;
class QListView;
class QTimer;
class TInputBox;
class TContactListModel;

class TAddressBookForm : public QDialog {
  Q_OBJECT
public:
  TAddressBookForm(QWidget* Owner, bool PickMode);  // CreateBook
  ~TAddressBookForm() override;

  // Chosen so far in pick mode, as formatted addresses.
  std::vector<std::string> FTo, FCc, FBcc;

  void Reload();
  void SearchChange();
  void SearchTimerTick();
  void ListDblClick();
  void AddToClick(int Target);  // 1 To, 2 Cc, 3 Bcc
  void NewClick();
  void EditClick();
  void DelClick();
  void ImportClick();
  void OKClick();
  void CancelClick();

  const TContactArray& Contacts() const { return FContacts; }
  QListView* List() const { return FList; }
  TInputBox* SearchBox() const { return FSearch; }
  QLabel* CountLabel() const { return FCountLbl; }
  QLabel* PickLabel() const { return FPickLbl; }

protected:
  bool eventFilter(QObject* O, QEvent* E) override;
  void showEvent(QShowEvent* E) override;  // FormShowEv

private:
  void AddSelected(std::vector<std::string>& L);
  void UpdatePickLbl();
  std::vector<int> SelectedRows() const;
  QWidget* BuildTop();
  QWidget* BuildBottom();
  // Name and address prompts; false when either was cancelled. The address prompt takes only a
  // plausible address: it says why it refuses one and stays open with what was typed.
  bool AskContact(const std::string& Title, std::string& Name, std::string& Email);
  void StoreContact(int32_t ID, const std::string& Name, const std::string& Email);

  bool FPickMode = false;
  TContactArray FContacts;
  TContactListModel* FModel = nullptr;
  TInputBox* FSearch = nullptr;
  QListView* FList = nullptr;
  QLabel* FCountLbl = nullptr;
  QLabel* FPickLbl = nullptr;
  QTimer* FSearchTimer = nullptr;
};

void ShowAddressBook();
// Pick mode; true when confirmed, and then the chosen addresses are appended to the three texts.
bool PickAddresses(std::string& Tos, std::string& Ccs, std::string& Bccs);

// Existing (trimmed) with the entries of L appended whose address it does not hold yet, compared
// as whole addresses without regard to case; ", " between entries, one blank after a "," or ";".
std::string AppendAddrs(const std::string& Existing, const std::vector<std::string>& L);
// "Aan: " and the names of To, then the CC and BCC names.
std::string PickLabelText(const std::vector<std::string>& To, const std::vector<std::string>& Cc,
                          const std::vector<std::string>& Bcc);
// An "@" after the first character.
bool PlausibleContactAddress(const std::string& Email);
