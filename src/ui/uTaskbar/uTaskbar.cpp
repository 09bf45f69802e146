// uTaskbar.cpp — the unread badge: a supersampled red disc with the count, on the launcher entry
// (through the session bus) and on the tray icon.
#include "uTaskbar.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QSystemTrayIcon>
#include <cmath>

#include "platform/desktop/LauncherEntry.h"
#include "uLang.h"
#include "uTheme.h"

namespace {

QPointer<QSystemTrayIcon> Tray;
QIcon TrayBase;

int SmallIconSize() {
  const int S = qApp ? QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize) : 16;
  return std::max(16, S);
}

// White text, centred on one line, in a bold sans as high as the count allows.
QImage TextLayer(const QString& Text, int Size) {
  QImage Img(Size, Size, QImage::Format_ARGB32);
  Img.fill(0);
  QPainter P(&Img);
  P.setRenderHint(QPainter::TextAntialiasing, true);
  QFont F = UiFont("Segoe UI", 0);
  F.setWeight(QFont::Bold);
  const double Cell = Text.size() <= 1 ? 0.75 : Text.size() == 2 ? 0.62 : 0.5;
  F.setPixelSize(std::max(1, int(std::lround(Size * Cell))));
  P.setFont(F);
  P.setPen(Qt::white);
  P.drawText(QRect(0, 0, Size, Size), Qt::AlignCenter | Qt::TextSingleLine, Text);
  return Img;
}

}  // namespace

QString BadgeText(int32_t Count) { return Count < 100 ? QString::number(Count) : QStringLiteral("99+"); }

QString BadgeDescription(int32_t Count) {
  if (Count <= 0) return QString();
  return QString::number(Count) + QLatin1Char(' ') + QString::fromStdString(TR("ongelezen"));
}

QString TrayToolTip(int32_t Count) {
  const QString Name = QString::fromStdString(TR("Tovan Mail"));
  return Count > 0 ? Name + QString::fromUtf8(" – ") + BadgeDescription(Count) : Name;
}

QImage MakeBadgeImage(int32_t Count, int Size) {
  if (Size <= 0) Size = SmallIconSize();
  const QImage Text = TextLayer(BadgeText(Count), Size);
  QImage Img(Size, Size, QImage::Format_ARGB32);  // straight alpha, as the disc is computed
  Img.fill(0);
  const double C = Size / 2.0, R = Size / 2.0 - 0.25, R2 = R * R;
  for (int Y = 0; Y < Size; ++Y) {
    auto* Line = reinterpret_cast<QRgb*>(Img.scanLine(Y));
    const auto* TLine = reinterpret_cast<const QRgb*>(Text.constScanLine(Y));
    for (int X = 0; X < Size; ++X) {
      int Hits = 0;
      for (int I = 0; I < 4; ++I)
        for (int J = 0; J < 4; ++J) {
          const double DX = X + (I + 0.5) / 4 - C, DY = Y + (J + 0.5) / 4 - C;
          if (DX * DX + DY * DY <= R2) ++Hits;
        }
      const int A = Hits * 255 / 16;
      if (A == 0) continue;
      const int T = qGreen(TLine[X]);
      Line[X] = qRgba(((255 - T) * BADGE_R + T * 255) / 255, ((255 - T) * BADGE_G + T * 255) / 255,
                      ((255 - T) * BADGE_B + T * 255) / 255, A);
    }
  }
  return Img;
}

QIcon MakeBadgeIcon(int32_t Count) { return QIcon(QPixmap::fromImage(MakeBadgeImage(Count))); }

QIcon BadgedIcon(const QIcon& BaseIcon, int32_t Count) {
  if (Count <= 0) return BaseIcon;
  QIcon Out;
  for (int S : {16, 22, 24, 32, 48, 64}) {
    QImage Img(S, S, QImage::Format_ARGB32_Premultiplied);
    Img.fill(Qt::transparent);
    QPainter P(&Img);
    if (!BaseIcon.isNull()) BaseIcon.paint(&P, QRect(0, 0, S, S));
    const int B = std::max(10, S * 5 / 8);
    P.drawImage(QRect(S - B, S - B, B, B), MakeBadgeImage(Count, B));
    P.end();
    Out.addPixmap(QPixmap::fromImage(Img));
  }
  return Out;
}

void SetTaskbarTray(QSystemTrayIcon* ATray, const QIcon& BaseIcon) {
  Tray = ATray;
  TrayBase = BaseIcon;
}

void SetTaskbarUnread(int32_t Count) {
  // Nobody listening, or no bus at all, is no error: the desktop simply shows no count.
  (void)SendLauncherCount(LauncherDesktopId, Count > 0 ? Count : 0, Count > 0);
  if (!Tray) return;
  Tray->setIcon(BadgedIcon(TrayBase, Count));
  Tray->setToolTip(TrayToolTip(Count));
}
