// The reading pane's header: sender, recipients and date as selectable text. With TOVAN_SHOTS_DIR set,
// the header is also saved as pictures (two languages, two themes, 10 and 14 pt, a narrow pane).
#include <gtest/gtest.h>

#include <QTest>

#include "MailViewSupport.h"
#include "UiTestSupport.h"
#include "platform/webview/WebView.h"
#include "uLang.h"
#include "uMailView.h"
#include "uMailView_Header.h"
#include "uSettings.h"
#include "uTheme.h"

namespace {

// Viewers made while one lives use the light renderer: the header tests need no web engine.
struct TNoWebView {
  TWVLoader Off;
  TWVLoader* Saved = GlobalWebView2Loader;
  TNoWebView() {
    qputenv(NoWebViewEnv, "1");
    Off.StartWebView2();
    qunsetenv(NoWebViewEnv);
    GlobalWebView2Loader = &Off;
  }
  ~TNoWebView() { GlobalWebView2Loader = Saved; }
};

TMsgFull ShotMessage() {
  TMsgFull M = HtmlMessage("<p>Beste Piet,</p><p>hierbij de offerte zoals besproken.</p>",
                           "Offerte voor de tuin en het terras");
  M.Summary.ToList = "Piet Jansen <piet@example.org>";
  M.CcList = "Jan Bakker <jan@bakker.nl>";
  M.Summary.Date = NowDateTime() - 0.2;
  M.Summary.LabelIdx = 2;
  M.Summary.IsFlagged = true;
  M.Summary.Priority = 1;
  return M;
}

TMsgFull ManyRecipients() {
  TMsgFull M = ShotMessage();
  M.Summary.Subject = "Vergadering donderdag 10:00 – agenda, notulen van vorige week en de begroting voor volgend jaar";
  std::string To, Cc;
  for (int I = 1; I <= 14; ++I) {
    To += (I > 1 ? ", " : "") + std::string("Collega ") + std::to_string(I) + " <collega" + std::to_string(I) + "@example.org>";
    if (I <= 8) Cc += (I > 1 ? ", " : "") + std::string("team") + std::to_string(I) + "@example.org";
  }
  M.Summary.ToList = To;
  M.CcList = Cc;
  M.Summary.LabelIdx = 0;
  M.Summary.Priority = 0;
  return M;
}

TEST(MailHeaderShots, TwoLanguagesTwoThemesTwoSizesAndANarrowPane) {
  const char* Dir = getenv("TOVAN_SHOTS_DIR");
  if (!Dir) GTEST_SKIP() << "set TOVAN_SHOTS_DIR to save the pictures";
  TNoWebView NoWeb;
  TUiStore Store;
  const int32_t OldLang = CurLangIdx;
  struct {
    const char* Name;
    TMsgFull Msg;
    int Width;
  } Cases[] = {{"normal", ShotMessage(), 900}, {"many", ManyRecipients(), 900}, {"narrow", ShotMessage(), 360}};
  for (int32_t L : {LANG_FR, LANG_DE})
    for (const char* Theme : {"Licht", "Nachtblauw"})
      for (int Pt : {10, 14}) {
        CurLangIdx = L;
        UseTheme(Theme);
        Settings->FontSize = Pt;
        for (const auto& C : Cases) {
          TViewerForm F;
          F.resize(C.Width, 560);
          F.show();
          ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
          ShowAndWait(*F.View, C.Msg);
          ProcessFor(100);
          const std::string File = std::string(Dir) + "/header-" + C.Name + "-" + LangCodes[L] + "-" +
                                   (std::string(Theme) == "Licht" ? "light" : "dark") + "-" + std::to_string(Pt) + ".png";
          EXPECT_TRUE(F.grab(QRect(0, 0, C.Width, 300)).save(QString::fromStdString(File))) << File;
        }
      }
  CurLangIdx = OldLang;
}

}  // namespace
