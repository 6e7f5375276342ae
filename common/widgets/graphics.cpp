/*
 * SVG text is loaded, its colours are swapped as plain text, and the result is rendered onto a
 * transparent pixmap; VectorIcon takes that path once for each mode it is given. ScalingImage
 * keeps the full-size logo with its aspect ratio and redraws the shown pixmap from them on a
 * resize. Its size hint stays at one pixel until the widget is polished, and then the layout is
 * asked to measure again.
 */
#include "common/widgets/graphics.h"

#include <QEvent>
#include <QFile>
#include <QPainter>
#include <QStringDecoder>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

const QString separatorStyle = QStringLiteral("background: palette(Mid);border: none;margin: 4px;");

QPixmap render(const QString& fileName, const QSize& size, const ColorMap& colormap) {
  QSvgRenderer renderer(VectorPixmap::loadAndMap(fileName, colormap));
  if (!renderer.isValid()) return {};
  // An invalid size, such as the default -1 by -1, selects the file's own size; 0 by 16 is valid
  // but empty and ends in a null pixmap.
  const QSize target = size.isValid() ? size : renderer.defaultSize();
  if (target.isEmpty()) return {};
  QPixmap pixmap(target);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  renderer.render(&painter);
  painter.end();
  return pixmap;
}

}  // namespace

VectorPixmap::VectorPixmap(const QString& fileName, const QSize& size, const ColorMap& colormap)
    : QPixmap(render(fileName, size, colormap)) {}

QByteArray VectorPixmap::loadAndMap(const QString& fileName, const ColorMap& colormap) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error("Vector resource not found: " + fileName.toStdString());
  const QByteArray bytes = file.readAll();
  file.close();
  QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The conversion runs as the QString is initialised, so hasError has to be asked afterwards.
  // Stateless makes a sequence cut off at the end an error instead of input held for a next call.
  const QString text = decode(bytes);
  if (decode.hasError())
    throw std::runtime_error("Vector resource is not UTF-8 text: " + fileName.toStdString());
  return mapColors(text, colormap).toUtf8();
}

QString VectorPixmap::mapColors(const QString& text, const ColorMap& colormap) {
  if (colormap.isEmpty()) return text;
  QString mapped;
  mapped.reserve(text.size());
  const QStringView view(text);
  qsizetype position = 0;
  while (position < view.size()) {
    const QStringView rest = view.sliced(position);
    // An empty key would match without advancing the position, and the scan would never end.
    // Mapping "#000" to "#fff" and "#fff" to "#000" turns "#000 #fff" into "#fff #000".
    const auto key = std::find_if(colormap.cbegin(), colormap.cend(), [&](const auto& entry) {
      return !entry.first.isEmpty() && rest.startsWith(entry.first);
    });
    if (key == colormap.cend()) {
      mapped.append(view[position]);
      ++position;
    } else {
      mapped.append(key->second);
      position += key->first.size();
    }
  }
  return mapped;
}

VectorIcon::VectorIcon(const QString& fileName, const ColorMapModes& colormapModes) {
  for (const auto& [mode, colormap] : colormapModes)
    addPixmap(VectorPixmap(fileName, {}, colormap), mode, QIcon::Off);
}

ScalingImage::ScalingImage(const QPixmap& pixmap, QWidget* parent) : QLabel(parent) {
  if (!pixmap.isNull()) setLogo(pixmap);
}

void ScalingImage::setLogo(const QPixmap& pixmap) {
  if (pixmap.height() <= 0)
    throw std::invalid_argument("A logo needs an image with a height; this one is empty");
  logo_ = pixmap;
  ratio_ = static_cast<double>(pixmap.width()) / static_cast<double>(pixmap.height());
  rescale();
}

// A 200 by 50 logo has the ratio 4, so a height of 30 gives a width of 120.
int ScalingImage::widthFor(int height) const {
  return static_cast<int>(std::lround(height * ratio_));
}

void ScalingImage::rescale() {
  if (logo_.isNull()) return;
  const int h = height();
  const int w = widthFor(h);
  if (h <= 0 || w <= 0) return;
  // Scaling from logo_ instead of the pixmap on show keeps repeated resizes from adding up blur.
  setPixmap(logo_.scaled(w, h, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Lets a layout shrink the label below its current pixmap, which QLabel's own hint would prevent.
QSize ScalingImage::minimumSizeHint() const {
  return {1, 1};
}

QSize ScalingImage::sizeHint() const {
  if (!polished_ || ratio_ == 0.0) return {1, 1};
  return {widthFor(height()), height()};
}

void ScalingImage::resizeEvent(QResizeEvent* event) {
  rescale();
  QLabel::resizeEvent(event);
}

bool ScalingImage::event(QEvent* event) {
  if (event->type() == QEvent::PolishRequest) {
    polished_ = true;
    updateGeometry();
  }
  return QLabel::event(event);
}

Frame::Frame(QWidget* parent, Qt::WindowFlags flags) : QFrame(parent, flags) {
  setFrameStyle(QFrame::StyledPanel);
  setStyleSheet(
      QStringLiteral("Frame {background: rgba(0, 0, 0, 4);border: 1px solid rgba(0, 0, 0, 24);}"));
}

VLineSeparator::VLineSeparator(int width, QWidget* parent) : QFrame(parent) {
  setFixedWidth(width);
  setFrameShape(QFrame::VLine);
  setFrameShadow(QFrame::Plain);
  setStyleSheet(separatorStyle);
}

HLineSeparator::HLineSeparator(int height, QWidget* parent) : QFrame(parent) {
  setFixedHeight(height);
  setFrameShape(QFrame::HLine);
  setFrameShadow(QFrame::Plain);
  setStyleSheet(separatorStyle);
}
