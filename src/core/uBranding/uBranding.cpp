// uBranding.cpp — footer texts and the built-in footer images.
#include "uBranding.h"

#include <array>
#include <cstddef>
#include <mutex>

#include "uLang.h"

#ifndef TOVAN_BRAND_LINK
// Builds the mail footer as plain text or HTML and supplies its PNG. LangSlot picks the language
// for all three, so every four-entry array must keep the order nl, fr, en, de. The HTML names the
// picture only by its content id, so it shows only if the message also carries the BrandImage
// bytes under BRAND_CID.
#define TOVAN_BRAND_LINK "https://www.tovanmail.com"
#endif

// Built from assets/branding/footer-<lang>.png, in the order nl, fr, en, de.
extern const unsigned char BrandPng0[], BrandPng1[], BrandPng2[], BrandPng3[];
extern const size_t BrandPng0_size, BrandPng1_size, BrandPng2_size, BrandPng3_size;

const char* const BRAND_LINK = TOVAN_BRAND_LINK;

const char* const BRAND_ALT[4] = {"Verzonden met Tovan Mail", "Envoyé avec Tovan Mail", "Sent with Tovan Mail",
                                  "Gesendet mit Tovan Mail"};

const char* const BRAND_LINE[4] = {
    "Verzonden met Tovan Mail – professionele e-mail", "Envoyé avec Tovan Mail – e-mail professionnel",
    "Sent with Tovan Mail – professional email", "Gesendet mit Tovan Mail – professionelle E-Mail"};

int LangSlot() { return CurLangIdx >= 0 && CurLangIdx <= 3 ? CurLangIdx : 0; }

std::string BrandText() { return std::string("--\r\n") + BRAND_LINE[LangSlot()] + "\r\n" + BRAND_LINK; }

std::string BrandHTML() {
  const std::string W = std::to_string(BRAND_WIDTH), H = std::to_string(BRAND_HEIGHT);
  return std::string("<div style=\"margin-top:28px;clear:both\"><a href=\"") + BRAND_LINK +
         "\" style=\"text-decoration:none\"><img src=\"cid:" + BRAND_CID + "\" width=\"" + W + "\" height=\"" + H +
         "\" alt=\"" + BRAND_ALT[LangSlot()] + "\" style=\"display:block;border:0;outline:none;width:" + W +
         "px;height:" + H + "px\"></a></div>";
}

std::string BrandImageOf(int Slot) {
  static const std::array<std::pair<const unsigned char*, const size_t*>, 4> Png = {
      {{BrandPng0, &BrandPng0_size}, {BrandPng1, &BrandPng1_size}, {BrandPng2, &BrandPng2_size},
       {BrandPng3, &BrandPng3_size}}};
  static std::array<std::string, 4> FImage;
  static std::once_flag Once[4];
  // Must come before any indexing: slot 7, say, becomes 0 and yields the Dutch image.
  if (Slot < 0 || Slot > 3) Slot = 0;
  // Each slot is copied once, on first use; threads arriving meanwhile wait. Afterwards the string
  // is only read, so returning a copy of it needs no lock.
  std::call_once(Once[Slot], [&] { FImage[Slot].assign((const char*)Png[Slot].first, *Png[Slot].second); });
  return FImage[Slot];
}

std::string BrandImage() { return BrandImageOf(LangSlot()); }
