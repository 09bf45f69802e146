// uCompose_Content.cpp — what fills the compose window: replies and forwards with their quote,
// drafts, the signature and its image, the insert commands and translation of the text written.
#include <QApplication>
#include <QColorDialog>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBrowser>
#include <QSplitter>
#include <algorithm>
#include <thread>

#include "platform/regex/Regex.h"
#include "uCompose.h"
#include "uCompose_Internal.h"
#include "uDB.h"
#include "uLang.h"
#include "uMime.h"
#include "uSettings.h"
#include "uTranslate.h"
#include "uWebEditor.h"

namespace {

using namespace compose;



// The memo keeps line feeds; mail text has CR LF.
QString ToMemo(const std::string& S) {
  // Only the CR LF pair is rewritten. GetPlainText makes the opposite change when the memo's text
  // is read back.
  QString T = Q(S);
  T.replace("\r\n", "\n");
  return T;
}

// Splits at each line feed and drops one carriage return before it. A line feed at the very end
// adds no empty last line, but blank lines in between are kept: "a\r\n\r\nb\r\n" gives "a", "" and
// "b". Empty text gives no lines at all.
std::vector<std::string> Lines(const std::string& S) {
  std::vector<std::string> L;
  size_t P = 0;
  while (P < S.size()) {
    size_t E = S.find('\n', P);
    if (E == std::string::npos) E = S.size();
    std::string Line = S.substr(P, E - P);
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    L.push_back(Line);
    // On a last line without a line feed E equals the size, so P passes the end and the loop
    // stops.
    P = E + 1;
  }
  return L;
}

// Whether S (trimmed, any letter case) begins with one of Prefixes, a blank allowed before the colon.
bool HasPrefix(const std::string& S, std::vector<std::string> Prefixes, const std::string& Own) {
  // Prefixes comes in by value because the user's own prefix is added to this copy.
  std::string L = LowerAscii(Trim(S));
  const std::string O = LowerAscii(Trim(Own));
  // An empty prefix would match at position 0 of every subject, and no reply would ever get its
  // prefix, so a blank setting is left out.
  if (!O.empty()) Prefixes.push_back(O);
  for (const auto& P : Prefixes) {
    if (L.rfind(P, 0) == 0) return true;
    // "re :" as French writes it
    if (P.size() > 1 && P.back() == ':' && L.rfind(P.substr(0, P.size() - 1) + " :", 0) == 0) return true;
  }
  return false;
}

// "Name|*.a;*.b|Name|*.*" as a file dialog's filter: "Name (*.a *.b);;Name (*)".
QString QtFilter(const std::string& Pairs) {
  // Captions and patterns alternate, so the list is walked two at a time; a caption left without a
  // pattern is dropped.
  const QStringList P = Q(Pairs).split('|');
  QStringList Out;
  for (int I = 0; I + 1 < P.size(); I += 2) {
    QString Pat = P[I + 1];
    Pat.replace(';', ' ');
    // As a wildcard "*.*" asks for a dot in the name, while "*" also takes files without one.
    if (Pat == "*.*") Pat = "*";
    Out << P[I] + " (" + Pat + ")";
  }
  return Out.join(";;");
}

}  // namespace

// ---- text of the window ----

std::string ReplySubject(const std::string& Subject, const std::string& Prefix) {
  if (HasPrefix(Subject, {"re:", "antw:", "aw:", "réf:"}, Prefix)) return Subject;
  // Prefix goes in front exactly as it is set, so its own trailing space has to be part of it. It
  // is trimmed only for the comparison in HasPrefix.
  return Prefix + Subject;
}

std::string ForwardSubject(const std::string& Subject, const std::string& Prefix) {
  if (HasPrefix(Subject, {"fw:", "fwd:", "dr:", "tr:", "wg:"}, Prefix)) return Subject;
  return Prefix + Subject;
}

std::string SenderText(const TMsgFull& M) {
  return M.Summary.FromName.empty() ? M.Summary.FromAddr : FormatAddr(M.Summary.FromName, M.Summary.FromAddr);
}

std::string ReplyAllCc(const TMsgFull& M, const std::string& OwnEmail) {
  std::vector<std::string> Entries;
  // With To or Cc empty the join leaves a blank entry, which the test for an empty address below
  // skips.
  SplitAddresses(M.Summary.ToList + ", " + M.CcList, Entries);
  const std::string Own = LowerAscii(Trim(OwnEmail)), From = LowerAscii(Trim(M.Summary.FromAddr));
  std::string Cc;
  for (const auto& E : Entries) {
    // The comparison uses the bare address in lower case; the Cc itself gets the entry as written,
    // name included.
    const std::string A = LowerAscii(Trim(AddrOnly(E)));
    if (A.empty() || A == Own || A == From) continue;
    if (!Cc.empty()) Cc += ", ";
    Cc += Trim(E);
  }
  return Cc;
}

std::string BodyInner(const std::string& Html) {
  // The greedy group runs to the last closing body tag, so a body tag quoted inside the message
  // does not cut it short. HTML without a body element is kept whole, and its head and scripts are
  // still dropped by the second expression.
  static const TRegex Body("(?is)<body[^>]*>(.*)</body>");
  static const TRegex Drop("(?is)<(head|script)[^>]*>.*?</\\1>");
  std::string R = Html;
  TRegexMatch M;
  if (Body.Find(Html, 0, M)) R = M.Group(Html, 1);
  return Drop.Replace(R, "");
}

// The HTML side of a quote: the message's own HTML when it has any, else its plain text turned
// into HTML.
static std::string QuotedBody(const TMsgFull& M) {
  return M.BodyHtml.empty() ? TextToHtml(M.BodyText) : BodyInner(M.BodyHtml);
}

// The text side of a quote prefers the other way round: HTML is converted only when there is no
// plain text. A message with neither gives an empty string.
static std::string PlainBody(const TMsgFull& M) {
  return M.BodyText.empty() && !M.BodyHtml.empty() ? HtmlToText(M.BodyHtml) : M.BodyText;
}

TQuote ReplyQuote(const TMsgFull& M, const std::string& Header) {
  TQuote R;
  // The header has to be escaped: it holds the sender as "Name <addr>", and the angle brackets
  // would otherwise be read as a tag.
  R.Html = "<p style=\"color:#666666\">" + HtmlEscape(Header) + "</p>" +
           "<blockquote style=\"margin:0 0 0 8px;border-left:3px solid #ff9100;padding-left:12px\">" + QuotedBody(M) +
           "</blockquote>";
  R.Text = Header;
  // The line break goes before each line, so the quote ends without one. A body "a\r\n\r\nb" adds
  // "> a", "> " and "> b" under the header.
  for (const auto& L : Lines(PlainBody(M))) R.Text += "\r\n> " + L;
  return R;
}

std::string ForwardHeader(const TMsgFull& M) {
  // Every line ends in CR LF, the last one too. ForwardQuote relies on this pair to find the line
  // breaks.
  std::string H = TR("---------- Doorgestuurd bericht ----------") + "\r\n" + TR("Van: ") + SenderText(M) + "\r\n" +
                  TR("Datum: ") + FriendlyDate(M.Summary.Date, true) + "\r\n" + TR("Onderwerp: ") + M.Summary.Subject +
                  "\r\n" + TR("Aan: ") + M.Summary.ToList + "\r\n";
  if (!M.CcList.empty()) H += TR("Cc: ") + M.CcList + "\r\n";
  return H;
}

TQuote ForwardQuote(const TMsgFull& M, const std::string& Header) {
  TQuote R;
  std::string H = HtmlEscape(Header);
  // Runs after the escaping; the other way round the <br> tags would themselves be escaped and
  // show as text.
  for (size_t P; (P = H.find("\r\n")) != std::string::npos;) H.replace(P, 2, "<br>");
  R.Html = "<p style=\"color:#666666\">" + H + "</p>" + QuotedBody(M);
  // The header already ends in CR LF, so this second pair makes the blank line between header and
  // body.
  R.Text = Header + "\r\n" + PlainBody(M);
  return R;
}

// Takes off one prefix per pass. "Re: Fwd: Hoi" has its colon at 2 and gives "Re: ", then "Fwd:
// Hoi" has it at 3 and gives "Fwd: "; "Hoi" has none, so it becomes Rest. Each pass removes at
// least the colon, so the loop ends.
std::vector<std::string> SplitSubjectPrefixes(const std::string& Subject, std::string& Rest) {
  std::vector<std::string> P;
  Rest = Subject;
  for (;;) {
    const size_t C = Rest.find(':');
    if (C == std::string::npos || C >= 5) break;
    P.push_back(Rest.substr(0, C + 1) + " ");
    // Any run of blanks after the colon is skipped, since the prefix was stored with exactly one
    // space.
    size_t N = C + 1;
    while (N < Rest.size() && (Rest[N] == ' ' || Rest[N] == '\t')) ++N;
    Rest = Rest.substr(N);
  }
  return P;
}

// ---- loading ----

void TComposeForm::LoadSource() {
  TMsgFull M;
  // Without the source message the window stays as it was: no recipients, subject or quote are
  // filled in.
  if (!MailDB->GetMessage(FSourceID, M, true)) return;
  // All attachments of the source are kept here, also the ones not carried along, because
  // SetupWebContent looks up the quote's cid: images in them.
  FSrcAtts = M.Attachments;
  // The message is answered from the account that received it. This comes before the Cc is worked
  // out, since ReplyAllCc leaves out the address in FAcc.
  for (const auto& A : FAccounts)
    if (A.ID == M.Summary.AccountID) SetAccount(A);
  if (FMode == cmForward) {
    FEdSubject->SetText(ForwardSubject(M.Summary.Subject, Settings->ForwardPrefix));
    const TQuote Qt = ForwardQuote(M, ForwardHeader(M));
    FQuoteHtml = Qt.Html;
    FQuoteText = Qt.Text;
    for (const auto& A : M.Attachments) {
      // With the HTML editor, an image the body refers to by cid: ends up inside the quote, so it
      // is not attached a second time. The plain memo cannot hold it, and there every attachment
      // goes in the bar.
      const bool Inline = FUseWeb && !A.ContentID.empty() &&
                          LowerAscii(M.BodyHtml).find("cid:" + LowerAscii(A.ContentID)) != std::string::npos;
      if (!Inline) FMemAtts.push_back(A);
    }
    RebuildAttachBar();
    // A forward stops here, so it gets no recipient and no In-Reply-To or References: it starts a
    // conversation of its own.
    return;
  }
  FEdSubject->SetText(ReplySubject(M.Summary.Subject, Settings->ReplyPrefix));
  // A Reply-To address goes before the sender's.
  FEdTo->SetText(M.ReplyTo.empty() ? SenderText(M) : M.ReplyTo);
  if (FMode == cmReplyAll) {
    const std::string Cc = ReplyAllCc(M, FAcc.Email);
    if (!Cc.empty()) {
      FEdCc->SetText(Cc);
      FRowCc->show();
      ReorderRows();
    }
  }
  FInReplyTo = M.MessageID;
  // The chain of the source grows by its own ID. The outer Trim removes the space left in front
  // when the source had no References.
  FRefs = Trim(Trim(M.References) + " " + M.MessageID);
  const std::string Header = TR("Op ") + FriendlyDate(M.Summary.Date, true) + TR(" schreef ") + SenderText(M) + ":";
  const TQuote Qt = ReplyQuote(M, Header);
  FQuoteHtml = Qt.Html;
  FQuoteText = Qt.Text;
}

void TComposeForm::LoadDraft() {
  FDraftID = FSourceID;
  TMsgFull M;
  if (!MailDB->GetMessage(FSourceID, M, true)) return;
  for (const auto& A : FAccounts)
    if (A.ID == M.Summary.AccountID) SetAccount(A);
  // A draft whose UID is empty or begins with "L" gets no server copy noted, and FServerDraft
  // keeps its empty defaults. The test for empty has to come first, as the second one reads the
  // first character.
  if (!M.Summary.UID.empty() && M.Summary.UID[0] != 'L') {
    TFolderInfo F;
    if (MailDB->GetFolder(M.Summary.FolderID, F)) FServerDraft = {M.Summary.AccountID, F.Path, M.Summary.UID};
  }
  FEdTo->SetText(M.Summary.ToList);
  FEdCc->SetText(M.CcList);
  FEdBcc->SetText(M.BccList);
  FEdSubject->SetText(M.Summary.Subject);
  FRowCc->setVisible(!M.CcList.empty());
  FRowBcc->setVisible(!M.BccList.empty());
  // The button goes only when both rows are already in view; with one still hidden it has
  // something left to show.
  if (!M.CcList.empty() && !M.BccList.empty()) FBtnCcBcc->hide();
  FInReplyTo = M.InReplyTo;
  FRefs = M.References;
  FPriority = M.Summary.Priority;
  // The menu has three entries for all priorities: below 3 the first, 3 the second, above 3 the
  // third. FPriority itself keeps the stored value, so 1 and 2 both check the first entry but stay
  // different.
  FMenuPrio->actions()[FPriority < 3 ? 0 : FPriority > 3 ? 2 : 1]->setChecked(true);
  FBody->setPlainText(ToMemo(M.BodyText));
  // The HTML is set aside next to the memo's text; SetupWebContent prefers it when the editor is
  // in use.
  FDraftHtml = M.BodyHtml;
  for (const auto& A : M.Attachments) {
    // These two content IDs mark the quote as it was stored with the draft. They go back into the
    // quote fields and never appear as attachments.
    if (A.ContentID == "__quote.html") FQuoteHtml = A.Data;
    else if (A.ContentID == "__quote.txt") FQuoteText = A.Data;
    else FMemAtts.push_back(A);
  }
  RebuildAttachBar();
}

void TComposeForm::InsertSignature(bool IsNew) {
  // Puts the signature in the memo, from where SetupWebContent takes it into the HTML editor along
  // with the rest of the text.
  const std::string Sig = Trim(FAcc.Signature);
  if (Sig.empty()) {
    if (FBody->toPlainText().isEmpty()) FBody->setPlainText("\n");
  } else {
    const QString Block = ToMemo("\r\n\r\n-- \r\n" + Sig);
    const QString Cur = FBody->toPlainText();
    // In a new message, or with nothing written yet, the signature goes below; otherwise it goes
    // above the text already there. The two line breaks that open the block leave room to type
    // over it.
    FBody->setPlainText(IsNew || Cur.isEmpty() ? Cur + Block : Block + Cur);
  }
  // The caret goes to the start, so that typing begins above the signature.
  QTextCursor C = FBody->textCursor();
  C.movePosition(QTextCursor::Start);
  FBody->setTextCursor(C);
}

void TComposeForm::RenderQuote() {
  const bool Has = !FQuoteHtml.empty();
  FQuoteBar->setVisible(Has);
  // SetupWebContent empties the quote once the page holds it, and then the bar stays hidden.
  if (!Has) return;
  static const TRegex Img("(?is)<img\\b[^>]*>");
  static const TRegex Bg("(?i)\\sbackground\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+)");
  static const TRegex Active("(?is)<(script|object|embed|iframe)\\b.*?</\\1>");
  static const TRegex Input("(?i)<input\\b[^>]*>");
  // Only the copy for the view loses its images, backgrounds, embedded content and input fields;
  // FQuoteHtml is not changed by this.
  const std::string H = Input.Replace(Active.Replace(Bg.Replace(Img.Replace(FQuoteHtml, ""), ""), ""), "");
  FQuoteView->setHtml(Q("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head>"
                        "<body bgcolor=\"#ffffff\">" + H + "</body></html>"));
  FQuoteSplit->setSizes({FQuoteSplit->height() - 260, 260});
}

void TComposeForm::QuoteToggle() {
  if (FQuoteHtml.empty()) return;
  const bool Show = !FQuoteView->isVisible();
  FQuoteView->setVisible(Show);
  FBtnQuote->SetGlyph(Show ? u8"▾" : u8"▸");
  // Folded, the pane keeps just the height of its bar.
  const int H = Show ? 260 : ControlHeight(30);
  // The body keeps at least 100: with a height of 300 and the quote unfolded, 300 - 260 leaves 40,
  // so 100 is asked for and the splitter divides the space in proportion.
  FQuoteSplit->setSizes({std::max(FQuoteSplit->height() - H, 100), H});
}

// The editor's first page: the text so far, the signature image, and the quote above or below.
void TComposeForm::SetupWebContent() {
  // Reads the memo, the draft's HTML, the quote and the source's attachments, so all of these have
  // to be filled before it runs.
  std::string C;
  // A draft's HTML is taken as it was saved; the signature image is added only to a page built
  // from the memo.
  if (FMode == cmDraft && !FDraftHtml.empty()) {
    C = FDraftHtml;
  } else {
    QString T = FBody->toPlainText();
    T.replace("\n", "\r\n");
    C = T.isEmpty() ? "<div><br></div>" : TextToHtml(S8(T));
    // A blank at a line's end would vanish from the page: the signature separator keeps its own.
    for (size_t P; (P = C.find("-- <br>")) != std::string::npos;) C.replace(P, 7, "--&nbsp;<br>");
    // A new message always gets the signature image, a reply or forward only when the setting
    // allows signatures there.
    if (FMode == cmNew || Settings->SignatureInReplies) C += SigImageHtml();
  }
  if (!FQuoteHtml.empty()) {
    std::string Qh = FQuoteHtml;
    for (const auto& A : FSrcAtts) {
      // Without a content ID nothing can refer to the attachment, and without data there is
      // nothing to put in the page.
      if (A.ContentID.empty() || A.Data.empty()) continue;
      const std::string Ref = "cid:" + LowerAscii(A.ContentID);
      if (LowerAscii(Qh).find(Ref) == std::string::npos) continue;
      const std::string Uri = BytesToDataUri(QByteArray::fromStdString(A.Data), A.MimeType);
      // The search runs on a lower-case copy but the replacement is made in Qh itself; the
      // positions agree because lowering ASCII letters keeps the length. The image then travels in
      // the page as a data: URI and needs no attachment to be shown.
      for (size_t P; (P = LowerAscii(Qh).find(Ref)) != std::string::npos;) Qh.replace(P, Ref.size(), Uri);
    }
    C = Settings->ReplyAbove ? C + "<div><br></div><div class=\"tovanq\">" + Qh + "</div>"
                             : "<div class=\"tovanq\">" + Qh + "</div><div><br></div>" + C;
  }
  // The quote is part of the page from here on. Kept here as well, it would exist twice: once in
  // the editor and once in the quote pane.
  FQuoteHtml.clear();
  FQuoteText.clear();
  // The permission is set before the content, because the page may fetch its images as soon as it
  // is loaded. SourceImagesAllowed is tested first, since calling an empty std::function throws.
  if (FSourceID > 0 && FMode != cmNew && FMode != cmDraft)
    FWeb->SetAllowRemoteImages(!Settings->BlockRemoteImages || (SourceImagesAllowed && SourceImagesAllowed(FSourceID)));
  FWeb->SetContent(C);
}

std::string TComposeForm::SigImageHtml() const {
  if (FAcc.SigImage.empty()) return "";
  // The image is written into the HTML as a data: URI, so the page needs no file or address for
  // it.
  std::string I = "<img src=\"" + BytesToDataUri(QByteArray::fromStdString(FAcc.SigImage), GuessMime(FAcc.SigImageName)) +
                  "\" alt=\"\" style=\"display:block;max-width:100%;height:auto;border:0\">";
  if (!FAcc.SigImageLink.empty()) I = "<a href=\"" + HtmlEscape(FAcc.SigImageLink) + "\">" + I + "</a>";
  return "<div><br></div><div><br></div><div>" + I + "</div>";
}

void TComposeForm::ColorClick(int Idx) {
  // The default colour is reached by removing the formatting, not by setting a colour.
  if (Idx == 0) return FormatCommand("removeFormat");
  if (Idx > 0) return FormatCommand("foreColor", ColorToHex(LabelColor(Idx)));
  const QColor C = QColorDialog::getColor(Qt::black, this);
  // A cancelled dialog returns an invalid colour, and the text is left alone.
  if (C.isValid()) FormatCommand("foreColor", ColorToHex(FromQColor(C)));
}

void TComposeForm::ImageClick() {
  // The plain memo cannot show images, so without the editor there is nothing to do.
  if (!FWeb) return;
  const QStringList Files = QFileDialog::getOpenFileNames(this, Q(TR("Afbeelding invoegen")), QString(),
                                                          QtFilter(TR("Afbeeldingen (*.png;*.jpg;*.jpeg;*.gif)|*.png;*.jpg;*.jpeg;*.gif")));
  for (const QString& F : Files)
    FWeb->InsertHtml("<div><br></div><div><br></div><div><img src=\"" + FileToDataUri(S8(F)) + "\"></div><div><br></div>");
  if (!Files.isEmpty()) FDirty = true;
}

// ---- the body as it is sent ----

std::string TComposeForm::GetHtml() const {
  if (FUseWeb) return FWeb->Html();
  // Without the editor the HTML is made from the memo's text, in the font and size set for
  // composing.
  return "<div style=\"font-family:'" + Settings->ComposeFont + "',Arial,sans-serif;font-size:" +
         std::to_string(Settings->ComposeFontSize) + "pt;\">" + TextToHtml(GetPlainText()) + "</div>";
}

std::string TComposeForm::GetPlainText() const {
  // The page writes kept blanks (the signature separator's "-- " among them) as no-break spaces.
  if (FUseWeb) return S8(Q(FWeb->Text()).replace(QChar(0xa0), ' '));
  QString T = FBody->toPlainText();
  T.replace("\n", "\r\n");
  return S8(T);
}

// ---- signature and inserts ----

void TComposeForm::UpdateSigImgButton() {
  // With the editor the image already stands in the page, so the button serves the plain memo
  // only.
  FBtnSigImg->setVisible(!FAcc.SigImage.empty() && !FUseWeb);
  FBtnSigImg->SetHint(FAcc.SigImageName.empty() ? TR("Handtekening-afbeelding meesturen")
                                                : TR("Handtekening-afbeelding meesturen (") + FAcc.SigImageName + ")");
}

void TComposeForm::SigImgToggle() {
  // The button's pressed state is itself the choice; no separate field holds it.
  FBtnSigImg->SetDown(!FBtnSigImg->Down());
  FDirty = true;
  SetStatus(FBtnSigImg->Down() ? TR("De afbeelding \"") + FAcc.SigImageName + TR("\" wordt onder je bericht geplaatst.")
                               : TR("Geen handtekening-afbeelding."));
}

void TComposeForm::InsertPlain(const std::string& S) {
  if (FUseWeb) FWeb->InsertText(S);
  else FBody->insertPlainText(ToMemo(S));
  FDirty = true;
}

void TComposeForm::SigClick(int Idx) {
  // Entry 1 only points to where the signature is edited; any other index inserts it.
  if (Idx == 1) {
    SetStatus(TR("Open Accounts in het hoofdvenster om je handtekening te bewerken."));
    return;
  }
  const std::string Sig = Trim(FAcc.Signature);
  if (Sig.empty()) {
    SetStatus(TR("Dit account heeft nog geen handtekening (Accounts › Handtekening)."));
    return;
  }
  // Goes in at the caret, unlike InsertSignature, which places the block around the whole text.
  InsertPlain("\r\n-- \r\n" + Sig);
  if (FUseWeb && !FAcc.SigImage.empty()) FWeb->InsertHtml(SigImageHtml());
}

void TComposeForm::InsertClick(int Idx) {
  // Each case only fills S; the lines after the switch put it in the editor or the memo. An empty
  // S, as after a cancelled link, inserts nothing and leaves the window unchanged.
  std::string S;
  switch (Idx) {
    case 0: S = S8(QLocale::system().toString(QDateTime::currentDateTime(), "dddd d MMMM yyyy hh:mm")); break;
    case 1: {
      S = "\r\n";
      // The line character takes several bytes in UTF-8, so it is appended as a string 40 times.
      // The editor gets a real rule instead of this text.
      for (int I = 0; I < 40; ++I) S += "─";
      S += "\r\n";
      break;
    }
    case 2: {
      bool Ok = false;
      const QString U = QInputDialog::getText(this, Q(TR("Link invoegen")), Q(TR("Webadres:")), QLineEdit::Normal,
                                              "https://", &Ok);
      if (Ok) S = Trim(S8(U));
      break;
    }
    case 3: {
      const QString F = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                     QtFilter(TR("Tekstbestanden|*.txt;*.md;*.csv|Alle bestanden|*.*")));
      if (F.isEmpty()) return;
      QFile File(F);
      if (!File.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(this, Q(TR("Invoegen")), Q(TR("Het bestand kon niet worden gelezen: ") + S8(F)));
        return;
      }
      S = File.readAll().toStdString();
      break;
    }
    default: return;
  }
  if (S.empty()) return;
  // The address is escaped both as attribute and as visible text, so a "&" or a quote in it cannot
  // break the tag.
  if (FUseWeb && Idx == 2) FWeb->InsertHtml("<a href=\"" + HtmlEscape(S) + "\">" + HtmlEscape(S) + "</a>&nbsp;");
  else if (FUseWeb && Idx == 1) FWeb->InsertHtml("<hr>");
  else InsertPlain(S);
}

// ---- translation of the text written ----

// The text goes to the service on a thread of its own; while it is away the editor and the subject
// take no input, so the answer replaces exactly the text that was sent.
void TComposeForm::TranslateTo(int LangIdx) {
  if (LangIdx < 0 || LangIdx >= TRANS_LANG_COUNT || FTranslating) return;
  // Only DeepL is held back for want of a key; the other provider goes on without one.
  if (Settings->TranslateProvider == TP_DEEPL && Trim(Settings->TranslateKey).empty()) {
    QMessageBox::information(this, Q(TR("Vertalen")),
                             Q(TR("Voor DeepL heb je een (gratis) API-sleutel nodig.") + "\r\n" +
                               TR("Vul die in bij Instellingen › Opstellen › Vertalen, of kies daar \"Google Vertalen\" (geen sleutel nodig).")));
    return;
  }
  Settings->TranslateLast = LangIdx;
  const std::string Lang = TR(TransLangs[LangIdx].Name);
  FBtnTranslate->SetHint(TR("Vertalen naar ") + Lang + TR(" (pijltje: andere taal)"));
  // The cursor is a copy, so the selection to replace stays known even when the memo's own caret
  // moves while the answer is awaited.
  FTransCursor = FBody->textCursor();
  bool Sel = FTransCursor.hasSelection();
  std::vector<std::string> L;
  if (FUseWeb) {
    FWeb->Flush();
    FOrigHtml = FWeb->Html();
    if (!FWeb->GetTextNodes(L, Sel)) {
      SetStatus(TR("Vertalen mislukt: de editor antwoordde niet."));
      return;
    }
  } else {
    // The whole memo is kept, also when only a selection is translated, because RestoreOriginal
    // replaces the whole text.
    FOrigText = S8(FBody->toPlainText());
    QString Src = Sel ? FTransCursor.selectedText() : FBody->toPlainText();
    // Qt separates the paragraphs of a selection with U+2029 instead of a line feed; without this
    // change Lines would see one single line.
    Src.replace(QChar(0x2029), '\n');
    L = Lines(S8(Src));
  }
  // This also catches an empty list, for which all_of is true.
  if (std::all_of(L.begin(), L.end(), [](const std::string& S) { return Trim(S).empty(); })) {
    SetStatus(TR("Er is geen tekst om te vertalen."));
    return;
  }
  const std::string Subject = S8(FEdSubject->Text());
  // Translating a selection leaves the subject alone.
  const bool WithSubject = Settings->TranslateSubject && !Sel && !Trim(Subject).empty();
  SetStatus(TR("Vertalen naar ") + Lang + "…");
  SetTranslating(true);
  QApplication::setOverrideCursor(Qt::WaitCursor);  // given back by the answer, even when the window has gone
  // The settings are copied here, on the window's thread, and the scope in the worker applies that
  // copy to its calls.
  const TTranslateConfig Config = TranslateConfigSource();
  QPointer<TComposeForm> Self(this);
  std::thread([Self, L, LangIdx, Config, Subject, WithSubject, Sel]() mutable {
    TTranslateConfigScope Scope(Config);
    std::string Err, NewSubject = Subject;
    const bool Ok = TranslateList(L, LangIdx, Err);
    if (Ok && WithSubject) {
      std::string Rest, Out, SubjectErr, Prefixes;
      // The prefixes stay out of the translation: of "Re: Hallo" only "Hallo" goes to the service,
      // and "Re: " is put back in front of the answer.
      for (const auto& P : SplitSubjectPrefixes(Subject, Rest)) Prefixes += P;
      if (TranslateText(Rest, LangIdx, Out, SubjectErr)) NewSubject = Prefixes + Out;  // a failed subject stays
    }
    // The answer is handed to the application object, so it runs on the main thread. Self may be
    // tested and used only there, because that is where the window is destroyed; the worker merely
    // carries the pointer along.
    QMetaObject::invokeMethod(qApp, [Self, Ok, L, Err, Subject, NewSubject, LangIdx, Sel] {
      QApplication::restoreOverrideCursor();
      if (Self) Self->TranslationDone(Ok, L, Err, Subject, NewSubject, LangIdx, Sel);
    });
  }).detach();
}

void TComposeForm::SetTranslating(bool On) {
  // Locks and unlocks everything the answer will overwrite. The flag also makes TranslateTo ignore
  // a second request meanwhile.
  FTranslating = On;
  FBtnTranslate->setEnabled(!On);
  FEdSubject->setEnabled(!On);
  if (FUseWeb) FWeb->setEnabled(!On);
  else FBody->setReadOnly(On);
}

void TComposeForm::TranslationDone(bool Ok, const std::vector<std::string>& L, const std::string& Err,
                                   const std::string& Subject, const std::string& NewSubject, int LangIdx, bool Sel) {
  // Comes before the result is looked at, so a failed translation gives the input back too.
  SetTranslating(false);
  if (!Ok) {
    SetStatus(TR("Vertalen mislukt."));
    QMessageBox::warning(this, Q(TR("Vertalen mislukt")), Q(Err));
    return;
  }
  if (FUseWeb) {
    FWeb->SetTextNodes(L);
  } else {
    std::string Joined;
    // Line feeds go only between the lines: "a" and "b" become "a\nb", with nothing after the
    // last, so a translated selection does not gain a line.
    for (size_t I = 0; I < L.size(); ++I) Joined += (I ? "\n" : "") + L[I];
    // Inserting through a cursor with a selection replaces that selection. The other branch sets
    // the whole memo, which also clears its undo history, so RestoreOriginal is the way back.
    if (Sel) FTransCursor.insertText(Q(Joined));
    else FBody->setPlainText(Q(Joined));
  }
  // Kept even when the subject was not translated, as RestoreOriginal sets it in every case.
  FOrigSubject = Subject;
  FEdSubject->SetText(NewSubject);
  FHasOrig = true;
  FDirty = true;
  const std::string Lang = TR(TransLangs[LangIdx].Name);
  SetStatus(Sel ? TR("✓ Selectie vertaald naar ") + Lang + TR("  ·  🌐 ▾ › Origineel terugzetten")
                : TR("✓ Vertaald naar ") + Lang + TR(" (het oorspronkelijke bericht blijft ongewijzigd)  ·  🌐 ▾ › Origineel terugzetten"));
}

void TComposeForm::RestoreOriginal() {
  // There is one step back: each translation saves the text it starts from, and restoring uses it
  // up. Whatever was typed after the translation is replaced as well.
  if (!FHasOrig) return;
  if (FUseWeb) FWeb->SetContent(FOrigHtml);
  else FBody->setPlainText(Q(FOrigText));
  FEdSubject->SetText(FOrigSubject);
  FHasOrig = false;
  SetStatus(TR("Originele tekst teruggezet."));
}
