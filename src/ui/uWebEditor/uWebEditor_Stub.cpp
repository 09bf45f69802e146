// uWebEditor_Stub.cpp — the editor panel as a plain rich-text memo, until the page-hosted editor
// takes its place: the same calls, the HTML and text kept as the memo holds them.
#include <QFile>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "platform/sys/Base64.h"
#include "uMime.h"
#include "uWebEditor.h"

namespace {

QPlainTextEdit* MemoOf(const TWebEditor* W) { return W->findChild<QPlainTextEdit*>("FEditorMemo"); }

}  // namespace

TWebEditor::TWebEditor(QWidget* AOwner) : TPanel(AOwner) {
  auto* L = new QVBoxLayout(this);
  L->setContentsMargins(0, 0, 0, 0);
  auto* M = new QPlainTextEdit(this);
  M->setObjectName("FEditorMemo");
  M->setFrameShape(QFrame::NoFrame);
  L->addWidget(M);
  setFocusProxy(M);
  connect(M, &QPlainTextEdit::textChanged, this, [this, M] {
    FText = M->toPlainText().toStdString();
    FHtml = TextToHtml(FText);
    emit Changed();
  });
  FPageLoaded = true;
}

TWebEditor::~TWebEditor() = default;

bool TWebEditor::Available() { return false; }
bool TWebEditor::UsesMemo() const { return true; }

void TWebEditor::SetContent(const std::string& Html) {
  QPlainTextEdit* M = MemoOf(this);
  const QSignalBlocker B(M);
  FHtml = Html;
  FText = HtmlToText(Html);
  M->setPlainText(QString::fromStdString(FText));
}

void TWebEditor::InsertHtml(const std::string& Html) { InsertText(HtmlToText(Html)); }
void TWebEditor::InsertText(const std::string& Text) { MemoOf(this)->insertPlainText(QString::fromStdString(Text)); }
void TWebEditor::Exec(const std::string&, const std::string&) {}
void TWebEditor::FocusEditor() { MemoOf(this)->setFocus(); }
void TWebEditor::Flush() {}

bool TWebEditor::GetTextNodes(std::vector<std::string>& List, bool& Sel) {
  List.clear();
  Sel = false;
  if (!FText.empty()) List.push_back(FText);
  return true;
}

void TWebEditor::SetTextNodes(const std::vector<std::string>& List) {
  if (!List.empty()) MemoOf(this)->setPlainText(QString::fromStdString(List[0]));
}

std::string JsStr(const std::string& S) {
  std::string R = "\"";
  for (const QChar Ch : QString::fromStdString(S)) {
    const char16_t C = Ch.unicode();
    switch (C) {
      case '\b': R += "\\b"; break;
      case '\t': R += "\\t"; break;
      case '\n': R += "\\n"; break;
      case '\f': R += "\\f"; break;
      case '\r': R += "\\r"; break;
      case '"': R += "\\\""; break;
      case '/': R += "\\/"; break;
      case '\\': R += "\\\\"; break;
      default:
        if (C >= 32 && C <= 126) {
          R += char(C);
        } else {
          char Buf[8];
          std::snprintf(Buf, sizeof Buf, "\\u%04x", unsigned(C));
          R += Buf;
        }
    }
  }
  return R + "\"";
}

std::string BytesToDataUri(const QByteArray& Data, const std::string& MimeType) {
  return "data:" + MimeType + ";base64," + Base64Encode(Data.toStdString());
}

std::string FileToDataUri(const std::string& FileName) {
  QFile F(QString::fromStdString(FileName));
  if (!F.open(QIODevice::ReadOnly)) return BytesToDataUri(QByteArray(), GuessMime(FileName));
  return BytesToDataUri(F.readAll(), GuessMime(FileName));
}
