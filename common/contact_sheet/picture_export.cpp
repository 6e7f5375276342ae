// Renders an SVG drawing into the raster files that ship beside it:
//
//   kit_picture_export [--colors MAP] IN.svg OUT.png HEIGHT    one PNG image, HEIGHT pixels high
//   kit_picture_export [--colors MAP] IN.svg OUT.ico SIZE...   a window icon, one image per size
//
// MAP recolours the drawing as the program does when it loads it, for example
// "#000=#454241,#f00=#ee4e5f" (keys tried in the order given).
//
// The icon file holds its images as PNG data, which every current reader of icon files takes.
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>
#include <QStringList>
#include <QSvgRenderer>
#include <QtEndian>
#include <cstdio>
#include <exception>
#include <vector>

#include "common/svg_picture.h"
#include "common/widgets/graphics.h"

namespace {

QImage render(QSvgRenderer& renderer, const QSize& size) {
  return common::renderSvg(renderer, size, QImage::Format_ARGB32, Qt::transparent);
}

void appendLittle16(QByteArray& out, quint16 value) {
  const quint16 little = qToLittleEndian(value);
  out.append(reinterpret_cast<const char*>(&little), sizeof little);
}

void appendLittle32(QByteArray& out, quint32 value) {
  const quint32 little = qToLittleEndian(value);
  out.append(reinterpret_cast<const char*>(&little), sizeof little);
}

QByteArray iconFile(const std::vector<QImage>& images) {
  constexpr int headerSize = 6;
  constexpr int entrySize = 16;
  QByteArray header;
  appendLittle16(header, 0);  // reserved
  appendLittle16(header, 1);  // an icon, not a cursor
  appendLittle16(header, static_cast<quint16>(images.size()));
  QByteArray payload;
  quint32 offset = headerSize + entrySize * static_cast<quint32>(images.size());
  for (const QImage& image : images) {
    const QByteArray png = common::pngData(image);
    header.append(static_cast<char>(image.width() >= 256 ? 0 : image.width()));
    header.append(static_cast<char>(image.height() >= 256 ? 0 : image.height()));
    header.append('\0');         // no colour table
    header.append('\0');         // reserved
    appendLittle16(header, 1);   // colour planes
    appendLittle16(header, 32);  // bits per pixel
    appendLittle32(header, static_cast<quint32>(png.size()));
    appendLittle32(header, offset);
    offset += static_cast<quint32>(png.size());
    payload += png;
  }
  return header + payload;
}

bool write(const QString& path, const QByteArray& data) {
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

int usage() {
  std::fputs(
      "usage: kit_picture_export [--colors MAP] IN.svg OUT.png HEIGHT\n"
      "       kit_picture_export [--colors MAP] IN.svg OUT.ico SIZE...\n",
      stderr);
  return 2;
}

ColorMap parseColorMap(const QString& text) {
  ColorMap colormap;
  for (const QString& pair : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QStringList sides = pair.split(QLatin1Char('='));
    if (sides.size() == 2) colormap.append({sides[0].trimmed(), sides[1].trimmed()});
  }
  return colormap;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  QStringList arguments = application.arguments().mid(1);
  ColorMap colormap;
  if (arguments.size() >= 2 && arguments[0] == QLatin1String("--colors")) {
    colormap = parseColorMap(arguments[1]);
    arguments = arguments.mid(2);
  }
  if (arguments.size() < 3) return usage();
  QByteArray drawing;
  try {
    drawing = VectorPixmap::loadAndMap(arguments[0], colormap);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kit_picture_export: %s\n", error.what());
    return 1;
  }
  QSvgRenderer renderer(drawing);
  if (!renderer.isValid()) {
    std::fprintf(stderr, "kit_picture_export: cannot read %s\n", qPrintable(arguments[0]));
    return 1;
  }
  std::vector<int> sizes;
  for (const QString& text : arguments.mid(2)) {
    bool ok = false;
    const int size = text.toInt(&ok);
    if (!ok || size <= 0 || size > 256) return usage();
    sizes.push_back(size);
  }
  const QString& out = arguments[1];
  QByteArray data;
  if (out.endsWith(QLatin1String(".png"))) {
    if (sizes.size() != 1) return usage();
    const QSizeF declared = renderer.defaultSize();
    const int height = sizes.front();
    const int width = qRound(declared.width() * height / declared.height());
    data = common::pngData(render(renderer, QSize(width, height)));
  } else if (out.endsWith(QLatin1String(".ico"))) {
    std::vector<QImage> images;
    for (int size : sizes) images.push_back(render(renderer, QSize(size, size)));
    data = iconFile(images);
  } else {
    return usage();
  }
  if (!write(out, data)) {
    std::fprintf(stderr, "kit_picture_export: cannot write %s\n", qPrintable(out));
    return 1;
  }
  return 0;
}
