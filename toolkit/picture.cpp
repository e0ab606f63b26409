/*
 * Loads pictures and turns one background colour transparent.
 */
#include "toolkit/picture.h"

#include "toolkit/sysutils.h"

QImage LoadPicture(const QString& path) {
  QImage picture;
  if (!picture.load(path)) throw Exception("Cannot read the picture " + path);
  return picture;
}

QImage TransparentCopy(const QImage& picture) {
  // This format gives 32 bits a pixel with alpha, so a row can be read and written as QRgb.
  QImage copy = picture.convertToFormat(QImage::Format_ARGB32);
  if (copy.isNull()) return copy;
  // Read before the loop, which clears this pixel too.
  const QRgb transparent = copy.pixel(0, copy.height() - 1);
  for (int y = 0; y < copy.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(copy.scanLine(y));
    for (int x = 0; x < copy.width(); ++x) {
      if (row[x] == transparent) row[x] = qRgba(0, 0, 0, 0);
    }
  }
  return copy;
}
