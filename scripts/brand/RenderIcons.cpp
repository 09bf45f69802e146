// RenderIcons.cpp — draws the program icon's PNG sizes from its scalable picture.
// Usage: tovan-render-icons ICON.svg OUTDIR  (writes tovanmail-16.png … tovanmail-256.png)
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

// Renders one SVG file into square PNGs, one per listed size, each drawn afresh from the vector
// shapes rather than scaled from a larger bitmap. Exit code 2 means a wrong argument count, 1 an
// unreadable SVG or a failed write; a failed write stops the run and leaves the sizes already
// saved.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tovan-render-icons ICON.svg OUTDIR\n");
    return 2;
  }
  QGuiApplication App(argc, argv);
  QSvgRenderer Svg(QString::fromLocal8Bit(argv[1]));
  if (!Svg.isValid()) {
    std::fprintf(stderr, "tovan-render-icons: %s is no SVG picture\n", argv[1]);
    return 1;
  }
  for (int Size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    QImage Img(Size, Size, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so without this fill the uncovered areas would show
    // garbage.
    Img.fill(Qt::transparent);
    QPainter P(&Img);
    P.setRenderHint(QPainter::Antialiasing);
    Svg.render(&P, QRectF(0, 0, Size, Size));
    P.end();
    const QString Out = QString::fromLocal8Bit(argv[2]) + QString("/tovanmail-%1.png").arg(Size);
    if (!Img.save(Out)) {
      std::fprintf(stderr, "tovan-render-icons: cannot write %s\n", Out.toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}
