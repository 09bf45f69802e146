// uPrint.cpp — the print page and its way to paper or PDF. The web engine prints the page from a
// browser of its own that is never shown (the message stays in the viewer meanwhile), served from
// memory with the viewer's safeguards: no script, remote content filtered, inline parts by index.
#include "uPrint.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QMessageBox>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/webview/MailPage.h"
#include "platform/webview/WebView.h"
#include "uLang.h"
#include "uMailView.h"
#include "uMailView_Body.h"
#include "uMime.h"
#include "uSettings.h"
#include "uTheme.h"

namespace {

// Loading and printing each get this much time, so a print through the web engine can take up to
// 240 seconds before it's reported as failed.
constexpr int PrintTimeoutMs = 120000;

QString Q(const std::string& S) { return QString::fromStdString(S); }

// A blank Value drops the whole row, so a mail without Cc shows no Cc line. Label goes in
// unescaped and must be our own text; Value comes from the message and is escaped.
std::string Row(const std::string& Label, const std::string& Value) {
  if (Trim(Value).empty()) return {};
  return "<tr><th>" + Label + "</th><td>" + HtmlEscape(Value) + "</td></tr>";
}

// "dddd d mmmm yyyy, hh:nn" in the interface language.
std::string LongDate(TDateTime D) {
  const TDateParts P = DecodeDateTime(D);
  const QDateTime T(QDate(P.Year, P.Month, P.Day), QTime(P.Hour, P.Minute, P.Second));
  return QLocale(Q(LangCode())).toString(T, QStringLiteral("dddd d MMMM yyyy, HH:mm")).toStdString();
}

// DocumentPage finds "font:13px", "font-size:19px" and "font:14px" by their literal text, so a
// size changed here must change there too. The !important marks let these rules win over ordinary
// rules in the mail's own styles.
const char* const PrintStyle =
    "@page{margin:14mm}"
    "html,body{background:#fff !important}"
    "#tovanprint-head{font:13px Segoe UI,Arial,sans-serif;color:#111;border-bottom:2px solid #18b4c9;padding:0 0 10px;"
    "margin:0 0 16px}"
    "#tovanprint-head .subj{font-size:19px;font-weight:700;margin:0 0 8px}"
    "#tovanprint-head table{border-collapse:collapse}"
    "#tovanprint-head th{text-align:left;color:#666;font-weight:600;padding:2px 14px 2px 0;vertical-align:top;"
    "white-space:nowrap}"
    "#tovanprint-head td{padding:2px 0}"
    "#tovanprint-bar{font:13px Segoe UI,Arial,sans-serif;background:#e8f8fb;color:#0b7586;padding:8px 12px;"
    "margin:0 0 14px;border-radius:6px}"
    ".tovanplain{font:14px Segoe UI,Arial,sans-serif;color:#111;white-space:normal}"
    "img{max-width:100%}"
    "@media print{#tovanprint-bar{display:none}}"
    // Word's named pages ("div.WordSection1{page:WordSection1}") would start the body on a page of its own.
    "*{page:auto !important}";

// The attachment an inline-part request names ("tovan-part-N" or the content id itself).
const TAttachment* PartOf(const TMsgFull& M, const QString& Id) {
  // Chopping the last character of token 0 leaves the bare prefix, so an Id of that prefix plus
  // "3" gives Attachments[3]. A suffix that isn't a number or is out of range falls through to the
  // content id search.
  const QString Prefix = Q(CidToken(0)).chopped(1);
  if (Id.startsWith(Prefix)) {
    bool Ok = false;
    const uint I = Id.mid(Prefix.size()).toUInt(&Ok);
    if (Ok && I < M.Attachments.size()) return &M.Attachments[I];
  }
  for (const auto& A : M.Attachments)
    if (!A.ContentID.empty() && Q(A.ContentID).compare(Id, Qt::CaseInsensitive) == 0) return &A;
  return nullptr;
}

// Runs the event loop until Done holds or the time is up.
bool WaitFor(const std::function<bool()>& Done, int TimeoutMs) {
  // Polls Done every 10 ms in a nested loop, so the rest of the interface keeps handling events
  // during the wait and callers must be ready for re-entry.
  QEventLoop Loop;
  QTimer Tick;
  Tick.setInterval(10);
  QObject::connect(&Tick, &QTimer::timeout, &Loop, [&] {
    if (Done()) Loop.quit();
  });
  QTimer::singleShot(TimeoutMs, &Loop, &QEventLoop::quit);
  Tick.start();
  // Done is tested first because a quit before exec has no effect. The test is repeated on return,
  // so work that ended right at the time limit still counts.
  if (!Done()) Loop.exec();
  return Done();
}

// A browser that is never shown, holding one print page.
class TPrintBrowser {
public:
  // The callbacks are in place before the browser exists and before Show starts the load, so no
  // part request or load event can be missed. FMsg is a copy: part requests are answered from it,
  // whatever happens to the caller's message.
  bool Load(const TMsgFull& M, const std::string& Html, bool AllowRemote, std::string& Error) {
    FMsg = M;
    FPage.FindPart = [this](const QString& Id, TWVPart& Part) {
      const TAttachment* A = PartOf(FMsg, Id);
      if (!A) return false;
      Part.MimeType = QByteArray::fromStdString(A->MimeType.empty() ? GuessMime(A->FileName) : A->MimeType);
      Part.Data = QByteArray::fromStdString(A->Data);
      return true;
    };
    FHost.resize(800, 1000);
    FBrowser.SetQuietConsole(true);
    bool Loaded = false, Ok = false;
    FBrowser.OnLoadFinished = [&](bool R) {
      Loaded = true;
      Ok = R;
    };
    if (!FBrowser.CreateBrowser(&FHost)) {
      Error = TR("De webweergave is niet beschikbaar.");
      return false;
    }
    FPage.Show(QByteArray::fromStdString(Html), AllowRemote);
    // A time-out and a load the engine itself reports as failed end in the same error.
    if (!WaitFor([&] { return Loaded; }, PrintTimeoutMs) || !Ok) {
      Error = TR("De afdrukpagina kon niet geladen worden.");
      return false;
    }
    // The handler writes to Loaded and Ok of this call, while the browser lives on for the print,
    // so it's detached before returning.
    FBrowser.OnLoadFinished = nullptr;
    return true;
  }

  bool ToPdf(const QString& File, const QPageLayout& Layout, std::string& Error) {
    const bool Ok = WaitForPrint([&](std::function<void(bool)> Done) { FBrowser.PrintToPdf(File, Layout, Done); });
    if (!Ok) Error = TR("Het PDF-bestand kon niet geschreven worden: ") + File.toStdString();
    return Ok;
  }

  bool ToPrinter(QPrinter& Printer, std::string& Error) {
    const bool Ok = WaitForPrint([&](std::function<void(bool)> Done) { FBrowser.Print(&Printer, Done); });
    if (!Ok) Error = TR("De printer heeft de pagina niet aangenomen.");
    return Ok;
  }

private:
  // Start's print, waited for; false when it failed or did not end in time. A late end finds
  // nothing to set.
  static bool WaitForPrint(const std::function<void(std::function<void(bool)>)>& Start) {
    // The callback holds its own share of the result, so a print that ends after the time-out
    // still writes to live memory.
    auto Result = std::make_shared<std::optional<bool>>();
    Start([Result](bool Ok) { *Result = Ok; });
    WaitFor([&] { return Result->has_value(); }, PrintTimeoutMs);
    return Result->value_or(false);
  }

  // FBrowser stands before FPage, which takes its address, and after FHost, its parent.
  // Destruction runs the other way: page, browser, host, message.
  TMsgFull FMsg;
  QWidget FHost;  // the browser's parent; never shown
  TWVBrowser FBrowser;
  TWVMailPage FPage{&FBrowser};
};

// The page as a text document reads it: no print bar (the document knows no "@media print"), and
// the header's sizes in points, as pixels would be the printer's own dots.
std::string DocumentPage(std::string H) {
  // The bar holds escaped text, so the first "</div>" after it is its own; 6 is the length of that
  // tag. Without a bar the page stays whole.
  const std::string Bar = "<div id=\"tovanprint-bar\">";
  if (const size_t At = H.find(Bar); At != std::string::npos)
    if (const size_t End = H.find("</div>", At); End != std::string::npos) H.erase(At, End + 6 - At);
  // At 0.75 point per pixel, 13 px is about 10 pt, 19 px about 14 pt and 14 px exactly 10.5 pt.
  // The replacements hold no searched text, so the inner loop ends. Matching text in the mail
  // itself changes as well.
  for (const auto& [Px, Pt] : {std::pair{"font:13px", "font-size:10pt"}, std::pair{"font-size:19px", "font-size:14pt"},
                               std::pair{"font:14px", "font-size:10.5pt"}})
    for (size_t At = H.find(Px); At != std::string::npos; At = H.find(Px, At)) H.replace(At, std::strlen(Px), Pt);
  return H;
}

// Without the web engine: the page as a text document, its inline images as resources.
bool PrintAsDocument(const TMsgFull& M, const std::string& Html, QPrinter& Printer, std::string& Error) {
  // M must be the message Html was built from: each image is registered under the CidToken of its
  // position in Attachments, the name the page refers to. Data that doesn't decode as an image is
  // skipped.
  QTextDocument Doc;
  Doc.setDefaultFont(UiFont(std::string(), 10));
  for (size_t I = 0; I < M.Attachments.size(); ++I) {
    const TAttachment& A = M.Attachments[I];
    if (A.ContentID.empty()) continue;
    QImage Img;
    if (Img.loadFromData(QByteArray::fromStdString(A.Data)))
      Doc.addResource(QTextDocument::ImageResource, QUrl(Q("cid:" + CidToken(I))), Img);
  }
  Doc.setHtml(Q(DocumentPage(Html)));
  Doc.print(&Printer);
  // print returns nothing, so the printer's state afterwards is what tells a failure.
  if (Printer.printerState() == QPrinter::Error) {
    Error = TR("De printer heeft de pagina niet aangenomen.");
    return false;
  }
  return true;
}

}  // namespace

std::string PrintAttachmentNames(const TMsgFull& M, bool ShownAsHtml) {
  std::string L;
  for (const auto& A : M.Attachments) {
    if (ShownAsHtml && IsInlineShown(A, M.BodyHtml)) continue;
    if (!L.empty()) L += ", ";
    L += A.FileName;
  }
  return L;
}

std::string BuildPrintPage(const TMsgFull& M0, const TPrintOptions& O) {
  // AdoptHtmlText works on a copy, so the caller's message stays as it is.
  TMsgFull M = M0;
  AdoptHtmlText(M);
  const TViewOptions V = ViewOptionsFromSettings();
  const bool Plain = ShowsAsPlain(M, V.PreferHtml);
  const bool AllowRemote = O.AllowImages || !V.BlockRemoteImages;
  std::string B;
  if (Plain) {
    bool Cut = false;
    B = "<div class=\"tovanplain\">" + TextToHtml(CutBody(M.BodyText, MaxPlainBytes, false, Cut)) + "</div>";
  } else {
    bool Cut = false;
    // Runs from the inside out: cut to size, strip active content, flatten deep nesting, then
    // rename inline images by attachment position. Remote images are blanked last.
    B = RewriteCids(FlattenDeepHtml(StripActiveHtml(CutBody(M.BodyHtml, MaxWebHtmlBytes, true, Cut))), M.Attachments);
    if (!AllowRemote) B = BlankRemoteImages(B);
  }
  const TMsgSummary& S = M.Summary;
  // With an empty name the outer Trim removes the leading space and leaves "<address>". The Van
  // row uses the bare name when there is no address, which avoids an empty "<>".
  const std::string From = Trim(Trim(S.FromName) + " <" + S.FromAddr + ">");
  const std::string HB =
      "<div id=\"tovanprint-bar\">" +
      HtmlEscape(TR("Afdrukvoorbeeld – het afdrukvenster opent. Na het afdrukken of annuleren keert Tovan Mail terug "
                    "naar de mail.")) +
      "</div><div id=\"tovanprint-head\"><div class=\"subj\">" + HtmlEscape(S.Subject) + "</div><table>" +
      Row(TR("Van"), S.FromAddr.empty() ? Trim(S.FromName) : From) + Row(TR("Aan"), S.ToList) +
      Row(TR("Cc"), M.CcList) + Row(TR("Datum"), S.Date > 0 ? LongDate(S.Date) : "") +
      Row(TR("Bijlagen"), PrintAttachmentNames(M, !Plain)) + "</table></div>";
  const std::string HD = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><title>" +
                         HtmlEscape(S.Subject) + "</title><style>" + PrintStyle + "</style>";
  std::string P;
  // A plain mail gets a page built from scratch, so just the policy is added to its head. An HTML
  // mail keeps its own page, and style, title and policy go into that one's head.
  if (Plain) {
    P = "<!DOCTYPE html><html><head>" + HD + "</head><body>" + HB + B + "</body></html>";
    P = InsertHeadBlock(P, "", ContentPolicy(AllowRemote));
  } else {
    P = InsertHeadBlock(B, HD, ContentPolicy(AllowRemote));
    const std::string WithHead = InsertAfterTag(P, "(?i)<body(\\s[^>]*)?>", HB);
    // An unchanged page means no body tag was matched; the header block is then put at the end
    // rather than lost.
    P = WithHead != P ? WithHead : P + HB;
  }
  return P;
}

bool PrintMessageTo(const TMsgFull& M, const TPrintOptions& O, QPrinter& Printer, std::string& Error) {
  const std::string Page = BuildPrintPage(M, O);
  if (!O.UseWebEngine || !WebViewAvailable()) return PrintAsDocument(M, Page, Printer, Error);
  TPrintBrowser B;
  // The same rule as in BuildPrintPage, and it must stay the same: there it sets the page's
  // content policy, here the browser's own filter.
  const bool AllowRemote = O.AllowImages || !ViewOptionsFromSettings().BlockRemoteImages;
  if (!B.Load(M, Page, AllowRemote, Error)) return false;
  // For PDF the engine writes the file itself; Printer merely carries the file name and the page
  // layout.
  if (Printer.outputFormat() == QPrinter::PdfFormat)
    return B.ToPdf(Printer.outputFileName(), Printer.pageLayout(), Error);
  return B.ToPrinter(Printer, Error);
}

bool PrintMessageToPdf(const TMsgFull& M, const TPrintOptions& O, const std::string& File, std::string& Error) {
  QPrinter Printer(QPrinter::HighResolution);
  Printer.setOutputFormat(QPrinter::PdfFormat);
  Printer.setOutputFileName(Q(File));
  // The paper follows the system's locale, not the interface language: Letter with US measures,
  // else A4. The 14 mm margins below match the @page rule in PrintStyle.
  Printer.setPageSize(QPageSize(QLocale().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                           : QPageSize::A4));
  Printer.setPageMargins(QMarginsF(14, 14, 14, 14), QPageLayout::Millimeter);
  if (!PrintMessageTo(M, O, Printer, Error)) return false;
  // A print that reports success but leaves a missing or empty file counts as failed, since size
  // is 0 in both cases.
  if (QFileInfo(Q(File)).size() <= 0) {
    Error = TR("Het PDF-bestand kon niet geschreven worden: ") + File;
    return false;
  }
  return true;
}

void PrintMessage(TMailView* View) {
  // The print waits in an event loop; a second Ctrl+P meanwhile is not a second print.
  static bool Printing = false;
  if (!View || !View->HasMessage() || Printing) return;
  Printing = true;
  // Clears the flag on each way out, a cancelled dialog included. Declared first, it is destroyed
  // last, when the dialog and printer are gone and a warning has been closed.
  struct TDone {
    ~TDone() { Printing = false; }
  } Done;
  QPrinter Printer(QPrinter::HighResolution);
  QPrintDialog Dialog(&Printer, View->window());
  Dialog.setWindowTitle(Q(TR("Afdrukken")));
  if (Dialog.exec() != QDialog::Accepted) return;  // cancelled: the message stays as it was
  TPrintOptions O;
  O.AllowImages = View->ImagesAllowed();
  O.UseWebEngine = !View->UsesLightRenderer();
  std::string Error;
  if (!PrintMessageTo(View->Msg(), O, Printer, Error))
    QMessageBox::warning(View->window(), Q(TR("Afdrukken")), Q(TR("Het afdrukken is mislukt.") + "\n" + Error));
}
