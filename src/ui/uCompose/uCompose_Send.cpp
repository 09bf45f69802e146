// uCompose_Send.cpp — turning the window into a message and sending it, the sent copy, the source's
// answered flag, and drafts saved, autosaved and discarded.
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTime>
#include <fstream>
#include <sstream>

#include "platform/regex/Regex.h"
#include "platform/sys/Base64.h"
#include "uBranding.h"
#include "uCompose.h"
#include "uCompose_Internal.h"
#include "uDB.h"
#include "uLang.h"
#include "uMailNet.h"
#include "uMime.h"
#include "uSettings.h"
#include "uTheme_Commands.h"
#include "uWebEditor.h"

// Turns the compose window's fields into a mail message, sends it from a worker thread and does
// the local bookkeeping afterwards. DoSend checks the input, AssembleBody builds the text and HTML
// parts, and StartSend gives the finished lines to a TSendThread. Its OnDone leads back to
// SendDone, which stores the sent copy, marks the source message and removes the draft. SaveDraft
// shares CollectAttachments with sending but writes to the local store. FSending ties the two
// paths together: while it is set, DoSend and AutoSaveTimer return at once.
std::function<void(int32_t MsgId, bool Forwarded)> OnMarkSourceAnswered;

namespace {

using namespace compose;



// "yyyymmddhhnnsszzz" of now: the local UID of a message only this store holds.
std::string LocalUid() {
  // The leading L marks the UID as local, and StartServerOp refuses such UIDs. For example, 5
  // March 2024 at 14:07:09.042 gives L20240305140709042.
  const TDateParts P = DecodeDateTime(NowDateTime());
  char Buf[32];
  std::snprintf(Buf, sizeof Buf, "L%04d%02d%02d%02d%02d%02d%03d", P.Year, P.Month, P.Day, P.Hour, P.Minute, P.Second,
                P.MilliSecond);
  return Buf;
}

// An empty file counts as read: inserting nothing sets the fail bit on S and not on F, so the
// result is true with Data empty.
bool ReadWholeFile(const std::string& Path, std::string& Data) {
  std::ifstream F(Path, std::ios::binary);
  if (!F) return false;
  std::ostringstream S;
  S << F.rdbuf();
  Data = S.str();
  return !F.bad();
}

// Loads the accounts afresh on each call and copies the match into A. When no account has this Id
// the result is false and A keeps its old value.
bool FindAccount(int32_t Id, TAccount& A) {
  for (const auto& X : MailDB->LoadAccounts(false))
    if (X.ID == Id) {
      A = X;
      return true;
    }
  return false;
}

// One server operation on a message's own account and folder, left to finish on its own.
void StartServerOp(const TAccount& A, const std::string& Folder, const std::string& Uid, TImapOp Op) {
  // There is nothing to do on a server for an account that is not IMAP, a message without a UID,
  // or one whose UID came from LocalUid.
  if (A.InProto != ipIMAP || Uid.empty() || Uid[0] == 'L') return;
  // No pointer is kept once the thread runs. If it does not start, it still belongs to this
  // function and is deleted here.
  auto* T = new TImapOpThread(A, Folder, Uid, Op, "", nullptr, 30);
  if (!T->Start()) delete T;
}

}  // namespace

// ---- text of the outgoing message ----

bool MentionsAttachment(const std::string& S) {
  // Looks for attachment words in the writer's own text. Cut finds the first line that looks like
  // a signature, a quote or a reply header, and the text from there on is ignored. Both patterns
  // are in lower case because they run on the lowered copy T.
  static const TRegex Cut(
      "(?m)^\\s*(-{3,}|_{3,}|op .{3,80} schreef|le .{3,80} a écrit|on .{3,80} wrote|am .{3,80} schrieb|van:\\s|from:\\s|"
      "de :\\s|von:\\s|>)");
  static const TRegex Word("(bijlage|bijgevoegd|bijgaand|attached|attachment|jointe|ci-joint|anhang|anbei|adjunto|allegato)");
  std::string T = LowerAscii(S);
  TRegexMatch M;
  // For "Hello", then a line "On Monday Jan wrote: see attached", the cut falls before "on", so
  // the quoted "attached" raises no question. Without a cut line the whole text is searched.
  if (Cut.Find(T, 0, M)) T = T.substr(0, M.Pos);
  return Word.Matches(T);
}

// Moves each picture embedded as a data: address out of Html into Inline and leaves a cid:
// reference in its place. The first image/jpeg picture becomes afbeelding1.jpg, with a ContentID
// that starts with img1.
void ExtractDataImages(std::string& Html, TAttachmentArray& Inline) {
  static const TRegex Data("(?i)src\\s*=\\s*\"data:(image/[a-z0-9.+-]+);base64,([^\"]+)\"");
  int N = 0;
  Html = Data.ReplaceWith(Html, [&](const TRegexMatch& M) {
    ++N;
    TAttachment A;
    A.MimeType = LowerAscii(M.Group(Html, 1));
    std::string Ext = A.MimeType.substr(A.MimeType.find('/') + 1, 10);
    if (Ext == "jpeg") Ext = "jpg";
    A.FileName = "afbeelding" + std::to_string(N) + "." + Ext;
    char Hex[8];
    // The bound is exclusive, so the highest value is fffffe: six digits and the terminator fit in
    // Hex.
    std::snprintf(Hex, sizeof Hex, "%06x", unsigned(QRandomGenerator::global()->bounded(16777215)));
    // N keeps the ids apart within one message. The src attribute written below must carry this
    // same id, or the picture is not found.
    A.ContentID = "img" + std::to_string(N) + "." + Hex + "@tovanmail";
    Base64Decode(M.Group(Html, 2), A.Data);
    Inline.push_back(A);
    return "src=\"cid:" + A.ContentID + "\"";
  });
}

// Works from P alone, without the window. The plain text is filled in both modes, Html and Inline
// only in HTML mode.
TOutgoingBody AssembleBody(const TBodyParts& P) {
  TOutgoingBody R;
  R.Text = P.Text;
  if (!P.QuoteText.empty()) R.Text += "\r\n\r\n" + P.QuoteText;
  R.Text += "\r\n\r\n" + P.BrandText;
  if (!P.HtmlMode) return R;
  std::string H = P.Html;
  if (P.FromEditor) ExtractDataImages(H, R.Inline);
  // The signature image is added here only when the HTML did not come from the web editor. One
  // fixed content id is enough, since at most one such image is added per message.
  if (!P.FromEditor && P.WithSigImage && !P.SigImage.empty()) {
    R.Inline.push_back({0, P.SigImageName.empty() ? "handtekening.png" : P.SigImageName,
                        GuessMime(P.SigImageName.empty() ? "handtekening.png" : P.SigImageName), "sigimg@tovanmail",
                        P.SigImage});
    std::string Img = "<img src=\"cid:sigimg@tovanmail\" alt=\"\" style=\"max-width:100%;height:auto;border:0\">";
    // The link lands inside a quoted attribute, so it is escaped first.
    if (!P.SigImageLink.empty()) Img = "<a href=\"" + HtmlEscape(P.SigImageLink) + "\">" + Img + "</a>";
    H += "<div style=\"margin-top:10px\">" + Img + "</div>";
  }
  // H already holds the signature image, so it moves with the reply. With ReplyAbove the order is
  // reply, quote, brand; otherwise quote, reply, brand.
  if (!P.QuoteHtml.empty()) H = P.ReplyAbove ? H + "<br>" + P.QuoteHtml : P.QuoteHtml + "<br>" + H;
  H += P.BrandHtml;
  R.Inline.push_back({0, BRAND_FILE, "image/png", BRAND_CID, P.BrandImage});
  R.Html = "<!DOCTYPE html><html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head><body>" +
           H + "</body></html>";
  return R;
}

// ---- attachments ----

TAttachmentArray TComposeForm::CollectAttachments(std::string& Missing) const {
  // Attachments held in memory come first, then the files in list order. One unreadable file
  // empties the whole result and puts its path in Missing. Callers must test Missing, because an
  // empty array also means that nothing was attached.
  TAttachmentArray R = FMemAtts;
  Missing.clear();
  for (const auto& F : FFiles) {
    TAttachment A;
    A.FileName = S8(QFileInfo(Q(F)).fileName());
    A.MimeType = GuessMime(F);
    // The isFile test also turns away a folder, which a file stream can open on some systems.
    if (!QFileInfo(Q(F)).isFile() || !ReadWholeFile(F, A.Data)) {
      Missing = F;
      return {};
    }
    R.push_back(A);
  }
  return R;
}

// ---- sending ----

void TComposeForm::StopSending() { FSending = false; }

// Each early return after the flag is set goes through StopSending. A new one must do the same, or
// FSending stays set and the window can neither send nor autosave again.
void TComposeForm::DoSend() {
  if (FSending) return;
  // Set before anything below can run the event loop (the editor's flush, the questions), so a
  // second Ctrl+Enter, a click on Send, the autosave and a close all find a send under way.
  FSending = true;
  if (FUseWeb) FWeb->Flush();
  std::vector<std::string> Rcpt;
  if (!ValidateRecipients(Rcpt)) return StopSending();
  const std::string Subject = S8(FEdSubject->Text());
  // A subject of blanks counts as empty. No is the default button, so a stray Enter does not send.
  if (Trim(Subject).empty() &&
      QMessageBox::question(this, Q(TR("Geen onderwerp")), Q(TR("Dit bericht heeft geen onderwerp. Toch verzenden?")),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return StopSending();
  std::string Missing;
  // Atts serves the checks below; BuildMessage gets FFiles and FMemAtts themselves. Reading the
  // files here finds a vanished one before anything is sent.
  const TAttachmentArray Atts = CollectAttachments(Missing);
  if (!Missing.empty()) {
    QMessageBox::warning(this, Q(TR("Bijlage ontbreekt")),
                         Q(TR("Het bijgevoegde bestand \"") + Missing +
                           TR("\" bestaat niet meer. Verwijder het uit de bijlagen of voeg het opnieuw toe; er is niets verzonden.")));
    return StopSending();
  }
  if (Atts.empty() && MentionsAttachment(Subject + "\r\n" + GetPlainText()) &&
      QMessageBox::question(this, Q(TR("Bijlage vergeten?")),
                            Q(TR("Je schrijft over een bijlage, maar er is niets bijgevoegd.") + "\r\n" +
                              TR("Toch verzenden zonder bijlage?")),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return StopSending();

  TBodyParts P;
  P.Text = GetPlainText();
  P.Html = GetHtml();
  P.HtmlMode = FHtmlMode;
  P.FromEditor = FUseWeb;
  P.QuoteText = FQuoteText;
  P.QuoteHtml = FQuoteHtml;
  P.ReplyAbove = Settings->ReplyAbove;
  // isVisibleTo asks whether the button would show if the window did, so a hidden window does not
  // drop the signature image.
  P.WithSigImage = FBtnSigImg->isVisibleTo(this) && FBtnSigImg->Down();
  P.SigImage = FAcc.SigImage;
  P.SigImageName = FAcc.SigImageName;
  P.SigImageLink = FAcc.SigImageLink;
  P.BrandText = BrandText();
  P.BrandHtml = BrandHTML();
  P.BrandImage = BrandImage();
  const TOutgoingBody B = AssembleBody(P);
  std::string MsgId;
  // BuildMessage receives To and Cc but not Bcc, so the message lines cannot name the Bcc
  // recipients. The delivery list is Rcpt, which travels separately.
  std::vector<std::string> Lines =
      BuildMessage(FAcc, S8(FEdTo->Text()), S8(FEdCc->Text()), Subject, B.Text, B.Html, &FFiles, FMemAtts, FInReplyTo,
                   FRefs, FPriority, FBtnReceipt->Down(), MsgId, B.Inline);
  std::string SentFolder;
  TFolderInfo F;
  if (const int32_t Id = MailDB->FolderByKind(FAcc.ID, fkSent); Id > 0 && MailDB->GetFolder(Id, F)) SentFolder = F.Path;
  // A sent folder set in the account wins over the path of the local one. If neither exists,
  // SentFolder stays empty.
  if (!FAcc.SentFolder.empty()) SentFolder = FAcc.SentFolder;
  StartSend(std::move(Lines), std::move(Rcpt), SentFolder);
}

void TComposeForm::StartSend(std::vector<std::string> Lines, std::vector<std::string> Rcpt, const std::string& SentFolder) {
  FBtnSend->setEnabled(false);
  FCommands->Get(ccSend)->setEnabled(false);
  FBtnSend->SetCaption(TR("Verzenden…"));
  SetStatus(TR("Bezig met verzenden via ") + FAcc.SmtpHost + "…");
  QApplication::setOverrideCursor(Qt::BusyCursor);
  auto* T = new TSendThread(FAcc, std::move(Lines), std::move(Rcpt), SentFolder, Settings->TimeoutSec);
  // The window may be destroyed while the thread runs. Self then becomes null and the callback
  // does no more than restore the cursor, which belongs to the application.
  QPointer<TComposeForm> Self(this);
  T->OnDone = [Self](void* Sender) {
    QApplication::restoreOverrideCursor();
    if (Self) Self->SendDone(static_cast<TSendThread*>(Sender));
  };
  // Undoes by hand all that was set up above: cursor, buttons, caption and the FSending flag.
  if (!T->Start()) {
    delete T;
    QApplication::restoreOverrideCursor();
    FBtnSend->setEnabled(true);
    FCommands->Get(ccSend)->setEnabled(true);
    FBtnSend->SetCaption(TR("Verzenden"));
    StopSending();
    SetStatus(TR("Verzenden mislukt."));
    QMessageBox::critical(this, Q(TR("Verzenden mislukt")), Q(TR("De verzendtaak kon niet worden gestart.")));
  }
}

// A failed send leaves the window open for another try. A successful one closes it, even if the
// bookkeeping throws.
void TComposeForm::SendDone(TSendThread* T) {
  FSending = false;
  FBtnSend->setEnabled(true);
  FCommands->Get(ccSend)->setEnabled(true);
  FBtnSend->SetCaption(TR("Verzenden"));
  if (!T->OK()) {
    SetStatus(TR("Verzenden mislukt."));
    FSending = true;  // the window stays as it is while the reason is read
    QMessageBox::critical(this, Q(TR("Verzenden mislukt")),
                          Q(T->Error() + "\r\n\r\n" + TR("Controleer de SMTP-instellingen van dit account.")));
    FSending = false;
    return;
  }
  try {
    // The order matters: an exception skips the remaining steps, so the draft is removed only
    // after the sent copy has been stored.
    StoreSentCopy(T->Lines());
    if (FSourceID > 0 && (FMode == cmReply || FMode == cmReplyAll || FMode == cmForward)) {
      if (OnMarkSourceAnswered) OnMarkSourceAnswered(FSourceID, FMode == cmForward);
      else MarkSourceAnsweredDefault(FSourceID, FMode == cmForward);
    }
    if (Settings->CollectContacts) {
      std::vector<std::string> L;
      // Empty fields leave bare commas in the joined text; the test below passes over entries
      // without an address.
      SplitAddresses(S8(FEdTo->Text()) + "," + S8(FEdCc->Text()) + "," + S8(FEdBcc->Text()), L);
      for (const auto& E : L)
        if (!Trim(AddrOnly(E)).empty()) MailDB->AddContact(NameOnly(E), Trim(AddrOnly(E)), 1);
    }
    RemoveSentDraft();
  } catch (const std::exception& E) {
    // The mail is out; only the local bookkeeping failed. Say so and close anyway.
    QMessageBox::warning(this, Q(TR("Verzonden")),
                         Q(TR("Het bericht is verzonden, maar de kopie kon niet in de lokale map worden bewaard: ") + E.what()));
  }
  if (OnMailStoreChanged) OnMailStoreChanged(this);
  // Set first, because close() delivers the close event before it returns.
  FClosingOK = true;
  close();
}

void TComposeForm::StoreSentCopy(const std::vector<std::string>& Lines) {
  int32_t Folder = MailDB->FolderByKind(FAcc.ID, fkSent);
  if (Folder <= 0) Folder = MailDB->EnsureFolder(FAcc.ID, "#sent", "Verzonden", fkSent, "/");
  std::string Raw;
  // The sent lines are joined and parsed back, so the stored copy shows what went out and not what
  // the window holds.
  for (const auto& L : Lines) Raw += L + "\r\n";
  TMsgFull M;
  ParseRawMail(Raw, M);
  M.Summary.AccountID = FAcc.ID;
  M.Summary.FolderID = Folder;
  M.Summary.IsRead = true;
  M.Summary.UID = FAcc.InProto == ipPOP3 ? LocalUid() : "";
  MailDB->InsertMessage(M, Raw);
}

// Used when OnMarkSourceAnswered is not set. The local flag is set first, then the server is told
// if the folder and account are still known. A source message that is gone ends it quietly.
void MarkSourceAnsweredDefault(int32_t MsgId, bool Forwarded) {
  TMsgFull M;
  if (!MailDB->GetMessage(MsgId, M, false)) return;
  if (Forwarded) MailDB->SetForwarded(MsgId, true);
  else MailDB->SetAnswered(MsgId, true);
  TFolderInfo F;
  TAccount A;
  // The flag goes to the source's own account and folder, whichever account sent the reply.
  if (MailDB->GetFolder(M.Summary.FolderID, F) && FindAccount(M.Summary.AccountID, A))
    StartServerOp(A, F.Path, M.Summary.UID, Forwarded ? opSetForwarded : opSetAnswered);
}

// A draft can exist twice: in the local store under FDraftID and on a server as FServerDraft. Both
// references are cleared, so a second call does nothing.
void TComposeForm::RemoveSentDraft() {
  if (FDraftID > 0) {
    MailDB->DeleteMessage(FDraftID);
    FDraftID = 0;
  }
  TAccount A;
  if (!FServerDraft.UID.empty() && FindAccount(FServerDraft.AccountID, A))
    StartServerOp(A, FServerDraft.Folder, FServerDraft.UID, opDelete);
  FServerDraft = {};
}

// ---- drafts ----

bool TComposeForm::SaveDraft() {
  // When a step throws, FDirty and the document's modified flag stay as they were, so the next
  // autosave tries again.
  try {
    if (FUseWeb) FWeb->Flush();
    std::string Missing;
    TAttachmentArray Atts = CollectAttachments(Missing);
    if (!Missing.empty()) {
      QMessageBox::warning(this, Q(TR("Concept niet opgeslagen")),
                           Q(TR("Het bijgevoegde bestand \"") + Missing +
                             TR("\" bestaat niet meer. Verwijder het uit de bijlagen en sla het concept opnieuw op; je tekst blijft staan.")));
      SetStatus(TR("Concept niet opgeslagen."));
      return false;
    }
    int32_t Folder = MailDB->FolderByKind(FAcc.ID, fkDrafts);
    if (Folder <= 0) Folder = MailDB->EnsureFolder(FAcc.ID, "#drafts", "Concepten", fkDrafts, "/");
    TMsgFull M;
    M.Summary.AccountID = FAcc.ID;
    M.Summary.FolderID = Folder;
    M.Summary.UID = LocalUid();
    M.Summary.Subject = S8(FEdSubject->Text());
    M.Summary.FromName = FAcc.DisplayName;
    M.Summary.FromAddr = FAcc.Email;
    M.Summary.ToList = S8(FEdTo->Text());
    M.CcList = S8(FEdCc->Text());
    M.BccList = S8(FEdBcc->Text());
    M.Summary.Date = NowDateTime();
    M.Summary.IsRead = true;
    M.Summary.Priority = FPriority;
    M.InReplyTo = FInReplyTo;
    M.References = FRefs;
    M.BodyText = GetPlainText();
    M.Summary.Snippet = MakeSnippet(M.BodyText);
    M.BodyHtml = GetHtml();
    M.Attachments = Atts;
    M.Summary.HasAttach = !Atts.empty();
    // The quote is kept apart from the typed body as two extra attachments with fixed content ids.
    // HasAttach was set from Atts before this, so a quote alone does not count as an attachment.
    if (!FQuoteHtml.empty()) {
      M.Attachments.push_back({0, "quote.html", "text/html", "__quote.html", FQuoteHtml});
      M.Attachments.push_back({0, "quote.txt", "text/plain", "__quote.txt", FQuoteText});
    }
    // The returned id is kept, so the next save passes it in and RemoveSentDraft can find the
    // draft.
    FDraftID = MailDB->SaveDraft(FDraftID, M);
    // Files now live in memory: one held attachment and two files become three held and no files.
    // Both lists must change together, or the next save would collect the files twice. Atts is
    // used because M.Attachments may also hold the quote.
    FMemAtts = Atts;
    FFiles.clear();
    RebuildAttachBar();
  } catch (const std::exception& E) {
    QMessageBox::critical(this, Q(TR("Concept niet opgeslagen")),
                          Q(TR("Het concept kon niet worden opgeslagen: ") + E.what() + "\r\n" +
                            TR("Je tekst blijft in dit venster staan; probeer het opnieuw.")));
    SetStatus(TR("Concept niet opgeslagen."));
    return false;
  }
  // AutoSaveTimer tests both marks, so both are cleared.
  FDirty = false;
  FBody->document()->setModified(false);
  SetStatus(TR("Concept opgeslagen om ") + S8(QTime::currentTime().toString("hh:mm:ss")));
  if (OnMailStoreChanged) OnMailStoreChanged(this);
  return true;
}

void TComposeForm::AutoSaveTimer() {
  // Passes over this tick during a send or while a dialog is open, as SaveDraft may open a dialog
  // of its own.
  if (FSending || QApplication::activeModalWidget()) return;
  if (FDirty || FBody->document()->isModified()) SaveDraft();
}
