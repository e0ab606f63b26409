#pragma once

#include <QImage>
#include <QString>

// Pictures of the controls themselves (glyphs, sights, icons), from files or Qt resources.

// Raises Exception when the picture cannot be read.
QImage LoadPicture(const QString& path);
// The picture with every pixel of its bottom-left pixel's colour made fully transparent.
QImage TransparentCopy(const QImage& picture);
