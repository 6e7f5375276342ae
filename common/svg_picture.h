// SVG drawings as raster images: drawn at a size onto a background, and PNG data of an image.
// Only Qt Gui and Svg, so that a program without widgets (the command line) draws its pictures
// the same way as the window and the kit's export tool.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

class QSvgRenderer;

namespace common {

// The drawing, stretched to the size, on an image of that format filled with the background
// first; anti-aliased. A null image when one of that size cannot be made (too large for memory).
QImage renderSvg(QSvgRenderer& drawing, QSize size, QImage::Format format,
                 const QColor& background);

// The image as PNG data; empty when it cannot be encoded.
QByteArray pngData(const QImage& image);

// What became of an SVG text drawn as a PNG picture at its own size on white.
struct SvgPng {
  enum class Outcome { Drawn, Unreadable, TooLarge, NotEncoded };
  Outcome outcome = Outcome::Unreadable;
  // The drawing's own size, once it has been read.
  QSize size;
  // The PNG data when drawn.
  QByteArray png;
};

SvgPng svgToPng(const QByteArray& svg);

// The same at a resolution: an SVG pixel is taken for a 96th of an inch, so the image is the
// drawing's size times dpi / 96 (rounded up), and the PNG records its resolution. `size` is then
// the image's.
SvgPng svgToPng(const QByteArray& svg, double dpi);

}  // namespace common
