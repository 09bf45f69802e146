// Qt's own standard buttons show the language table's captions once start-up installed them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>

#include "uLang.h"
#include "uLang_Qt.h"
#include "LangGuard.h"

namespace {

// Checks Qt's captions in four languages by asking real buttons and the translator for their
// texts. Each test installs the translator with UseLclTranslator first; then, for each language, a
// TLangGuard selects it and TranslateLcl must follow before a box is built or a text is looked up.
// The Caption overloads read the text of a standard button from either kind of box.
QString Caption(QMessageBox& Box, QMessageBox::StandardButton B) { return Box.button(B)->text(); }
QString Caption(QDialogButtonBox& Box, QDialogButtonBox::StandardButton B) { return Box.button(B)->text(); }

}  // namespace

TEST(LclTranslator, StandardButtonsFollowTheInterfaceLanguage) {
  UseLclTranslator();
  struct {
    int32_t Lang;
    const char *Yes, *No, *Cancel, *Ok, *Close, *Retry;
  } Cases[] = {
      {LANG_NL, "&Ja", "&Nee", "Annuleren", "&OK", "&Sluiten", "&Opnieuw"},
      {LANG_FR, "&Oui", "&Non", "Annuler", "&OK", "&Fermer", "&Réessayer"},
      {LANG_EN, "&Yes", "&No", "Cancel", "&OK", "&Close", "&Retry"},
      {LANG_DE, "&Ja", "&Nein", "Abbrechen", "&OK", "&Schließen", "&Wiederholen"},
  };
  for (const auto& C : Cases) {
    const TLangGuard L(C.Lang);
    TranslateLcl();
    // Built anew in each round, after TranslateLcl, so its buttons are made with the captions of
    // the current language.
    QMessageBox Box;
    Box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::Retry);
    EXPECT_EQ(Caption(Box, QMessageBox::Yes), QString::fromUtf8(C.Yes)) << LangCodes[C.Lang];
    EXPECT_EQ(Caption(Box, QMessageBox::No), QString::fromUtf8(C.No)) << LangCodes[C.Lang];
    EXPECT_EQ(Caption(Box, QMessageBox::Cancel), QString::fromUtf8(C.Cancel)) << LangCodes[C.Lang];
    EXPECT_EQ(Caption(Box, QMessageBox::Retry), QString::fromUtf8(C.Retry)) << LangCodes[C.Lang];
    QDialogButtonBox Buttons(QDialogButtonBox::Ok | QDialogButtonBox::Close);
    EXPECT_EQ(Caption(Buttons, QDialogButtonBox::Ok), QString::fromUtf8(C.Ok)) << LangCodes[C.Lang];
    EXPECT_EQ(Caption(Buttons, QDialogButtonBox::Close), QString::fromUtf8(C.Close)) << LangCodes[C.Lang];
    // LclCaption must give the same text as LclText, as a QString; this key is not one of the
    // buttons above.
    EXPECT_EQ(LclCaption("rsmterror"), QString::fromStdString(LclText("rsmterror")));
  }
}

// The rest of Qt's texts (edit menus, file and print dialogs) come from Qt's own translations.
TEST(LclTranslator, OtherTextsOfQtComeFromQtsOwnTranslations) {
  UseLclTranslator();
  struct {
    int32_t Lang;
    // UTF-8 bytes, read with fromUtf8. In the Dutch entry C3 AB is ë, and the escape ends at the
    // r, which is no hex digit.
    const char* Copy;
  } Cases[] = {{LANG_DE, "&Kopieren"}, {LANG_FR, "Cop&ier"}, {LANG_NL, "&Kopi\xc3\xabren"}, {LANG_EN, "&Copy"}};
  for (const auto& C : Cases) {
    const TLangGuard L(C.Lang);
    TranslateLcl();
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Copy"), QString::fromUtf8(C.Copy)) << LangCodes[C.Lang];
  }
  const TLangGuard L(LANG_DE);
  TranslateLcl();
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QString("Suchen in:"));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QString("&Ja")) << "our captions win";
}
