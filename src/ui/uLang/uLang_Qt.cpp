// uLang_Qt.cpp — a translator that answers Qt's requests for its standard texts from uLang.
#include "uLang_Qt.h"

#include <QCoreApplication>
#include <QString>
#include <QTranslator>

#include "uLang.h"

namespace {

// Qt asks for these texts in the contexts below; the mnemonic "&" and letter case differ per theme.
struct TQtText {
  const char* Plain;  // lower case, without "&"
  const char* Key;
};
constexpr TQtText QtTexts[] = {
    {"yes", "rsmbyes"},           {"no", "rsmbno"},       {"ok", "rsmbok"},         {"cancel", "rsmbcancel"},
    {"abort", "rsmbabort"},       {"retry", "rsmbretry"}, {"ignore", "rsmbignore"}, {"yes to all", "rsmbyestoall"},
    {"no to all", "rsmbnotoall"}, {"help", "rsmbhelp"},   {"close", "rsmbclose"},
};

bool IsButtonContext(const char* Context) {
  for (const char* C : {"QPlatformTheme", "QGnomeTheme", "QDialogButtonBox", "QMessageBox"})
    if (qstrcmp(Context, C) == 0) return true;
  return false;
}

class TLclTranslator : public QTranslator {
public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* Context, const char* SourceText, const char* Disambiguation, int N) const override {
    (void)Disambiguation;
    (void)N;
    if (!Context || !SourceText || !IsButtonContext(Context)) return {};
    const QString Plain = QString::fromUtf8(SourceText).remove('&').toLower();
    for (const auto& T : QtTexts)
      if (Plain == QLatin1String(T.Plain)) return QString::fromStdString(LclText(T.Key));
    return {};
  }
};

TLclTranslator* Installed = nullptr;

// Installing again sends the LanguageChange event, so open widgets fetch their texts anew.
void InstallLclTranslator() {
  QCoreApplication* App = QCoreApplication::instance();
  if (!App) return;
  if (!Installed) Installed = new TLclTranslator(App);
  QCoreApplication::removeTranslator(Installed);
  QCoreApplication::installTranslator(Installed);
}

}  // namespace

void UseLclTranslator() { SetLclInstaller(&InstallLclTranslator); }

QString LclCaption(const char* Key) { return QString::fromStdString(LclText(Key)); }
