// Draws every picture of the kit, and any further files named on the command line, as drawn and in
// the colour schemes of a tool bar and a logo, at full size and at 16 pixels, into one PNG image.
//
//   kit_contact_sheet OUT.png [PICTURE...]
#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStringList>
#include <cstdio>
#include <exception>
#include <vector>

#include "common/resources.h"
#include "common/widgets/graphics.h"

namespace {

// One column of the sheet: its caption, the colour replacements handed to the drawing, and the
// background painted behind it.
struct Scheme {
  QString name;
  ColorMap colormap;
  QColor background;
};

// Sample schemes: a tool bar's normal and disabled look and a header logo, on a light band, and
// the drawings on a dark band to show their transparent parts.
const std::vector<Scheme> schemes = {
    {"as drawn", {}, QColor("#eff1ee")},
    {"tool bar", {{"#000", "#655c5d"}, {"#f00", "#ee4e5f"}}, QColor("#eff1ee")},
    {"disabled", {{"#000", "#abaaa8"}, {"#f00", "#eb6a4a"}}, QColor("#eff1ee")},
    {"logo", {{"#000", "#454241"}, {"#f00", "#ee4e5f"}, {"#f88", "#eb9597"}}, QColor("#ffffff")},
    {"on dark", {{"#000", "#eff1ee"}, {"#f00", "#eb9597"}}, QColor("#454241")},
};

constexpr int cellWidth = 120;
constexpr int cellHeight = 120;
constexpr int captionHeight = 22;
constexpr int rowLabelWidth = 170;

// Loads one picture for a cell. The suffix decides the route, in any letter case. Only SVG
// drawings receive the colour map, so a raster picture looks the same in each scheme apart from
// the background.
QPixmap picture(const QString& path, const ColorMap& colormap, const QSize& size = {}) {
  if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
    return VectorPixmap(path, size, colormap);
  // The default size is an invalid QSize, which asks for 256 by 256 here. QIcon may return a
  // smaller pixmap but does not enlarge one, so a small raster file keeps its own size.
  const QPixmap raster = QIcon(path).pixmap(size.isValid() ? size : QSize(256, 256));
  return raster;
}

void drawCell(QPainter& painter, const QRect& cell, const QPixmap& pixmap,
              const QColor& background) {
  // The fill goes first so that it shows through transparent parts. The inset of 2 pixels on each
  // side leaves a 4-pixel gap between neighbouring backgrounds.
  painter.fillRect(cell.adjusted(2, 2, -2, -2), background);
  QPixmap shown = pixmap;
  // Pictures are only ever shrunk: a 256 by 256 pixmap becomes 112 by 112 in a 120-pixel cell,
  // while the 16-pixel version is drawn at its true size.
  if (shown.width() > cell.width() - 8 || shown.height() > cell.height() - 8)
    shown = shown.scaled(cell.size() - QSize(8, 8), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  const QPoint corner = cell.center() - QPoint(shown.width() / 2, shown.height() / 2);
  painter.drawPixmap(corner, shown);
}

}  // namespace

int main(int argc, char** argv) {
  // Must exist before the first pixmap or font is made, since Qt needs the application object for
  // both.
  QApplication application(argc, argv);
  const QStringList arguments = application.arguments().mid(1);
  if (arguments.isEmpty()) {
    std::fputs("usage: kit_contact_sheet OUT.png [PICTURE...]\n", stderr);
    return 2;
  }
  try {
    QStringList pictures = {common::resources::get_common("icons/svg/open.svg"),
                            common::resources::get_common("icons/svg/save.svg"),
                            common::resources::get_common("logos/orvinta-logo-64px.png")};
    pictures += arguments.mid(1);

    const int columns = static_cast<int>(schemes.size()) + 1;
    // With the three built-in pictures and five schemes there are six columns, so the sheet is 170
    // + 6 * 120 = 890 pixels wide and 22 + 3 * 120 = 382 high.
    QImage sheet(rowLabelWidth + columns * cellWidth,
                 captionHeight + static_cast<int>(pictures.size()) * cellHeight,
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be filled before anything is drawn.
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    painter.setFont(font);

    for (int column = 0; column < columns; ++column) {
      const QString caption =
          column < static_cast<int>(schemes.size()) ? schemes[column].name : "16 px, tool bar";
      painter.drawText(QRect(rowLabelWidth + column * cellWidth, 0, cellWidth, captionHeight),
                       Qt::AlignCenter, caption);
    }
    for (int row = 0; row < pictures.size(); ++row) {
      const QString& path = pictures[row];
      const int top = captionHeight + row * cellHeight;
      painter.drawText(QRect(4, top, rowLabelWidth - 8, cellHeight),
                       Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
                       QFileInfo(path).fileName());
      for (std::size_t column = 0; column < schemes.size(); ++column) {
        const QRect cell(rowLabelWidth + static_cast<int>(column) * cellWidth, top, cellWidth,
                         cellHeight);
        drawCell(painter, cell, picture(path, schemes[column].colormap),
                 schemes[column].background);
      }
      const QRect small(rowLabelWidth + static_cast<int>(schemes.size()) * cellWidth, top,
                        cellWidth, cellHeight);
      // Index 1 must stay the tool bar scheme, because the caption of this last column names it.
      drawCell(painter, small, picture(path, schemes[1].colormap, QSize(16, 16)),
               schemes[1].background);
    }
    painter.end();
    // Qt picks the image format from the suffix of the output path, so an unknown suffix also ends
    // here.
    if (!sheet.save(arguments.first())) {
      std::fprintf(stderr, "kit_contact_sheet: cannot write %s\n", qPrintable(arguments.first()));
      return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kit_contact_sheet: %s\n", error.what());
    return 1;
  }
  return 0;
}
