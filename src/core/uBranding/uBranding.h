// uBranding.h — the "sent with" footer added to outgoing mail, in the interface language.
#pragma once
#include <string>

constexpr const char* BRAND_CID = "tovanmailbrand@tovanmail";
constexpr const char* BRAND_FILE = "tovanmail.png";
constexpr int BRAND_WIDTH = 300;
constexpr int BRAND_HEIGHT = 48;
extern const char* const BRAND_LINK;  // the maker's web page, set at build time

extern const char* const BRAND_ALT[4];   // the footer image's alternative text per language
extern const char* const BRAND_LINE[4];  // the plain-text footer line per language

// The current language index, or 0 (Dutch) when it is outside the four languages.
int LangSlot();

std::string BrandText();   // "--", the line and the link, CR LF separated
std::string BrandHTML();   // one line: the linked footer image referring to BRAND_CID
std::string BrandImage();  // the PNG bytes of the current language's footer image
std::string BrandImageOf(int Slot);
