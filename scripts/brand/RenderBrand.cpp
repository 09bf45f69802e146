// RenderBrand.cpp — draws the four 300 × 48 footer images from the footer texts.
// Usage: tovan-render-brand OUTDIR  (writes footer-nl.png, footer-fr.png, footer-en.png, footer-de.png)
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

#include "uBranding.h"

static const char* const Codes[4] = {"nl", "fr", "en", "de"};

static QImage Render(const QString& Text) {
  // Drawn at twice the size and scaled down, so the edges stay smooth.
  const int S = 2, W = BRAND_WIDTH * S, H = BRAND_HEIGHT * S;
  QImage Img(W, H, QImage::Format_ARGB32);
  Img.fill(Qt::white);
  QPainter P(&Img);
  P.setRenderHint(QPainter::Antialiasing);
  P.setRenderHint(QPainter::TextAntialiasing);

  const QColor Accent(0x2B, 0x6C, 0xB0), Ink(0x33, 0x3A, 0x44);
  const QRectF Badge(8 * S, 8 * S, 32 * S, 32 * S);
  QPainterPath Path;
  Path.addRoundedRect(Badge, 7 * S, 7 * S);
  P.fillPath(Path, Accent);
  // An envelope drawn with lines: no font needs to carry the symbol.
  P.setPen(QPen(Qt::white, 2.2 * S, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  const QRectF Env = Badge.adjusted(7 * S, 10 * S, -7 * S, -10 * S);
  P.drawRect(Env);
  P.drawPolyline(QPolygonF({Env.topLeft(), QPointF(Env.center().x(), Env.center().y() + 1 * S), Env.topRight()}));

  QFont F("DejaVu Sans");
  F.setPixelSize(15 * S);
  P.setFont(F);
  P.setPen(Ink);
  P.drawText(QRectF(50 * S, 0, W - 54 * S, H), Qt::AlignVCenter | Qt::AlignLeft, Text);
  P.end();
  return Img.scaled(BRAND_WIDTH, BRAND_HEIGHT, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication App(argc, argv);
  for (int I = 0; I < 4; ++I) {
    const QString File = QString::fromLocal8Bit(argv[1]) + "/footer-" + Codes[I] + ".png";
    if (!Render(QString::fromUtf8(BRAND_ALT[I])).save(File, "PNG", 9)) {
      std::fprintf(stderr, "cannot write %s\n", File.toLocal8Bit().constData());
      return 1;
    }
    std::printf("%s\n", File.toLocal8Bit().constData());
  }
  return 0;
}
