// uWinDark.h — dark window frames and scroll bars where the desktop offers them.
#pragma once
#include <cstdint>

class QWidget;

// Asks the window manager for a dark frame on W's window (the GTK theme-variant hint on X11).
// CaptionRGB (red in the low byte) is the caption colour the frame should match; X11 has no
// standard way to pass it, so it is kept only as the window's property for themes that read it.
// No effect without a native window or on a platform without such a hint.
void WinDarkTitleBar(QWidget* W, uint32_t CaptionRGB);
// Gives the scroll bars of W (a scroll area, or any widget with scroll bars inside) the theme's dark
// colours through their palette.
void WinDarkScrollBars(QWidget* W);
