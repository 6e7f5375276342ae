// Pictures drawn from SVG files whose colours are replaced on loading, so one drawing serves every
// colour scheme and icon state; a logo label that scales with its height; plain frames and lines.
#pragma once

#include <QByteArray>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QList>
#include <QPair>
#include <QPixmap>
#include <QSize>
#include <QString>

// From a colour text found in SVG files (such as "#000") to the text that replaces it. Keys are
// matched literally and with letter case; where two keys could match, the earlier one wins.
using ColorMap = QList<QPair<QString, QString>>;

// One colour map for each icon mode, in order.
using ColorMapModes = QList<QPair<QIcon::Mode, ColorMap>>;

// An SVG file rendered after recolouring, at the given size or else the size the file declares.
// Fails with "Vector resource not found: " and the file name when the file cannot be opened, and
// when its bytes are not UTF-8; data the SVG renderer cannot read gives an empty pixmap.
class VectorPixmap : public QPixmap {
 public:
  explicit VectorPixmap(const QString& fileName, const QSize& size = {},
                        const ColorMap& colormap = {});

  // The SVG text of the file with the colours of the map replaced, as UTF-8 bytes.
  static QByteArray loadAndMap(const QString& fileName, const ColorMap& colormap = {});

  // The replacement itself: one left-to-right scan, keys tried in the map's order at each
  // position, replaced text never scanned again.
  static QString mapColors(const QString& text, const ColorMap& colormap);
};

// An icon with one recoloured rendering of the same SVG file for each icon mode given. Modes not
// given are derived by Qt as for any icon.
class VectorIcon : public QIcon {
 public:
  VectorIcon(const QString& fileName, const ColorMapModes& colormapModes);
};

// A label whose image follows its height: in a layout of fixed height the logo is shown at that
// height with the width its aspect ratio gives.
class ScalingImage : public QLabel {
  Q_OBJECT
  Q_PROPERTY(QPixmap logo READ logo WRITE setLogo)

 public:
  explicit ScalingImage(const QPixmap& pixmap = {}, QWidget* parent = nullptr);

  // The full-size source image; null until one is set.
  QPixmap logo() const { return logo_; }
  // Fails with std::invalid_argument for an image without height (one that failed to load).
  void setLogo(const QPixmap& pixmap);

  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void rescale();
  int widthFor(int height) const;

  QPixmap logo_;
  double ratio_ = 0.0;
  bool polished_ = false;
};

// A panel with a faint background and border.
class Frame : public QFrame {
  Q_OBJECT

 public:
  explicit Frame(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
};

// A thin vertical line between the parts of a row.
class VLineSeparator : public QFrame {
  Q_OBJECT

 public:
  explicit VLineSeparator(int width = 2, QWidget* parent = nullptr);
};

// A thin horizontal line between the parts of a column.
class HLineSeparator : public QFrame {
  Q_OBJECT

 public:
  explicit HLineSeparator(int height = 2, QWidget* parent = nullptr);
};
