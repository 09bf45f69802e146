// uLang_Qt.cpp — a translator that answers Qt's requests for its standard texts from uLang.
#include "uLang_Qt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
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
QTranslator* QtOwnTexts = nullptr;  // Qt's own texts (file and print dialogs) in the interface language

void LoadQtTexts(QCoreApplication* App) {
  if (!QtOwnTexts) QtOwnTexts = new QTranslator(App);
  QCoreApplication::removeTranslator(QtOwnTexts);
  const QString Code = QString::fromStdString(LangCode());
  // English is Qt's own language; a missing file leaves Qt's English texts.
  if (Code != QLatin1String("en") &&
      QtOwnTexts->load(QStringLiteral("qtbase_") + Code, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(QtOwnTexts);
}

// Installing again sends the LanguageChange event, so open widgets fetch their texts anew. Ours goes
// in last, so it is asked first and its button captions win over Qt's.
void InstallLclTranslator() {
  QCoreApplication* App = QCoreApplication::instance();
  if (!App) return;
  LoadQtTexts(App);
  if (!Installed) Installed = new TLclTranslator(App);
  QCoreApplication::removeTranslator(Installed);
  QCoreApplication::installTranslator(Installed);
}

}  // namespace

void UseLclTranslator() { SetLclInstaller(&InstallLclTranslator); }

QString LclCaption(const char* Key) { return QString::fromStdString(LclText(Key)); }
