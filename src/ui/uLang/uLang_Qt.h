// uLang_Qt.h — Qt's own button captions and dialog titles in the interface language.
#pragma once

// Lets TranslateLcl install the translator that gives Qt's standard buttons (Yes, No, OK, Cancel,
// Close, …) the texts of the language table. Call once at start-up, before the language is chosen.
void UseLclTranslator();

// The program's dialog titles: "Warning", "Error", "Information", "Confirmation" in the current language.
class QString;
QString LclCaption(const char* Key);
