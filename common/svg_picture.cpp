/*
 * Draws a parsed SVG onto an image and encodes that image as PNG in memory. Both svgToPng
 * overloads parse, size, draw and encode in that order, and stop at the first step that fails with
 * the outcome naming it.
 */
#include "common/svg_picture.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

namespace common {

QImage renderSvg(QSvgRenderer& drawing, QSize size, QImage::Format format,
                 const QColor& background) {
  QImage image(size, format);
  // A size with a zero side also gives a null image, which svgToPng reports as TooLarge.
  if (image.isNull()) return image;
  // A new QImage has uninitialised pixels, which would show wherever the drawing paints nothing.
  image.fill(background);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  drawing.render(&painter);
  painter.end();
  return image;
}

QByteArray pngData(const QImage& image) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  // A failed save may leave partial bytes in data; callers recognise failure by emptiness.
  if (!image.save(&buffer, "PNG")) return {};
  return data;
}

SvgPng svgToPng(const QByteArray& svg) {
  SvgPng result;
  QSvgRenderer drawing(svg);
  if (!drawing.isValid()) return result;
  result.size = drawing.defaultSize();
  const QImage image = renderSvg(drawing, result.size, QImage::Format_RGB32, Qt::white);
  if (image.isNull()) {
    result.outcome = SvgPng::Outcome::TooLarge;
    return result;
  }
  result.png = pngData(image);
  result.outcome = result.png.isEmpty() ? SvgPng::Outcome::NotEncoded : SvgPng::Outcome::Drawn;
  return result;
}

SvgPng svgToPng(const QByteArray& svg, double dpi) {
  SvgPng result;
  QSvgRenderer drawing(svg);
  if (!drawing.isValid()) return result;
  const double scale = dpi / 96.0;
  const QSize own = drawing.defaultSize();
  // A width of 101 at 144 dpi gives 151.5, so 152 pixels.
  result.size = QSize(static_cast<int>(std::ceil(own.width() * scale)),
                      static_cast<int>(std::ceil(own.height() * scale)));
  QImage image = renderSvg(drawing, result.size, QImage::Format_RGB32, Qt::white);
  if (image.isNull()) {
    result.outcome = SvgPng::Outcome::TooLarge;
    return result;
  }
  // PNG stores whole dots per metre, so 96 dpi (3779.5) becomes 3780; set before encoding to be
  // written.
  const int dotsPerMetre = static_cast<int>(std::lround(dpi / 0.0254));
  image.setDotsPerMeterX(dotsPerMetre);
  image.setDotsPerMeterY(dotsPerMetre);
  result.png = pngData(image);
  result.outcome = result.png.isEmpty() ? SvgPng::Outcome::NotEncoded : SvgPng::Outcome::Drawn;
  return result;
}

}  // namespace common
