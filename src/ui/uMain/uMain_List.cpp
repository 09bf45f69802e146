// uMain_List.cpp — the message list: filter tabs, search scope and search, and the list head.
// The rows themselves are still to come; until then the head shows the folder's numbers.
#include "uLang.h"
#include "uMain.h"

void TMainForm::FilterClick(QObject* Sender) {
  const int I = Tag(Sender);
  for (size_t B = 0; B < FFilterBtns.size(); ++B) FFilterBtns[B]->SetDown(int(B) == I);
  FFilter = TListFilter(I);
  RefreshList(true);
}

void TMainForm::ScopeClick(QObject* Sender) {
  FScope = TSearchScope(std::clamp(Tag(Sender), 0, 2));
  if (MailDB) MailDB->SetSetting("search.scope", std::to_string(int(FScope)));
  UpdateScopeCaption();
}

void TMainForm::SearchChange() {
  if (!FSearch->Text().isEmpty()) NotAvailable("Zoeken");
}

void TMainForm::RefreshList(bool) {
  FCountLbl->SetCaption("");
  for (const auto& [Acc, Folders] : FTreeInput.Folders)
    for (const auto& F : Folders)
      if (F.ID == FCurFolder)
        FCountLbl->SetCaption(QStr(F.UnreadCount > 0
                                       ? Format(TR("%d berichten  ·  %d ongelezen"), {F.TotalCount, F.UnreadCount})
                                       : Format(TR("%d berichten"), {F.TotalCount})));
  NotAvailable("Berichtenlijst");
}
