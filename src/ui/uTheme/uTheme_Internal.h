// uTheme_Internal.h — what the kit's sources share and no window needs.
#pragma once
#include <QFontMetrics>
#include <QPainter>

#include "uSettings.h"
#include "uTheme.h"

// The settings the kit paints with: the process's Settings, or the defaults before it exists.
const TAppSettings& KitSettings();
inline const TThemeColors& KitColors() { return KitSettings().Colors; }

// Pen and brush of one colour (clNone: none).
void UsePen(QPainter& CV, TColor C, qreal Width = 1.0);
void UseBrush(QPainter& CV, TColor C);

// A focus ring inside R, in Accent2 (keyboard focus).
void DrawFocusRing(QPainter& CV, const QRect& R, int Radius);

// VCL-style text placement: S with its top-left corner at (X, Y).
void TextOut(QPainter& CV, int X, int Y, const QString& S);

// The kit's accessibility interfaces (roles, names, press actions) are installed on first use.
void InstallKitAccessibility();
