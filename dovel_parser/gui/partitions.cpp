/*
 * Draws the partitions of a study as a zoomable picture, with its findings and a table of pairwise
 * agreement, and offers the commands that change or export them. The model partitions_ holds the
 * study, the picture and the tree; the window passes user choices to it and redraws from its
 * signals. A new study goes through followModel, showStudy, build and finishBuild, where the
 * slower parts come after the picture, and a generation number tells a stale build from the
 * current one. A window made to wait builds nothing until it is first shown. The view keeps bare
 * pointers to the picture, tree and placements it is given, so they must be replaced or cleared
 * there before they go away. It paints from cached tiles that are valid for one scale only.
 */
#include "dovel_parser/gui/partitions.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QSvgRenderer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "common/resources.h"
#include "common/widgets/graphics.h"
#include "dovel_parser/document/layout.h"
#include "dovel_parser/gui/alignment_gap.h"
#include "dovel_parser/gui/app/globals.h"
#include "dovel_parser/gui/app/resources.h"
#include "dovel_parser/gui/app/skin.h"
#include "dovel_parser/gui/delimit_dialog.h"
#include "dovel_parser/gui/paths.h"
#include "dovel_parser/tools/check.h"
#include "dovel_parser/tree/rooting.h"

namespace gui {

namespace {

// The picture is drawn in square tiles of this many pixels, each once per scale.
constexpr int kTile = 512;
// Tiles kept beyond those in view; more are dropped, the farthest first.
constexpr std::size_t kTilesKept = 48;
// The factor of one zoom step, a wheel notch or a shortcut. Three steps in give 1.25 * 1.25 *
// 1.25, about 1.95, so nearly double.
constexpr double kZoomStep = 1.25;
// Room right of the picture for the marks of unstable individuals, in pixels of the screen.
constexpr double kMarkRoom = 14;
// The limits of the scale, in screen pixels for one unit of the picture. Both fit and zoomBy clamp
// to them, so the scale never reaches zero and describeAt can divide by it.
constexpr double kSmallestScale = 0.02;
constexpr double kLargestScale = 64;
// The mark of an unstable individual: a colour that none of the subsets' colours is.
const QColor kUnstableMark(0x11, 0x11, 0x11);

// The length is passed on its own because a string_view need not end in a null character.
QString fromText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A section title in the look of the main window's pane titles.
QLabel* sectionTitle(const QString& text) {
  // The label has no parent yet; it gets one when section puts it in a layout.
  auto* label = new QLabel(text);
  label->setIndent(4);
  label->setMargin(2);
  label->setStyleSheet(app::skin::paneTitleStyle);
  return label;
}

// A titled section: the title above the content.
QWidget* section(QLabel* title, QWidget* content, QWidget* above = nullptr,
                 QWidget* below = nullptr) {
  // The layout makes the holder the parent of the widgets it takes, so they are deleted with it.
  // The content alone has a stretch factor and takes the spare height; the optional widgets keep
  // the height they ask for.
  auto* holder = new QWidget;
  auto* layout = new QVBoxLayout(holder);
  layout->setSpacing(0);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(title);
  if (above) layout->addWidget(above);
  layout->addWidget(content, 1);
  if (below) layout->addWidget(below);
  return holder;
}

// The score of a membership as tooltip text, empty when there is no membership, no score, or a
// value of another type. A real is cut to six significant digits: 0.123456789 reads 0.123457.
QString scoreText(const dovel::Map* membership) {
  if (!membership) return {};
  const dovel::Value* score = membership->find(dovel::keys::score);
  if (!score) return {};
  if (score->isInteger()) return QString::number(score->asInteger());
  if (score->isReal()) return QString::number(score->asReal(), 'g', 6);
  if (score->isText()) return fromText(score->textView());
  return {};
}

// The window title for an input name: "frogs.xml" gives the application's title, then " -
// Partitions - frogs.xml". With no name the last part is left out, so that no dash stands at the
// end.
QVariant titleFor(const QVariant& inputName) {
  const QString name = inputName.toString();
  const QString title = app::title + " - Partitions";
  return name.isEmpty() ? title : title + " - " + name;
}

}  // namespace

// ---- PictureView ----

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
  // The view paints its own white ground, since the platform's palette may be dark while the tiles
  // are filled with white.
  setMouseTracking(true);
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
}

// Defined here, where QSvgRenderer is a complete type, as deleting the renderer requires.
PictureView::~PictureView() = default;

// Takes the drawing of the picture whose pointers the caller has just set: markRows and
// resizeToScale read those pointers, so they must be set before this call. Empty bytes leave no
// renderer, and paintEvent then draws nothing.
void PictureView::setSvg(const QByteArray& svg) {
  renderer_.reset();
  if (!svg.isEmpty()) renderer_ = std::make_unique<QSvgRenderer>(svg);
  strips_.clear();
  markRows();
  resizeToScale();
}

// Shows a picture without a tree. At most one of picture_ and treePicture_ is set at a time, and
// the other methods tell the two kinds apart by that. The view does not own what it points to. A
// null picture clears the view, whatever the bytes hold.
void PictureView::setPicture(const dovel::Picture* picture, const dovel::Placements* placements,
                             const QByteArray& svg) {
  picture_ = picture;
  treePicture_ = nullptr;
  tree_ = nullptr;
  placements_ = placements;
  setSvg(picture ? svg : QByteArray());
}

// The counterpart of setPicture for a study drawn beside a tree. The tree is kept as well, because
// describeTree takes from it the names of tips that have no individual in the study.
void PictureView::setTreePicture(const dovel::TreePicture* picture, const dovel::PhyloTree* tree,
                                 const dovel::Placements* placements, const QByteArray& svg) {
  picture_ = nullptr;
  treePicture_ = picture;
  tree_ = tree;
  placements_ = placements;
  setSvg(picture ? svg : QByteArray());
}

// The shares are indexed by individual and outlive a change of picture, since setSvg marks the
// rows again from them. The tiles stay valid: the marks are painted over them and are no part of
// them.
void PictureView::setStability(std::vector<std::optional<double>> shares) {
  shares_ = std::move(shares);
  markRows();
  update();
}

// Works out which rows get a mark. A row may stand for several individuals, and one unstable among
// them marks it. An individual without a share, or beyond the end of the list, counts as not
// unstable, so nothing is marked before the shares arrive.
void PictureView::markRows() {
  rowMarked_.clear();
  auto unstable = [this](std::uint32_t individual) {
    return individual < shares_.size() && shares_[individual] && *shares_[individual] < 1;
  };
  if (picture_) {
    rowMarked_.assign(picture_->rows(), false);
    // Row r holds the items from rowStart[r] up to, but not including, rowStart[r + 1]. With
    // starts 0, 3, 5 the first row holds items 0 to 2 and the second 3 and 4, so rowStart needs
    // one entry more than there are rows.
    for (std::size_t r = 0; r < picture_->rows(); ++r) {
      for (std::size_t i = picture_->rowStart[r]; i < picture_->rowStart[r + 1]; ++i) {
        if (unstable(picture_->order[i])) rowMarked_[r] = true;
      }
    }
  } else if (treePicture_) {
    rowMarked_.assign(treePicture_->rows(), false);
    for (std::size_t r = 0; r < treePicture_->rows(); ++r) {
      for (std::size_t i = treePicture_->rowStart[r]; i < treePicture_->rowStart[r + 1]; ++i) {
        if (unstable(treePicture_->itemIndividual[i])) rowMarked_[r] = true;
      }
    }
  }
}

// Counts rows, not individuals: a row with two unstable individuals counts once.
std::size_t PictureView::markedRows() const {
  return static_cast<std::size_t>(std::count(rowMarked_.begin(), rowMarked_.end(), true));
}

// The size in the picture's own units, before scaling; zero by zero when no picture is set.
QSizeF PictureView::pictureSize() const {
  if (picture_) return {picture_->width, picture_->height};
  if (treePicture_) return {treePicture_->width, treePicture_->height};
  return {0, 0};
}

// Gives the widget the size of the scaled picture plus the room for marks. A picture of 400 by 300
// at scale 0.5 makes a widget of 214 by 150. An empty picture gets no such room, so the widget
// shrinks to nothing.
void PictureView::resizeToScale() {
  const QSizeF size = pictureSize() * scale_;
  const double room = size.isEmpty() ? 0 : kMarkRoom;
  setFixedSize(static_cast<int>(std::ceil(size.width() + room)),
               static_cast<int>(std::ceil(size.height())));
  // A tile holds pixels of one scale, and its key depends on the widget's width, so none can be
  // used after either changes.
  strips_.clear();
  update();
}

// Picks the largest scale at which the whole picture and its marks fit the area. For a picture of
// 400 by 300 in an area of 814 by 450 the width allows 800 / 400 = 2 and the height 450 / 300 =
// 1.5, so 1.5 is taken.
void PictureView::fit(QSize area) {
  const QSizeF size = pictureSize();
  // Remembered so that the window fits the picture again when its area is resized; zoomBy ends
  // this.
  fitted_ = true;
  if (size.width() <= 0 || size.height() <= 0 || area.isEmpty()) {
    // Nothing to divide by, or no area yet: the scale falls back to 1.
    scale_ = 1;
  } else {
    scale_ = std::clamp(
        std::min((area.width() - kMarkRoom) / size.width(), area.height() / size.height()),
        kSmallestScale, kLargestScale);
  }
  resizeToScale();
}

// The clamp may make the real change smaller than the factor, so a caller that needs the new scale
// must read it back, as zoomAt does.
void PictureView::zoomBy(double factor) {
  scale_ = std::clamp(scale_ * factor, kSmallestScale, kLargestScale);
  fitted_ = false;
  resizeToScale();
}

// Returns the tile with this key, drawing it on first use. Keys count the tiles row by row. The
// renderer must exist. The reference is to be used before the next call, which may drop the tile.
const QPixmap& PictureView::strip(int key) {
  auto found = strips_.find(key);
  if (found != strips_.end()) return found->second;
  // Rounded up, so that a narrower last tile counts. A width of 1100 gives 3 columns; key 5 is
  // then row 1, column 2, whose area begins at x = 1024 and is 76 pixels wide.
  const int columns = (width() + kTile - 1) / kTile;
  const int row = key / std::max(1, columns);
  const int column = key % std::max(1, columns);
  const QRect area(column * kTile, row * kTile, std::min(kTile, width() - column * kTile),
                   std::min(kTile, height() - row * kTile));
  // The tile gets as many real pixels as the screen has for its area, and the ratio set on it lets
  // the painter go on in widget units. Without this the picture would look blurred on a
  // high-density screen.
  const double ratio = devicePixelRatioF();
  QPixmap tile(area.size() * ratio);
  tile.setDevicePixelRatio(ratio);
  tile.fill(Qt::white);
  {
    // The painter lives in its own block so that it has finished with the tile before the tile is
    // moved into the cache.
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    // Shifts the drawing so that the corner of this tile's area falls on the tile's origin. The
    // renderer then draws the whole picture at its place in the widget, and the clip keeps what
    // belongs here.
    painter.translate(-area.topLeft());
    painter.setClipRect(area);
    renderer_->render(&painter, QRectF(QPointF(0, 0), pictureSize() * scale_));
  }
  if (strips_.size() >= kTilesKept) {
    // Drops the tiles farthest from this one.
    std::vector<std::pair<int, int>> distances;
    for (const auto& [other, pixmap] : strips_) {
      // The distance is the number of tile rows plus the number of tile columns between the two,
      // each key being split as above.
      distances.emplace_back(std::abs(other / columns - row) + std::abs(other % columns - column),
                             other);
    }
    // Sorting through reverse iterators puts the largest distance first. Half of the tiles go at
    // once, 24 of 48, so that scrolling on does not sort the cache again for each new tile. The
    // new tile is not in the cache yet and cannot be dropped.
    std::sort(distances.rbegin(), distances.rend());
    for (std::size_t i = 0; i < distances.size() / 2; ++i) strips_.erase(distances[i].second);
  }
  return strips_.emplace(key, std::move(tile)).first->second;
}

// Paints the tiles that the exposed area touches and then the marks over them. Tiles are drawn on
// demand here, so a large picture costs only what is looked at.
void PictureView::paintEvent(QPaintEvent* event) {
  if (!renderer_ || width() == 0 || height() == 0) return;
  QPainter painter(this);
  const QRect exposed = event->rect() & rect();
  const int columns = (width() + kTile - 1) / kTile;
  // The bottom and right of a QRect are its last pixels, not one past them, hence the inclusive
  // comparison. An exposed area from 0 to 599 touches tile rows 0 and 1.
  for (int row = exposed.top() / kTile; row <= exposed.bottom() / kTile; ++row) {
    for (int column = exposed.left() / kTile; column <= exposed.right() / kTile; ++column) {
      painter.drawPixmap(column * kTile, row * kTile, strip(row * columns + column));
    }
  }
  // The unstable individuals: a mark just right of the last column, on their rows, where nothing
  // else is drawn.
  double lastColumn = 0;
  double rowHeight = 0;
  if (picture_ && !picture_->columns.empty()) {
    lastColumn = picture_->columns.back().x + picture_->columnWidth;
    rowHeight = picture_->rowHeight;
  } else if (treePicture_ && !treePicture_->columns.empty()) {
    lastColumn = treePicture_->columns.back().x + treePicture_->columnWidth;
    rowHeight = treePicture_->rowHeight;
  } else {
    // Without a column there is no edge to set the marks against.
    return;
  }
  // At least one pixel, so that a mark stays visible when the rows are thinner than that.
  const double height = std::max(1.0, rowHeight * scale_);
  // The arrow takes the row's height, kept between 3 and 9 pixels. With the gap of 2 it reaches at
  // most 11 pixels past the last column, inside the 14 that kMarkRoom adds.
  const double size = std::clamp(height, 3.0, 9.0);
  const double left = lastColumn * scale_ + 2;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kUnstableMark);
  for (std::size_t r = 0; r < rowMarked_.size(); ++r) {
    if (!rowMarked_[r]) continue;
    // In a plain picture the rows are evenly spaced below the header: with a header of 40, rows of
    // 10 and scale 0.5, row 4 begins at (40 + 40) * 0.5 = 40. A tree picture is asked for the top
    // of its row instead.
    const double top = (picture_ ? picture_->headerHeight + static_cast<double>(r) * rowHeight
                                 : treePicture_->rowTop(r)) *
                       scale_;
    // Skips marks outside the exposed area.
    if (top > exposed.bottom() || top + height < exposed.top()) continue;
    const double middle = top + rowHeight * scale_ / 2;
    if (height >= 3) {
      // A triangle pointing at the row.
      QPainterPath arrow;
      arrow.moveTo(left, middle);
      arrow.lineTo(left + size, middle - size / 2);
      arrow.lineTo(left + size, middle + size / 2);
      arrow.closeSubpath();
      painter.drawPath(arrow);
    } else {
      // Too thin for an arrow to be made out, the mark becomes a bar as high as the row.
      painter.drawRect(QRectF(left, top, 6, height));
    }
  }
}

// The tooltip line for an unstable individual. It is empty under the same conditions that keep
// markRows from marking the individual, so the two must change together.
QString PictureView::stabilityOf(std::uint32_t individual) const {
  if (individual >= shares_.size() || !shares_[individual] || *shares_[individual] >= 1) return {};
  return "unstable: the same companions in " + indexText(shares_[individual]) +
         " of the pairs of dovelitions";
}

// The tooltip text for a point of the widget, empty where there is nothing to describe. Dividing
// by the scale leads back to the picture's units: (300, 150) at scale 1.5 is (200, 100).
QString PictureView::describeAt(QPointF point) const {
  if (!placements_) return {};
  const double x = point.x() / scale_;
  const double y = point.y() / scale_;
  if (picture_) return describePicture(x, y);
  if (treePicture_) return describeTree(x, y);
  return {};
}

// Describes one cell of a plain picture. A row of one individual names its subset and score; a row
// that stands for several gives the range of names and the subset of the bar drawn there.
QString PictureView::describePicture(double x, double y) const {
  const auto spot = picture_->spotAt(x, y);
  if (!spot) return {};
  const dovel::DovelitionColumn& column = placements_->dovelitions[spot->column];
  const std::size_t first = picture_->rowStart[spot->row];
  const std::size_t end = picture_->rowStart[spot->row + 1];
  QStringList lines;
  if (end - first == 1) {
    const std::uint32_t individual = picture_->order[first];
    lines << fromText(placements_->individuals[individual].view());
    const std::uint32_t subset = column.subsetOf[individual];
    // Tested before the label is looked up, since an individual in no subset has no valid position
    // in subsetLabels.
    if (subset == dovel::kUnplaced) {
      lines << fromText(column.heading) + ": in no subset";
    } else {
      lines << fromText(column.heading) + ": subset " +
                   fromText(column.subsetLabels[subset].view());
      const QString score = scoreText(column.membershipOf[individual]);
      if (!score.isEmpty()) lines << "score " + score;
    }
    if (const QString unstable = stabilityOf(individual); !unstable.isEmpty()) lines << unstable;
  } else {
    // The names are the first and the last in the order of the picture's rows.
    lines << QString("%1 individuals, %2 to %3")
                 .arg(end - first)
                 .arg(fromText(placements_->individuals[picture_->order[first]].view()))
                 .arg(fromText(placements_->individuals[picture_->order[end - 1]].view()));
    for (const dovel::Picture::Bar& bar : picture_->columns[spot->column].bars) {
      // A bar covers rows from firstRow up to firstRow + rows, the end excluded: one that begins
      // at 3 with 2 rows covers 3 and 4.
      if (spot->row >= bar.firstRow && spot->row < bar.firstRow + bar.rows) {
        lines << fromText(column.heading) + ": mostly subset " +
                     fromText(column.subsetLabels[bar.subset].view());
      }
    }
  }
  // The reference column is left out, as it would be compared with itself.
  if (spot->column != picture_->reference) {
    lines << "adjusted Rand with " + fromText(picture_->columns[picture_->reference].heading) +
                 ": " + indexText(picture_->columns[spot->column].adjustedRand);
  }
  return lines.join('\n');
}

// Describes a row of a tree picture and, when the point lies on a column, the block there. Beside
// the columns the text still names the tip or tips of the row.
QString PictureView::describeTree(double x, double y) const {
  const dovel::TreePicture& picture = *treePicture_;
  if (picture.rows() == 0) return {};
  // The last row whose top is at or above the point.
  std::size_t low = 0;
  std::size_t high = picture.rows();
  // Bisection, which needs the tops to increase with the row. The row sought stays within low and
  // high, high excluded. With tops 0, 10, 20, 30 and y = 25, low moves to 2, then high to 3, and
  // row 2 is found.
  while (high - low > 1) {
    const std::size_t middle = (low + high) / 2;
    (picture.rowTop(middle) <= y ? low : high) = middle;
  }
  const std::size_t row = low;
  // The search always ends on some row, even for a point above the first, below the last or in a
  // space between two, so the row's own extent decides here.
  if (y < picture.rowTop(row) || y >= picture.rowTop(row) + picture.rowHeight) return {};
  const std::size_t first = picture.rowStart[row];
  const std::size_t end = picture.rowStart[row + 1];
  // Names an item by its individual, or by its label in the tree when the tip has no individual in
  // the study. The test comes first because kUnplaced is no position in the list of individuals.
  auto itemName = [&](std::size_t item) {
    const std::uint32_t individual = picture.itemIndividual[item];
    if (individual != dovel::kUnplaced)
      return fromText(placements_->individuals[individual].view());
    return fromText(tree_->nodes[picture.itemTip[item]].label) + " (not in the study)";
  };
  QStringList lines;
  lines << (end - first == 1 ? itemName(first)
                             : QString("%1 tips, %2 to %3")
                                   .arg(end - first)
                                   .arg(itemName(first))
                                   .arg(itemName(end - 1)));
  // The rows from treeRows on come after those of the tree.
  if (row >= picture.treeRows) lines << "not in the tree";
  for (const dovel::TreePicture::Column& column : picture.columns) {
    if (x < column.x || x >= column.x + picture.columnWidth) continue;
    const dovel::DovelitionColumn& dovelition = placements_->dovelitions[column.dovelition];
    for (const dovel::TreePicture::Block& block : column.blocks) {
      // A block can consist of several runs of rows, when members of a subset do not lie next to
      // each other in the tree.
      const bool here = std::any_of(block.runs.begin(), block.runs.end(), [&](const auto& run) {
        return row >= run.firstRow && row < run.firstRow + run.rows;
      });
      if (!here) continue;
      lines << fromText(column.heading) + ": subset " +
                   fromText(dovelition.subsetLabels[block.subset].view());
      lines << QString(block.members == 1 ? "%1 member" : "%1 members").arg(block.members);
      // Of an unrooted tree only splits have a meaning, not the clades of where its file begins.
      const bool unrooted = dovel::isUnrooted(*tree_);
      if (block.clades == 1) {
        lines << (unrooted ? "one side of a split of the tree" : "one clade of the tree");
      } else if (block.contradicted()) {
        lines << (unrooted ? QString("the tree contradicts it: its members are no one side of a "
                                     "split of it")
                           : QString("the tree contradicts it: its members fall in %1 clades")
                                 .arg(block.clades));
      } else {
        lines << "none of its members is in the tree";
      }
      // The first block found on this row ends the search, and the column under the point ends the
      // outer loop.
      break;
    }
    break;
  }
  // A row that stands for several tips says nothing of stability here, though it may carry a mark.
  if (end - first == 1 && picture.itemIndividual[first] != dovel::kUnplaced) {
    if (const QString unstable = stabilityOf(picture.itemIndividual[first]); !unstable.isEmpty()) {
      lines << unstable;
    }
  }
  return lines.join('\n');
}

// Answers the tooltip request itself, because the text depends on the point and not on the widget.
// With nothing to say it hides a tip still shown from another cell and ignores the event.
bool PictureView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = describeAt(help->pos());
    if (text.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), text, this);
    }
    return true;
  }
  return QWidget::event(event);
}

// With Ctrl held the wheel zooms, otherwise it scrolls. The view does not zoom itself: it asks the
// window, which also has to move the scroll bars.
void PictureView::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) {
    event->ignore();  // the scroll area scrolls
    return;
  }
  // A notch of a common wheel reports 120, so 240 means two steps, which the window turns into a
  // factor of 1.25 * 1.25 = 1.5625.
  const int steps = event->angleDelta().y() / 120;
  if (steps != 0) emit zoomAsked(steps, event->position());
  event->accept();
}

// ---- PartitionsWindow ----

PartitionsWindow::PartitionsWindow(AppModel& model, QWidget* parent, bool later)
    : QWidget(parent, Qt::Window), model_(model), partitions_(model), waiting_(later) {
  // The dialogs and the failure report are function members, so a caller can put others in their
  // place after construction, as addPartitionsAction does with onFailure.
  saveFileName = [](QWidget* parent, const QString& caption, const QString& suggested,
                    const QString& filters) {
    return QFileDialog::getSaveFileName(parent, caption, suggested, filters);
  };
  openFileName = [](QWidget* parent, const QString& caption, const QString& folder,
                    const QString& filters) {
    return QFileDialog::getOpenFileName(parent, caption, folder, filters);
  };
  onFailure = [this](const std::exception& failure) {
    QMessageBox::critical(this, app::title, QString::fromUtf8(failure.what()));
  };
  askOutgroup = [](QWidget* parent, const QString& suggested) {
    return QInputDialog::getText(parent, app::title + " - Outgroup",
                                 "The outgroup's tips, separated by commas:", QLineEdit::Normal,
                                 suggested);
  };
  setWindowIcon(app::resources::icons["app"].value());
  resize(900, 720);
  // The order matters: act and listen connect to what draw has made, and the bindings come last
  // because followModel needs both the widgets and the connections.
  draw();
  act();
  listen();
  gui::bind(model_.properties()["input_name"], this, &QWidget::setWindowTitle, titleFor);
  gui::bind(model_.properties()["dovel"], this, &PartitionsWindow::followModel);
}

PartitionsWindow::~PartitionsWindow() {
  // A build may have set the wait cursor and still have its second part queued. That call is
  // dropped with the window, so the cursor, which belongs to the whole application, has to be
  // given back here.
  if (busy_) QApplication::restoreOverrideCursor();
}

// Makes the widgets, connects them and lays them out. Boxes connected through currentIndexChanged
// or valueChanged also report changes made by code, so the methods that refresh them block their
// signals first.
void PartitionsWindow::draw() {
  reference = new QComboBox;
  reference->setObjectName("reference");
  reference->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  connect(reference, &QComboBox::currentIndexChanged, this, &PartitionsWindow::setReference);
  openTreeButton = new QPushButton("Open &Tree...");
  openTreeButton->setObjectName("openTree");
  openTreeButton->setToolTip("Draw the study beside a tree read from a Newick or NEXUS file");
  connect(openTreeButton, &QPushButton::clicked, this, &PartitionsWindow::handleOpenTree);
  closeTreeButton = new QPushButton("Close T&ree");
  closeTreeButton->setObjectName("closeTree");
  connect(closeTreeButton, &QPushButton::clicked, this, &PartitionsWindow::closeTree);
  root = new QComboBox;
  root->setObjectName("root");
  // The entries stand in the order of AsWritten, AtMidpoint and OnOutgroup in PartitionsModel,
  // whose values are used as positions in this box.
  root->addItems({"Root as written", "Root at the midpoint", "Root on an outgroup..."});
  root->setToolTip(
      "Where the tree is rooted: as its file writes it (an unrooted tree, with three branches at "
      "its first node, is drawn from there), at the middle of its longest path, or on the branch "
      "that parts an outgroup from the other tips");
  // The signal activated comes from the user alone, so the calls of setCurrentIndex in openTree,
  // rootTree and handleRoot do not root the tree again. It also comes when the same entry is
  // picked twice, which lets the user name another outgroup.
  connect(root, &QComboBox::activated, this, &PartitionsWindow::handleRoot);
  delimitButton = new QPushButton("&Delimit on this tree...");
  delimitButton->setObjectName("delimitOnTree");
  delimitButton->setToolTip("Delimit species on the tree (PTP, mPTP) and add them to the study");
  connect(delimitButton, &QPushButton::clicked, this, [this] {
    // The tree is fetched at the click, not when the button is made, because it changes with each
    // tree opened.
    if (const dovel::PhyloTree* tree = partitions_.tree()) {
      gui::delimitOnTree(*this, model_, *tree, partitions_.treeName(), onFailure);
    }
  });
  consensus = new QPushButton("Add &consensus");
  consensus->setObjectName("consensus");
  consensus->setToolTip(
      "Append the consensus of the dovelitions to the study: the subsets that more than half of "
      "them hold. Save the study from the main window to keep it.");
  connect(consensus, &QPushButton::clicked, this, &PartitionsWindow::addConsensus);
  // The votes a consensus subset needs: more than half of the dovelitions unless lowered here.
  consensusMinimum = new QSpinBox;
  consensusMinimum->setObjectName("consensusMinimum");
  consensusMinimum->setPrefix("at least ");
  consensusMinimum->setToolTip(
      "How many of the dovelitions must hold a subset for the consensus to take it");
  connect(consensusMinimum, &QSpinBox::valueChanged, this, [this](int minimum) {
    partitions_.setConsensusMinimum(static_cast<std::size_t>(minimum));
  });
  save = new QPushButton("&Save picture...");
  save->setObjectName("save");
  connect(save, &QPushButton::clicked, this, &PartitionsWindow::handleSave);
  report = new QPushButton("Export &Report...");
  report->setObjectName("exportReport");
  report->setToolTip("Write the study, its figure, agreement and consensus as one HTML page");
  connect(report, &QPushButton::clicked, this, &PartitionsWindow::handleExportReport);

  auto* controls = new QWidget;
  auto* controlsLayout = new QHBoxLayout(controls);
  controlsLayout->setContentsMargins(4, 4, 4, 4);
  auto* orderBy = new QLabel("&Order by:");
  orderBy->setBuddy(reference);
  controlsLayout->addWidget(orderBy);
  controlsLayout->addWidget(reference);
  controlsLayout->addWidget(openTreeButton);
  controlsLayout->addWidget(closeTreeButton);
  controlsLayout->addWidget(root);
  controlsLayout->addWidget(delimitButton);
  // Called at this point because widgets appended to the row here stand between the delimit button
  // and the consensus button.
  drawGapPanel(*this, *controlsLayout);
  controlsLayout->addWidget(consensus);
  controlsLayout->addWidget(consensusMinimum);
  controlsLayout->addStretch(1);
  controlsLayout->addWidget(save);
  controlsLayout->addWidget(report);

  view = new PictureView;
  view->setObjectName("picture");
  connect(view, &PictureView::zoomAsked, this,
          [this](int steps, QPointF at) { zoomAt(std::pow(kZoomStep, steps), at); });
  scroll = new QScrollArea;
  scroll->setWidget(view);
  // The view sets its own size from its scale; a resizable scroll area would work against that.
  scroll->setWidgetResizable(false);
  scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  scroll->setBackgroundRole(QPalette::Base);
  // Lets eventFilter see the resizing of the visible area, which is what a fitted picture follows.
  scroll->viewport()->installEventFilter(this);

  legend = new QLabel;
  legend->setObjectName("legend");
  legend->setWordWrap(true);
  legend->setContentsMargins(4, 2, 4, 2);
  legend->hide();

  findings = new QTreeWidget;
  findings->setObjectName("findings");
  findings->setHeaderLabels({"Severity", "Where", "Record", "What"});
  findings->setRootIsDecorated(false);
  findings->setAlternatingRowColors(true);
  findings->setWordWrap(false);
  // Each column as wide as its text; the list scrolls sideways where they do not fit.
  findings->header()->setStretchLastSection(false);
  findings->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

  index = new QComboBox;
  index->setObjectName("index");
  index->addItems(PartitionsModel::indexNames());
  connect(index, &QComboBox::currentIndexChanged, this, &PartitionsWindow::setIndex);
  agreement = new QTableWidget;
  agreement->setObjectName("agreement");
  agreement->setEditTriggers(QAbstractItemView::NoEditTriggers);
  agreement->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

  auto* lower = new QSplitter(Qt::Horizontal);
  lower->addWidget(section(sectionTitle("Findings"), findings));
  lower->addWidget(section(sectionTitle("Agreement"), agreement, index));
  lower->setStretchFactor(0, 1);
  lower->setStretchFactor(1, 1);
  lower->setSizes({470, 400});
  lower->setHandleWidth(12);

  auto* splitter = new QSplitter(Qt::Vertical);
  auto* upper = new QSplitter(Qt::Horizontal);
  upper->addWidget(section(sectionTitle("Partitions"), scroll, controls, legend));
  upper->addWidget(gap);
  upper->setStretchFactor(0, 3);
  upper->setStretchFactor(1, 1);
  splitter->addWidget(upper);
  splitter->addWidget(lower);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({460, 180});
  splitter->setHandleWidth(12);

  status = new QLabel;
  status->setObjectName("status");
  status->setContentsMargins(4, 4, 4, 0);
  // A long status line wraps within the window and never widens it.
  status->setWordWrap(true);
  status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 8);
  layout->addWidget(splitter, 1);
  layout->addWidget(status);
}

// Gives the window its zoom shortcuts. Ctrl and the equals key zoom in as well, since on many
// keyboards plus shares that key and would need Shift.
void PartitionsWindow::act() {
  const struct {
    QKeySequence keys;
    const char* name;
    void (PartitionsWindow::*slot)();
  } zooms[] = {
      {QKeySequence::ZoomIn, "zoomIn", &PartitionsWindow::zoomIn},
      {QKeySequence(Qt::CTRL | Qt::Key_Equal), "zoomInEqual", &PartitionsWindow::zoomIn},
      {QKeySequence::ZoomOut, "zoomOut", &PartitionsWindow::zoomOut},
      {QKeySequence(Qt::CTRL | Qt::Key_0), "zoomToFit", &PartitionsWindow::zoomToFit},
  };
  for (const auto& zoom : zooms) {
    auto* action = new QAction(this);
    action->setObjectName(zoom.name);
    action->setShortcut(zoom.keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, zoom.slot);
    // A shortcut works only for an action that belongs to a widget; added to the window, it
    // answers wherever the focus is inside it.
    addAction(action);
  }
}

// Connects the model's signals to the methods that redraw. Changes go through the model and come
// back this way, so a choice made by the user and one made by code lead to the same display.
void PartitionsWindow::listen() {
  // The lambda reads onFailure when a failure comes, so a handler put in after construction is the
  // one called.
  connect(&partitions_, &PartitionsModel::failed, this,
          [this](const std::exception& failure) { onFailure(failure); });
  connect(&partitions_, &PartitionsModel::placementsChanged, this,
          &PartitionsWindow::showReferences);
  connect(&partitions_, &PartitionsModel::pictureChanged, this, &PartitionsWindow::showPicture);
  connect(&partitions_, &PartitionsModel::stabilityChanged, this,
          [this] { view->setStability(partitions_.shares()); });
  connect(&partitions_, &PartitionsModel::comparisonChanged, this,
          &PartitionsWindow::showAgreement);
  connect(&partitions_, &PartitionsModel::indexChanged, this, &PartitionsWindow::showAgreement);
  connect(&partitions_, &PartitionsModel::consensusMinimumChanged, this,
          &PartitionsWindow::showConsensusMinimum);
}

// Runs when the data set of the application changes. The tree is closed before the new study is
// set, so that it is never drawn against a study it was not opened for.
void PartitionsWindow::followModel(const DovelPtr& dataset) {
  const StudyPtr study = partitions_.studyOf(dataset);
  // Another file drops the tree; the window's own edit of the study keeps it.
  if (!partitions_.editing()) closeTree();
  showStudy(study);
}

// While the window waits for its first showing, the study is only stored. Several files opened in
// that time cost no build, and the last one is built when the window appears.
void PartitionsWindow::showStudy(const StudyPtr& study) {
  partitions_.setStudy(study);
  if (waiting_) {
    status->setText(study ? QStringLiteral("Building partitions\u2026") : QString());
    return;
  }
  build();
}

void PartitionsWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Later showings, such as after hiding the window, need no build.
  if (!waiting_) return;
  status->setText(QStringLiteral("Building partitions\u2026"));
  // Queued: the window reaches the screen with its status before the work below keeps the event
  // loop waiting.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Tested again because the window may have been hidden and shown before this ran, which
        // queues the call twice; the second then does nothing.
        if (!waiting_) return;
        waiting_ = false;
        build();
      },
      Qt::QueuedConnection);
}

// The first part of a build, up to the picture. With the window on the screen the rest is queued,
// otherwise it follows at once.
void PartitionsWindow::build() {
  // The gap panel points into the placements that the build replaces.
  gap->showDovelition(nullptr, 0);
  findings->clear();
  if (partitions_.study()) {
    // Override cursors form a stack. A study that arrives before the last build has finished finds
    // busy_ set and adds no second cursor, so the single restore in finishBuild is enough.
    if (!busy_) QApplication::setOverrideCursor(Qt::WaitCursor);
    busy_ = true;
    status->setText(QStringLiteral("Building partitions\u2026"));
    // Painted at once, as the work below keeps the event loop from doing it.
    if (isVisible()) status->repaint();
  }
  const std::uint64_t generation = partitions_.build();
  if (!isVisible()) {
    finishBuild(generation);
    return;
  }
  // The picture reaches the screen first; the marks, the agreement and the findings follow once
  // the event loop has painted it. A newer study meanwhile makes this build stale.
  QMetaObject::invokeMethod(
      this, [this, generation] { finishBuild(generation); }, Qt::QueuedConnection);
}

// The second part of a build. When the model refuses the generation as stale, the status and the
// cursor stay as they are, for the newer build to settle.
void PartitionsWindow::finishBuild(std::uint64_t generation) {
  if (!partitions_.finishBuild(generation)) return;
  showFindings();
  status->setText(summary());
  if (busy_) QApplication::restoreOverrideCursor();
  busy_ = false;
  emit built();
}

void PartitionsWindow::setReference(int position) {
  // A combo box reports -1 when it has no current entry; converted to an unsigned position that
  // would become a huge number.
  if (position < 0) return;
  partitions_.setReference(static_cast<std::size_t>(position));
}

void PartitionsWindow::showReferences() {
  // Without this, clearing and filling the box would call setReference and change the model's
  // reference. showPicture brings the box to the model's choice afterwards.
  const QSignalBlocker quiet(reference);
  reference->clear();
  reference->addItems(partitions_.dovelitionHeadings());
}

// Brings the view and the controls in line with the model. No drawing clears the view; otherwise
// the tree picture is shown when there is one, else the plain picture.
void PartitionsWindow::showPicture() {
  const dovel::Placements* placements = partitions_.placements();
  if (partitions_.svg().isEmpty()) {
    view->setPicture(nullptr, nullptr, {});
  } else if (partitions_.treePicture()) {
    view->setTreePicture(partitions_.treePicture(), partitions_.tree(), placements,
                         partitions_.svg());
  } else {
    view->setPicture(partitions_.picture(), placements, partitions_.svg());
  }
  // The legend's note: where a column has more subsets than there are colours.
  const QString crowded = partitions_.crowdedNote();
  legend->setText(crowded);
  legend->setVisible(!crowded.isEmpty());

  gap->showDovelition(placements, static_cast<std::size_t>(std::max(0, reference->currentIndex())));
  if (reference->currentIndex() != static_cast<int>(partitions_.reference())) {
    // The model's choice is only displayed here; unblocked, it would be sent back to the model as
    // if the user had made it.
    const QSignalBlocker quiet(reference);
    reference->setCurrentIndex(static_cast<int>(partitions_.reference()));
  }
  const bool withTree = partitions_.tree() != nullptr;
  // The order can be chosen only without a tree and with at least two columns to choose from.
  reference->setEnabled(!withTree && reference->count() > 1);
  closeTreeButton->setVisible(withTree);
  root->setVisible(withTree);
  delimitButton->setVisible(withTree);
  openTreeButton->setEnabled(placements != nullptr);
  const std::size_t voters = partitions_.voters();
  const bool canAdd = partitions_.canAddConsensus();
  consensus->setEnabled(canAdd);
  // Disabled, the tooltip says why.
  consensus->setToolTip(
      canAdd ? QString("Append the consensus of the dovelitions to the study: the subsets "
                       "that at least as many of them hold as the box beside says (more "
                       "than half, unless lowered). Save the study from the main window "
                       "to keep it.")
      : partitions_.hasConsensus()
          ? QString("Unavailable: the study has a consensus column already")
      : placements ? QString("Unavailable: a consensus needs at least two dovelitions, and the "
                             "study has %1")
                         .arg(voters)
                   : QString("Unavailable: no study is open"));
  showConsensusMinimum();
  consensusMinimum->setEnabled(canAdd);
  save->setEnabled(!partitions_.svg().isEmpty());
  report->setEnabled(partitions_.study() != nullptr);
  // A new picture starts fitted to the area, which gives up a zoom the user had set.
  fit();
}

// Brings the box to the model's number of votes. With five voters and a minimum of three it reads
// "at least 3 of 5".
void PartitionsWindow::showConsensusMinimum() {
  // Only what differs, so that a number being typed stays as it is.
  const QSignalBlocker quiet(consensusMinimum);
  const std::size_t voters = partitions_.voters();
  // With no voters the range is 1 to 1, so that the upper end never falls below the lower.
  const int most = static_cast<int>(std::max<std::size_t>(voters, 1));
  if (consensusMinimum->minimum() != 1 || consensusMinimum->maximum() != most) {
    consensusMinimum->setRange(1, most);
  }
  const int minimum = static_cast<int>(partitions_.consensusMinimum());
  if (consensusMinimum->value() != minimum) consensusMinimum->setValue(minimum);
  const QString suffix = QString(" of %1").arg(voters);
  if (consensusMinimum->suffix() != suffix) consensusMinimum->setSuffix(suffix);
}

void PartitionsWindow::fit() {
  view->fit(scroll->viewport()->size());
}

void PartitionsWindow::zoomAt(double factor, QPointF at) {
  // The point of the picture under `at` stays where it is on the screen.
  const QPointF onScreen = view->mapTo(scroll->viewport(), at.toPoint());
  // Taken at the old scale, so this has to come before zoomBy.
  const QPointF inPicture = at / view->scale();
  view->zoomBy(factor);
  // Uses the view's scale and not the factor, which the limits may have cut. A point at 200 in the
  // view and 50 on the screen moves to 250 at a factor of 1.25, and the bar is set to 250 - 50 =
  // 200.
  const QPointF now = inPicture * view->scale();
  scroll->horizontalScrollBar()->setValue(static_cast<int>(now.x() - onScreen.x()));
  scroll->verticalScrollBar()->setValue(static_cast<int>(now.y() - onScreen.y()));
}

void PartitionsWindow::zoomIn() {
  const QRect shown = scroll->viewport()->rect();
  // Without a pointer position, the middle of the visible area is what stays in place; it is
  // mapped to the view because zoomAt expects the view's coordinates.
  zoomAt(kZoomStep, view->mapFrom(scroll->viewport(), shown.center()));
}

void PartitionsWindow::zoomOut() {
  const QRect shown = scroll->viewport()->rect();
  // The inverse factor, 0.8, so that one step out undoes one step in while the limits are not
  // reached.
  zoomAt(1 / kZoomStep, view->mapFrom(scroll->viewport(), shown.center()));
}

void PartitionsWindow::zoomToFit() {
  fit();
}

bool PartitionsWindow::eventFilter(QObject* watched, QEvent* event) {
  // Refits only a picture that was fitted; after a zoom by the user, resizing leaves the scale
  // alone. The event is passed on, so the scroll area still handles it.
  if (watched == scroll->viewport() && event->type() == QEvent::Resize && view->fitted()) fit();
  return QWidget::eventFilter(watched, event);
}

// Lists what the check of the study finds. A check that throws becomes a row of the list instead
// of a dialog, so the rest of the window goes on working.
void PartitionsWindow::showFindings() {
  findings->clear();
  if (!partitions_.study()) return;
  QList<QTreeWidgetItem*> items;
  try {
    const dovel::CheckReport report = partitions_.check();
    for (const dovel::Finding& finding : report.findings) {
      QString where;
      if (finding.place.known()) {
        where = "line " + QString::number(finding.place.line);
        if (finding.place.column != 0) where += ", column " + QString::number(finding.place.column);
      }
      items << new QTreeWidgetItem(QStringList{dovel::severityName(finding.severity), where,
                                               fromText(finding.record),
                                               fromText(finding.message)});
    }
    if (report.findings.empty()) {
      items << new QTreeWidgetItem(QStringList{"", "", "", "Nothing to report."});
    }
  } catch (const std::exception& failure) {
    items << new QTreeWidgetItem(QStringList{"error", "", "", QString::fromUtf8(failure.what())});
  }
  findings->addTopLevelItems(items);
}

void PartitionsWindow::setIndex(int position) {
  if (position < 0) return;
  partitions_.setIndex(static_cast<std::size_t>(position));
}

// Fills a square table, one row and one column for each dovelition, with the value of the chosen
// index. Three of them give nine cells, the diagonal included.
void PartitionsWindow::showAgreement() {
  if (index->currentIndex() != static_cast<int>(partitions_.index())) {
    const QSignalBlocker quiet(index);
    index->setCurrentIndex(static_cast<int>(partitions_.index()));
  }
  agreement->clear();
  // Clearing the table removes its cells and headings but keeps its size, so the size is set to
  // zero for the case that there is no comparison.
  agreement->setRowCount(0);
  agreement->setColumnCount(0);
  const std::optional<dovel::Comparison>& comparison = partitions_.comparison();
  if (!comparison) return;
  const int count = static_cast<int>(comparison->dovelitions.size());
  agreement->setRowCount(count);
  agreement->setColumnCount(count);
  QStringList headings;
  for (const auto& dovelition : comparison->dovelitions) headings << fromText(dovelition.heading);
  agreement->setHorizontalHeaderLabels(headings);
  agreement->setVerticalHeaderLabels(headings);
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j < count; ++j) {
      const dovel::Agreement& pair = comparison->agreements[i][j];
      auto* cell = new QTableWidgetItem(indexText(partitions_.agreementValue(i, j)));
      cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      cell->setToolTip(QString("%1 individuals compared, %2 identical subsets")
                           .arg(pair.compared)
                           .arg(pair.identicalSubsets));
      // The table takes ownership of the cell.
      agreement->setItem(i, j, cell);
    }
  }
}

void PartitionsWindow::handleSave() {
  if (partitions_.svg().isEmpty()) return;
  // The suggestion keeps the input's name up to its last dot: "frogs.v2.xml" gives "frogs.v2.svg"
  // in the working folder.
  const QFileInfo input(model_._property_path_input_getter());
  const QString suggested =
      QDir(model_._property_work_dir_getter()).filePath(input.completeBaseName() + ".svg");
  QString path = saveFileName(this, app::title + " - Save Picture", suggested,
                              "SVG picture (*.svg);;PNG image (*.png)");
  if (path.isEmpty()) return;
  // A name typed without a suffix is completed here, after the dialog has returned.
  if (QFileInfo(path).suffix().isEmpty()) path += ".svg";
  try {
    savePicture(path);
  } catch (const std::exception& failure) {
    onFailure(failure);
  }
}

// Saves without a dialog and lets failures through; handleSave catches and reports them.
void PartitionsWindow::savePicture(const QString& path) const {
  partitions_.savePicture(path);
}

void PartitionsWindow::handleExportReport() {
  if (!partitions_.study()) return;
  const QFileInfo input(model_._property_path_input_getter());
  const QString suggested =
      QDir(model_._property_work_dir_getter()).filePath(input.completeBaseName() + ".html");
  QString path =
      saveFileName(this, app::title + " - Export Report", suggested, "HTML page (*.html *.htm)");
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) path += ".html";
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    exportReport(path);
  } catch (const std::exception& failure) {
    // The wait cursor goes before the failure is reported, as the report may be a dialog the user
    // has to answer.
    QApplication::restoreOverrideCursor();
    onFailure(failure);
    return;
  }
  QApplication::restoreOverrideCursor();
  status->setText("Report written to " + QDir::toNativeSeparators(path));
}

void PartitionsWindow::exportReport(const QString& path) const {
  // The alignment open in the gap panel, with the panel's distances, adds the barcode gap.
  const dovel::Alignment* alignment = gap ? gap->alignment() : nullptr;
  if (alignment) {
    partitions_.exportReport(path, alignment, gap->settings(), gap->alignmentPath());
  } else {
    partitions_.exportReport(path);
  }
}

void PartitionsWindow::handleOpenTree() {
  if (!partitions_.placements()) return;
  // The folder of the last tree opened, else the study's.
  const QString path =
      openFileName(this, app::title + " - Open Tree", partitions_.treeFolder(),
                   "Trees (*.nwk *.newick *.tre *.tree *.treefile *.nex *.nexus);;All files (*)");
  if (path.isEmpty()) return;
  // Kept before the file is read, so that after a failure the next dialog still begins in the same
  // folder.
  partitions_.setTreeFolder(QFileInfo(path).absolutePath());
  try {
    openTree(path);
  } catch (const std::exception& failure) {
    onFailure(failure);
  }
}

// Reads a tree without a dialog. A failure is passed on to the caller once the cursor is restored,
// and the root box, the findings and the status then stay untouched.
void PartitionsWindow::openTree(const QString& path) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    partitions_.openTree(path);
  } catch (...) {
    QApplication::restoreOverrideCursor();
    throw;
  }
  // A tree just opened is shown as its file writes it, whatever root was chosen for the one
  // before.
  root->setCurrentIndex(PartitionsModel::AsWritten);
  showFindings();
  status->setText(summary());
  QApplication::restoreOverrideCursor();
}

// Roots the tree and shows the choice in the box. A choice with midpoint set is shown as such even
// if it names an outgroup. When the model throws, the box is not touched here and handleRoot puts
// it back.
void PartitionsWindow::rootTree(const dovel::RootChoice& choice) {
  if (!partitions_.treeAsRead()) return;
  partitions_.rootTree(choice);
  root->setCurrentIndex(choice.midpoint           ? PartitionsModel::AtMidpoint
                        : choice.outgroup.empty() ? PartitionsModel::AsWritten
                                                  : PartitionsModel::OnOutgroup);
  showFindings();
  status->setText(summary());
}

// Acts on an entry the user picked. The box already shows that entry, so each way out without a
// new root has to set it back to the root in use.
void PartitionsWindow::handleRoot(int choice) {
  dovel::RootChoice asked;
  if (choice == PartitionsModel::AtMidpoint) asked.midpoint = true;
  if (choice == PartitionsModel::OnOutgroup) {
    const QString tips = askOutgroup(this, partitions_.outgroup());
    // Empty parts and surrounding spaces are dropped, so " A, B ,," gives the tips "A" and "B". A
    // cancelled dialog gives an empty text and therefore no tips.
    for (const QString& tip : tips.split(',', Qt::SkipEmptyParts)) {
      if (!tip.trimmed().isEmpty()) asked.outgroup.push_back(tip.trimmed().toStdString());
    }
    if (asked.outgroup.empty()) {
      // Nothing asked: the root stays where it was.
      root->setCurrentIndex(partitions_.rootShown());
      return;
    }
    // Stored before the rooting is tried, so a list with a mistyped tip is offered again for
    // correction.
    partitions_.setOutgroup(tips);
  }
  try {
    rootTree(asked);
  } catch (const std::exception& failure) {
    root->setCurrentIndex(partitions_.rootShown());
    onFailure(failure);
  }
}

void PartitionsWindow::closeTree() {
  // When the model reports nothing closed, the findings and the status are left alone; followModel
  // relies on this, as it calls here for every new file.
  if (!partitions_.closeTree()) return;
  if (!partitions_.placements()) return;
  showFindings();
  status->setText(summary());
}

void PartitionsWindow::addConsensus() {
  if (!partitions_.placements() || !partitions_.study()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QString refused;
  // There are two ways to fail: an exception goes to the failure handler, while a refusal comes
  // back as text for the status line. An empty text means the consensus was added.
  try {
    refused = partitions_.addConsensus();
  } catch (const std::exception& failure) {
    QApplication::restoreOverrideCursor();
    onFailure(failure);
    return;
  }
  QApplication::restoreOverrideCursor();
  // Nothing to append: said here, with the threshold and how to lower it.
  if (!refused.isEmpty()) status->setText(refused);
}

// Adds the button, shortcut and menu that open the window. The model is captured by reference and
// must outlive the owner, whose end also cuts these connections.
QAction* addPartitionsAction(QWidget& owner, QToolBar& toolBar, AppModel& model,
                             PartitionsWindow::FailureHandler onFailure) {
  const QIcon icon =
      VectorIcon(common::resources::get_local(app::resources::package(), "icons/partitions.svg"),
                 app::skin::colormap);
  auto* action = new QAction(icon, "&Partitions", &owner);
  action->setObjectName("partitions");
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  action->setStatusTip("Show the partitions of the study");
  action->setToolTip("Show the partitions of the study (Ctrl+P)");
  // The window, made on first use; it shows itself before it builds the picture.
  auto window = [&owner, &model, onFailure] {
    // Looked up by object name, so one owner has one window. The name set below must stay the
    // same, or each click would make another window.
    auto* found = owner.findChild<PartitionsWindow*>("partitionsWindow");
    if (!found) {
      found = new PartitionsWindow(model, &owner, true);
      found->setObjectName("partitionsWindow");
      if (onFailure) found->onFailure = onFailure;
    }
    found->show();
    found->raise();
    found->activateWindow();
    return found;
  };
  QObject::connect(action, &QAction::triggered, &owner, window);

  auto* menu = new QMenu(&owner);
  menu->setObjectName("partitionsMenu");
  // Not the action itself: a menu that holds its own action would loop in the shortcut's lookup.
  auto* show = menu->addAction(icon, "&Partitions\tCtrl+P");
  show->setObjectName("partitionsShow");
  show->setStatusTip(action->statusTip());
  QObject::connect(show, &QAction::triggered, &owner, window);
  auto* openTree = menu->addAction("Open &Tree...");
  openTree->setObjectName("partitionsOpenTree");
  openTree->setStatusTip("Show the partitions of the study beside a tree");
  QObject::connect(openTree, &QAction::triggered, &owner, [window] {
    // Showing a new window queues its build first, and calls queued to the same object run in
    // order, so handleOpenTree finds the placements it needs.
    PartitionsWindow* shown = window();
    // Once the picture is built, so that the tree is drawn over the study shown.
    QMetaObject::invokeMethod(
        shown, [shown] { shown->handleOpenTree(); }, Qt::QueuedConnection);
  });
  action->setMenu(menu);
  toolBar.addAction(action);
  if (auto* button = qobject_cast<QToolButton*>(toolBar.widgetForAction(action))) {
    // A click on the button opens the window, and the arrow beside it opens the menu.
    button->setPopupMode(QToolButton::MenuButtonPopup);
  }
  // The menu's entries are actions of their own, so each is bound to the property; disabling the
  // button's action would not disable them.
  gui::bind(model.properties()["ready"], action, &QAction::setEnabled);
  gui::bind(model.properties()["ready"], show, &QAction::setEnabled);
  gui::bind(model.properties()["ready"], openTree, &QAction::setEnabled);
  return action;
}

}  // namespace gui
