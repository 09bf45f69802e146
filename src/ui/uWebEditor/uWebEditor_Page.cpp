// uWebEditor_Page.cpp — the editing page itself, the string literals and data addresses the host
// writes into it, and what a dropped file becomes.
#include <QFile>
#include <QFileInfo>

#include "platform/webview/EditorPage.h"
#include "uMime.h"
#include "uSettings.h"
#include "uWebEditor.h"

extern const unsigned char EditorJs0[];
extern const size_t EditorJs0_size;

std::string JsStr(const std::string& S) {
  const QString U = QString::fromStdString(S);
  std::string R;
  R.reserve(U.size() + U.size() / 8 + 2);
  R += '"';
  static const char Hex[] = "0123456789abcdef";
  for (const QChar Q : U) {
    const char16_t C = Q.unicode();
    switch (C) {
      case '\b': R += "\\b"; continue;
      case '\t': R += "\\t"; continue;
      case '\n': R += "\\n"; continue;
      case '\f': R += "\\f"; continue;
      case '\r': R += "\\r"; continue;
      case '"': R += "\\\""; continue;
      case '/': R += "\\/"; continue;
      case '\\': R += "\\\\"; continue;
      default: break;
    }
    if (C >= 32 && C <= 126) {
      R += char(C);
    } else {
      R += "\\u";
      R += Hex[(C >> 12) & 15];
      R += Hex[(C >> 8) & 15];
      R += Hex[(C >> 4) & 15];
      R += Hex[C & 15];
    }
  }
  R += '"';
  return R;
}

std::string BytesToDataUri(const QByteArray& Data, const std::string& MimeType) {
  return "data:" + MimeType + ";base64," + Data.toBase64().toStdString();
}

std::string FileToDataUri(const std::string& FileName) {
  QFile F(QString::fromStdString(FileName));
  if (!F.open(QIODevice::ReadOnly)) return {};
  return BytesToDataUri(F.readAll(), GuessMime(FileName));
}

TDropKind ClassifyDrop(const QUrl& Url) {
  if (!Url.isLocalFile()) return dkIgnored;
  const QFileInfo Fi(Url.toLocalFile());
  if (!Fi.isFile() || !Fi.isReadable()) return dkIgnored;
  static const QStringList Images = {"png", "jpg", "jpeg", "gif", "bmp", "webp"};
  return Images.contains(Fi.suffix().toLower()) ? dkInlineImage : dkAttachment;
}

namespace {

std::string Hex(TColor C) { return ColorToHex(C); }

// Only the page's own script runs; styles inline; pictures from data and (when the page allows
// them) the web; nothing else loads, no frame, no form goes anywhere.
std::string Csp(const std::string& Nonce) {
  return "default-src 'none'; script-src 'nonce-" + Nonce +
         "'; style-src 'unsafe-inline'; img-src data: blob: http: https:; font-src data:; media-src 'none'; "
         "object-src 'none'; frame-src 'none'; child-src 'none'; form-action 'none'; base-uri 'none'";
}

}  // namespace

std::string TWebEditor::BuildPage() const {
  const TAppSettings Defaults;
  const TAppSettings& S = Settings ? *Settings : Defaults;
  const std::string BG = Hex(S.ComposeBack), FG = Hex(S.ComposeText), LK = Hex(S.Colors.Accent2),
                    SEL = Hex(S.Colors.Selection);
  const TColor B = S.ComposeBack;
  const bool Dark = int(B & 0xFF) + int((B >> 8) & 0xFF) + int((B >> 16) & 0xFF) < 384;
  std::string Font = S.ComposeFont;
  for (char& C : Font)
    if (C == '"' || C == '<' || C == '>' || C == '\\' || C == ';' || C == '{' || C == '}') C = ' ';
  const std::string Nonce = RandomHex128().toStdString();
  std::string P;
  P.reserve(FInitialHtml.size() + FInitialHtml.size() / 4 + 64000);
  P += "<!DOCTYPE html><html><head><meta charset=\"utf-8\">";
  P += "<meta http-equiv=\"Content-Security-Policy\" content=\"" + Csp(Nonce) + "\">";
  P += "<style>html,body{margin:0;padding:0;background:" + BG + ";color:" + FG + ";height:100%}";
  P += "body{font-family:\"" + Font + "\",Arial,sans-serif;font-size:" + std::to_string(S.ComposeFontSize) + "pt}";
  P += "#ed{min-height:calc(100% - 28px);padding:14px 20px;outline:none;caret-color:" + FG + ";word-wrap:break-word}";
  P += "#ed img{max-width:100%;height:auto}";
  P += "#ed a{color:" + LK + "}";
  P += "::selection{background:" + SEL + "}";
  P += "blockquote{margin:0 0 0 8px;border-left:3px solid #ff9100;padding-left:12px}";
  // Parts of a long quote out of sight are not laid out or painted again while the user types.
  P += ".tovanq>*,.tovanq blockquote>*{content-visibility:auto;contain-intrinsic-size:auto 1.4em}";
  P += "#ed.tovanall .tovanq>*,#ed.tovanall .tovanq blockquote>*{content-visibility:visible}";  // read whole
  if (Dark) {
    P += ":root{color-scheme:dark}";
    P += ".tovanq,.tovanq *{color:" + FG + " !important;background-color:transparent !important}";
  }
  P += "</style></head><body><div id=\"ed\" contenteditable=\"true\" spellcheck=\"true\"></div>";
  P += "<script nonce=\"" + Nonce + "\">\n";
  P += LinkifyJS();
  P += "\n";
  P.append(reinterpret_cast<const char*>(EditorJs0), EditorJs0_size);
  // The first content goes in as a string the page cleans, never as markup of the page. Inside a
  // script element "<!--" and "<script" change where the element ends: no "<" stays literal.
  P += "\ntovanStart(";
  for (const char C : JsStr(FInitialHtml)) {
    if (C == '<') P += "\\u003c";
    else P += C;
  }
  P += ");\n</script></body></html>";
  return P;
}
