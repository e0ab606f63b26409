// stereoprobe-icon-sizes ICON.bmp OUTDIR: writes the application icon as OUTDIR/NxN.png at the
// sizes desktops ask a hicolor theme for. The icon is drawn on a 32-pixel grid, so every size
// is scaled nearest-neighbour: its pixels stay sharp squares instead of blurring.
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

namespace {

constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: stereoprobe-icon-sizes ICON.bmp OUTDIR\n");
    return 2;
  }
  const QImage icon(QString::fromLocal8Bit(argv[1]));
  if (icon.isNull()) {
    std::fprintf(stderr, "stereoprobe-icon-sizes: cannot read %s\n", argv[1]);
    return 1;
  }
  for (const int size : kSizes) {
    const QString path = QString::fromLocal8Bit(argv[2]) + QString("/%1x%1.png").arg(size);
    const QImage scaled = icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!scaled.save(path, "PNG")) {
      std::fprintf(stderr, "stereoprobe-icon-sizes: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
