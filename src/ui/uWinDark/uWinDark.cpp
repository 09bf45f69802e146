// uWinDark.cpp — the dark frame hint on X11 and dark scroll bars through the palette.
#include "uWinDark.h"

#include <dlfcn.h>

#include <QAbstractScrollArea>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>
#include <cstring>

#include "uSettings.h"
#include "uTheme.h"

namespace {

// The few xcb calls the hint needs, looked up at run time: the xcb platform plugin has loaded the
// library already, and other platforms never get here.
struct TXcbApi {
  using InternAtom = uint32_t (*)(void*, uint8_t, uint16_t, const char*);  // returns a cookie
  using InternAtomReply = void* (*)(void*, uint32_t, void**);
  using ChangeProperty = uint32_t (*)(void*, uint8_t, uint32_t, uint32_t, uint32_t, uint8_t, uint32_t, const void*);
  using Flush = int (*)(void*);
  InternAtom FIntern = nullptr;
  InternAtomReply FReply = nullptr;
  ChangeProperty FChange = nullptr;
  Flush FFlush = nullptr;
  bool Ok = false;
};

const TXcbApi& XcbApi() {
  static TXcbApi Api = [] {
    TXcbApi A;
    void* H = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!H) H = dlopen("libxcb.so.1", RTLD_LAZY);
    if (!H) return A;
    A.FIntern = reinterpret_cast<TXcbApi::InternAtom>(dlsym(H, "xcb_intern_atom"));
    A.FReply = reinterpret_cast<TXcbApi::InternAtomReply>(dlsym(H, "xcb_intern_atom_reply"));
    A.FChange = reinterpret_cast<TXcbApi::ChangeProperty>(dlsym(H, "xcb_change_property"));
    A.FFlush = reinterpret_cast<TXcbApi::Flush>(dlsym(H, "xcb_flush"));
    A.Ok = A.FIntern && A.FReply && A.FChange && A.FFlush;
    return A;
  }();
  return Api;
}

void* XcbConnection() {
  auto* X11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return X11 ? static_cast<void*>(X11->connection()) : nullptr;
}

uint32_t Atom(void* Conn, const char* Name) {
  const TXcbApi& A = XcbApi();
  const uint32_t Cookie = A.FIntern(Conn, 0, uint16_t(std::strlen(Name)), Name);
  void* Reply = A.FReply(Conn, Cookie, nullptr);
  if (!Reply) return 0;
  // xcb_intern_atom_reply_t: response_type, pad, sequence (2), length (4), atom (4)
  uint32_t AtomId = 0;
  std::memcpy(&AtomId, static_cast<const char*>(Reply) + 8, 4);
  std::free(Reply);
  return AtomId;
}

bool SetUtf8Property(uint32_t Window, const char* Name, const QByteArray& Value) {
  void* Conn = XcbConnection();
  const TXcbApi& A = XcbApi();
  if (!Conn || !A.Ok) return false;
  const uint32_t Prop = Atom(Conn, Name), Type = Atom(Conn, "UTF8_STRING");
  if (!Prop || !Type) return false;
  A.FChange(Conn, 0 /* replace */, Window, Prop, Type, 8, uint32_t(Value.size()), Value.constData());
  A.FFlush(Conn);
  return true;
}

void ApplyHint(QWidget* W, uint32_t CaptionRGB) {
  const uint32_t Win = uint32_t(W->winId());
  SetUtf8Property(Win, "_GTK_THEME_VARIANT", "dark");
  W->setProperty("tvCaptionRGB", CaptionRGB);
}

// Sets the hint once the window exists: a frame asked for before the first show still turns dark.
class TPendingHint : public QObject {
public:
  TPendingHint(QWidget* W, uint32_t RGB) : QObject(W), FWindow(W), FRGB(RGB) { W->installEventFilter(this); }
  bool eventFilter(QObject* O, QEvent* E) override {
    if (O == FWindow && (E->type() == QEvent::WinIdChange || E->type() == QEvent::Show) &&
        FWindow->testAttribute(Qt::WA_WState_Created)) {
      ApplyHint(FWindow, FRGB);
      FWindow->setProperty("tvPendingHint", false);
      FWindow->removeEventFilter(this);
      deleteLater();
    }
    return false;
  }

private:
  QPointer<QWidget> FWindow;
  uint32_t FRGB;
};

}  // namespace

void WinDarkTitleBar(QWidget* W, uint32_t CaptionRGB) {
  if (!W || !W->isWindow()) return;
  if (QGuiApplication::platformName() != QLatin1String("xcb") || !XcbApi().Ok) return;
  if (W->testAttribute(Qt::WA_WState_Created))
    ApplyHint(W, CaptionRGB);
  else if (!W->property("tvPendingHint").toBool()) {
    W->setProperty("tvPendingHint", true);
    new TPendingHint(W, CaptionRGB);
  }
}

void WinDarkScrollBars(QWidget* W) {
  if (!W) return;
  QList<QScrollBar*> Bars = W->findChildren<QScrollBar*>();
  if (auto* SB = qobject_cast<QScrollBar*>(W)) Bars << SB;
  const TThemeColors C = Settings ? Settings->Colors : ThemePreset("Nachtblauw");
  for (QScrollBar* B : Bars) {
    QPalette P = B->palette();
    P.setColor(QPalette::Window, ToQColor(C.Background));
    P.setColor(QPalette::Base, ToQColor(C.Background));
    P.setColor(QPalette::Button, ToQColor(C.Hover));
    P.setColor(QPalette::Light, ToQColor(Lighter(C.Hover, 10)));
    P.setColor(QPalette::Midlight, ToQColor(C.Hover));
    P.setColor(QPalette::Mid, ToQColor(C.Border));
    P.setColor(QPalette::Dark, ToQColor(C.Border));
    P.setColor(QPalette::Shadow, ToQColor(Lighter(C.Background, -30)));
    P.setColor(QPalette::ButtonText, ToQColor(C.SubText));
    P.setColor(QPalette::WindowText, ToQColor(C.SubText));
    B->setPalette(P);
  }
}
