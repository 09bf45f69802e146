// uMain_Conversation.cpp — a conversation in the reading pane: the column covers the single-message
// pane until the list shows or clears a message again; each message's commands run the window's
// own handlers with that message as their target.
#include <QApplication>

#include "uConversationView.h"
#include "uDB.h"
#include "uLang.h"
#include "uMailView.h"
#include "uMain.h"
#include "uMain_List.h"
#include "uPrint.h"
#include "uSettings.h"

void TMainForm::BuildConversation() {
  FConv = new TConversationView(FView);
  FConv->LoadMessage = [this](int32_t Id, TMsgFull& M) {
    try {
      return MailDB->GetMessage(Id, M, true);
    } catch (const EDatabaseError& E) {
      SetStatus("⚠ " + TR("Het bericht kon niet worden gelezen: ") + E.what());
      return false;
    }
  };
  FConv->AccountColor = [this](int32_t AccountId) {
    TAccount A;
    return AccountById(AccountId, A) ? A.Color : clNone;
  };
  FConv->IsDraft = [](const TMsgSummary& M) {
    TFolderInfo F;
    return MailDB->GetFolder(M.FolderID, F) && F.Kind == fkDrafts;
  };
  FConv->OnAction = [this](int32_t Id, TViewAction A, const std::string& Arg, TMailView* V) {
    ConversationAction(Id, A, Arg, V);
  };
  // A message the user opens counts as read, unless the settings never mark messages read.
  FConv->OnUserOpened = [this](int32_t Id) {
    const int I = FConv->IndexOf(Id);
    if (I >= 0 && !FConv->Row(I)->Summary().IsRead && Settings && Settings->MarkReadSeconds >= 0)
      SetMessageRead(Id, true);
  };
  // The list showing or clearing a message takes the pane back.
  const auto Shown = FView->OnShown;
  FView->OnShown = [this, Shown] {
    if (!FConvShowing) HideConversation();
    if (Shown) Shown();
  };
}

void TMainForm::ShowConversation(const std::vector<int32_t>& MessageIds) {
  if (!FConv) BuildConversation();
  const TMsgSummaryArray Msgs = MessagesOf(MessageIds);
  FConvShowing = true;
  FView->Clear();
  FConvShowing = false;
  if (Msgs.empty()) {
    HideConversation();
    return;
  }
  FConv->show();
  FConv->raise();
  FConv->ShowConversation(Msgs);
}

bool TMainForm::ConversationShown() const { return FConv && !FConv->isHidden(); }

void TMainForm::HideConversation() {
  if (!FConv || FConv->isHidden()) return;
  FConv->Clear();
  FConv->hide();
}

void TMainForm::ShowFlagsOf(const TMsgSummary& M) {
  if (FConv) FConv->UpdateFlags(M.ID, M.IsRead, M.IsFlagged, M.LabelIdx);
}

void TMainForm::ConversationAction(int32_t Id, TViewAction Action, const std::string& Arg, TMailView* View) {
  const TMsgSummaryArray Found = MessagesOf({Id});
  if (Found.empty()) return;
  const TMsgSummary& M = Found.front();
  switch (Action) {
    case vaReply: OpenComposer(cmReply, Id, M.AccountID, ""); break;
    case vaReplyAll: OpenComposer(cmReplyAll, Id, M.AccountID, ""); break;
    case vaForward: OpenComposer(cmForward, Id, M.AccountID, ""); break;
    case vaEditDraft: OpenComposer(cmDraft, Id, M.AccountID, ""); break;
    case vaRead: SetMessageRead(Id, !M.IsRead); break;
    case vaFlag: SetMessageFlag(Id, !M.IsFlagged); break;
    case vaDelete: DeleteConversationMessage(Id, QApplication::keyboardModifiers() & Qt::ShiftModifier); break;
    case vaSource: DoViewSource(Id); break;
    case vaSaveEml: DoSaveEml(Id); break;
    case vaPrint:
      if (View) PrintMessage(View);
      break;
    case vaPrintHtml:
      if (View) DoOpenBrowser(View);
      break;
    case vaMailto: ViewAction(vaMailto, Arg); break;
    case vaLabel: break;
  }
}

// A listed message goes through the list's own handler; one the list does not show (another
// folder of the conversation) through the same store and server steps.
void TMainForm::SetMessageRead(int32_t Id, bool Value) {
  const int Row = FListCtl->Model().RowOf(Id);
  if (Row >= 0)
    FListCtl->DoSetRead({Row}, Value);
  else
    SetUnlistedMark(Id, false, Value);
}

void TMainForm::SetMessageFlag(int32_t Id, bool Value) {
  const int Row = FListCtl->Model().RowOf(Id);
  if (Row >= 0)
    DoSetFlag({Row}, Value);
  else
    SetUnlistedMark(Id, true, Value);
}

// Read (Flag false) or flagged of a message without a row in the list.
void TMainForm::SetUnlistedMark(int32_t Id, bool Flag, bool Value) {
  TMsgSummaryArray Msgs = MessagesOf({Id});
  if (Msgs.empty()) return;
  try {
    if (Flag)
      MailDB->SetFlagged(Id, Value);
    else
      MailDB->SetRead(Id, Value);
    ServerOps(Msgs, Flag ? (Value ? opSetFlag : opClearFlag) : (Value ? opSetSeen : opClearSeen), 0);
  } catch (const EDatabaseError& E) {
    SetStatus("⚠ " + TR(Flag ? "De vlag kon niet worden opgeslagen: " : "De leesstatus kon niet worden opgeslagen: ") +
              E.what());
    return;
  }
  (Flag ? Msgs.front().IsFlagged : Msgs.front().IsRead) = Value;
  ShowFlagsOf(Msgs.front());
  UpdateCounts();
}

void TMainForm::DeleteConversationMessage(int32_t Id, bool Permanent) {
  if (!DeleteMessages(MessagesOf({Id}), Permanent)) return;
  FConv->RemoveMessage(Id);
  FConvShowing = true;  // the list may clear the pane of the message that went
  RefreshList(true);
  FConvShowing = false;
  UpdateCounts();
  if (FConv->Count() == 0) HideConversation();
  SetStatus(Format(TR("%d bericht(en) verwijderd"), {1}));
}
