// The footer of sent mail: texts, HTML and images in each language.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include "uBranding.h"
#include "uLang.h"
#include "LangGuard.h"

namespace {

}  // namespace

TEST(Branding, TextAndHtmlInEachLanguage) {
  const std::string Link = BRAND_LINK;
  ASSERT_EQ(Link.rfind("https://", 0), 0u);
  struct {
    int Lang;
    const char* Line;
    const char* Alt;
  } Cases[] = {
      {0, "Verzonden met Tovan Mail – professionele e-mail", "Verzonden met Tovan Mail"},
      {1, "Envoyé avec Tovan Mail – e-mail professionnel", "Envoyé avec Tovan Mail"},
      {2, "Sent with Tovan Mail – professional email", "Sent with Tovan Mail"},
      {3, "Gesendet mit Tovan Mail – professionelle E-Mail", "Gesendet mit Tovan Mail"},
      {7, "Verzonden met Tovan Mail – professionele e-mail", "Verzonden met Tovan Mail"},  // outside: Dutch
      {-1, "Verzonden met Tovan Mail – professionele e-mail", "Verzonden met Tovan Mail"},
  };
  for (const auto& C : Cases) {
    TLangGuard G(C.Lang);
    EXPECT_EQ(BrandText(), std::string("--\r\n") + C.Line + "\r\n" + Link) << C.Lang;
    EXPECT_EQ(BrandHTML(), "<div style=\"margin-top:28px;clear:both\"><a href=\"" + Link +
                               "\" style=\"text-decoration:none\"><img src=\"cid:tovanmailbrand@tovanmail\" "
                               "width=\"300\" height=\"48\" alt=\"" +
                               C.Alt +
                               "\" style=\"display:block;border:0;outline:none;width:300px;height:48px\"></a></div>")
        << C.Lang;
  }
  EXPECT_STREQ(BRAND_CID, "tovanmailbrand@tovanmail");
  EXPECT_STREQ(BRAND_FILE, "tovanmail.png");
}

TEST(Branding, EveryFooterImageIsA300By48Png) {
  int Argc = 1;
  char Name[] = "test";
  char* Argv[] = {Name, nullptr};
  QGuiApplication App(Argc, Argv);
  std::string Seen[4];
  for (int Slot = 0; Slot < 4; ++Slot) {
    const std::string Png = BrandImageOf(Slot);
    ASSERT_GT(Png.size(), 100u) << Slot;
    QImage Img;
    ASSERT_TRUE(Img.loadFromData((const uchar*)Png.data(), (int)Png.size(), "PNG")) << Slot;
    EXPECT_EQ(Img.width(), 300);
    EXPECT_EQ(Img.height(), 48);
    Seen[Slot] = Png;
    for (int Other = 0; Other < Slot; ++Other) EXPECT_NE(Seen[Other], Png) << "one image per language";
  }
  TLangGuard G(3);
  EXPECT_EQ(BrandImage(), Seen[3]);
}
