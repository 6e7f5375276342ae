/*
 * Computes the barcode gap table beside the picture and keeps it in step with the open alignment,
 * the dovelition last given and the distance model chosen. A change to one of these recalculates
 * table_, and fill() turns the result into the summary line and the rows. Opening a file throws on
 * failure, and handleOpen() passes that on to onFailure, while recompute() catches its own failure
 * and shows the message in the summary. The placements are only pointed to, so showDovelition must
 * be given others, or null, before they go away.
 */
#include "dovel_parser/gui/alignment_gap.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QVBoxLayout>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/gui/app/globals.h"
#include "dovel_parser/gui/partitions.h"
#include "dovel_parser/sequences/distance.h"

namespace gui {

void drawGapPanel(PartitionsWindow& window, QHBoxLayout& controls) {
  // The panel is made without a parent, and only its button is placed here. Both callbacks hold
  // the window by reference, so they must not be called once the window is gone.
  window.gap = new GapPanel;
  window.gap->setObjectName("gapPanel");
  window.gap->askPath = [&window] {
    return window.openFileName(&window, app::title + " - Open Alignment", QString(),
                               "Alignments (*.fasta *.fas *.fa *.fna *.phy *.phylip *.aln);;"
                               "All files (*)");
  };
  window.gap->onFailure = [&window](const std::exception& failure) { window.onFailure(failure); };
  controls.addWidget(window.gap->openButton);
}

QString gapNumberText(const std::optional<double>& value) {
  if (!value) return QStringLiteral("-");
  // Never "-0".
  return QString::number(*value == 0 ? 0.0 : *value, 'g', 4);
}

GapPanel::GapPanel(QWidget* parent) : QWidget(parent) {
  draw();
  hide();
}

GapPanel::~GapPanel() = default;

void GapPanel::draw() {
  // Belongs to the window's controls and not to the panel's own layout, so it can still be clicked
  // while the panel is hidden.
  openButton = new QPushButton("Open &Alignment...");
  openButton->setObjectName("openAlignment");
  openButton->setToolTip(
      "Read the specimens' aligned sequences (FASTA or PHYLIP) and show the barcode gap of each "
      "subset beside the picture");
  connect(openButton, &QPushButton::clicked, this, &GapPanel::handleOpen);

  model = new QComboBox;
  model->setObjectName("gapModel");
  for (const dovel::DistanceModel m : dovel::kDistanceModels) {
    model->addItem(dovel::distanceModelName(m));
  }
  model->setToolTip("The distance: the share of differing sites, or a corrected distance");
  // Connected only after the items are in: the first addItem moves the index from -1 to 0, and a
  // recompute() at that moment would reach fill() while summary and rows are still null.
  connect(model, &QComboBox::currentIndexChanged, this, [this] { recompute(); });
  closeButton = new QPushButton("Close");
  closeButton->setObjectName("closeAlignment");
  connect(closeButton, &QPushButton::clicked, this, &GapPanel::closeAlignment);

  summary = new QLabel;
  summary->setObjectName("gapSummary");
  summary->setWordWrap(true);

  rows = new QTableWidget(0, 5);
  rows->setObjectName("gap");
  rows->setHorizontalHeaderLabels(
      {"Subset", "Members", "Largest inside", "Nearest outside", "Gap"});
  rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
  rows->verticalHeader()->hide();
  rows->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(new QLabel("Barcode gap,"));
  top->addWidget(model);
  top->addStretch(1);
  top->addWidget(closeButton);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(top);
  layout->addWidget(summary);
  layout->addWidget(rows, 1);
}

void GapPanel::handleOpen() {
  // Without askPath the result is the same as a cancelled dialog: an empty path, and nothing
  // changes.
  const QString path = askPath ? askPath() : QString();
  if (path.isEmpty()) return;
  try {
    openAlignment(path);
  } catch (const std::exception& failure) {
    if (onFailure) onFailure(failure);
  }
}

dovel::BarcodeGapSettings GapPanel::settings() const {
  dovel::BarcodeGapSettings settings;
  // The combo box was filled in the order of kDistanceModels, so its index picks the model
  // directly; -1, for no current item, falls back to the first.
  settings.distance.model = dovel::kDistanceModels[std::max(0, model->currentIndex())];
  settings.match = dovel::IdMatch::Loose;
  return settings;
}

void GapPanel::openAlignment(const QString& path) {
  // Override cursors stack, so this one needs exactly one restore on each way out, the failing one
  // included.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    auto alignment = std::make_unique<dovel::Alignment>(
        dovel::readAlignmentFile(QFileInfo(path).filePath().toStdString()));
    // Stays empty while no dovelition is given. The alignment opens all the same, and a later
    // showDovelition computes the table.
    std::optional<dovel::BarcodeGapTable> table;
    if (placements_ && dovelition_ < placements_->dovelitions.size()) {
      table = dovel::barcodeGap(*placements_, dovelition_, *alignment, settings(), "the study");
    }
    // The members change only once both the reading and the calculation have succeeded, so
    // alignment, name, path and table always belong together.
    alignment_ = std::move(alignment);
    alignmentName_ = QFileInfo(path).fileName();
    alignmentPath_ = path;
    table_ = std::move(table);
  } catch (...) {
    QApplication::restoreOverrideCursor();
    throw;
  }
  QApplication::restoreOverrideCursor();
  fill();
  show();
  emit alignmentChanged();
}

void GapPanel::closeAlignment() {
  alignment_.reset();
  table_.reset();
  alignmentName_.clear();
  alignmentPath_.clear();
  fill();
  hide();
  emit alignmentChanged();
}

void GapPanel::showDovelition(const dovel::Placements* placements, std::size_t dovelition) {
  placements_ = placements;
  dovelition_ = dovelition;
  openButton->setEnabled(placements != nullptr);
  recompute();
}

void GapPanel::recompute() {
  // Dropped first, so that after a failure table() gives null and not the gap of the former
  // dovelition or model.
  table_.reset();
  if (alignment_ && placements_ && dovelition_ < placements_->dovelitions.size()) {
    try {
      table_ = dovel::barcodeGap(*placements_, dovelition_, *alignment_, settings(), "the study");
    } catch (const std::exception& failure) {
      // Another study that the alignment does not fit: said in the summary.
      summary->setText(QString::fromUtf8(failure.what()));
      rows->setRowCount(0);
      // Going on to fill() would clear the message just set, because table_ is empty.
      return;
    }
  }
  fill();
}

void GapPanel::fill() {
  rows->setRowCount(0);
  if (!table_) {
    summary->clear();
    return;
  }
  const dovel::BarcodeGapTable& table = *table_;
  // The total is the sum of both counts: 3 subsets with a gap and 2 without read "3 of 5 subsets".
  summary->setText(QString("%1: %2 of %3 subsets of %4 have a gap (%5 sequences)")
                       .arg(alignmentName_)
                       .arg(table.withGap)
                       .arg(table.withGap + table.withoutGap)
                       .arg(QString::fromStdString(table.dovelition))
                       .arg(table.sequences));
  rows->setRowCount(static_cast<int>(table.rows.size()));
  for (int r = 0; r < rows->rowCount(); ++r) {
    const dovel::BarcodeGapRow& row = table.rows[static_cast<std::size_t>(r)];
    // In the order of the header labels set in draw(); the loop below counts on exactly five.
    const QString cells[] = {QString::fromStdString(row.subset),
                             QString::number(row.members.size()), gapNumberText(row.largestInside),
                             gapNumberText(row.nearestOutside), gapNumberText(row.gap)};
    for (int c = 0; c < 5; ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      if (c > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (!row.nearestMember.empty()) {
        item->setToolTip(QString("nearest outside: %1 to %2")
                             .arg(QString::fromStdString(row.nearestMember),
                                  QString::fromStdString(row.nearestIndividual)));
      }
      // The colour follows hasGap(), not the mere presence of a number; a row whose gap is "-"
      // keeps the default colour.
      if (c == 4 && row.gap)
        item->setForeground(row.hasGap() ? QColor(0x1b9e77) : QColor(0xd95f02));
      rows->setItem(r, c, item);
    }
  }
  // Wide enough for every column, so that the gap is never scrolled out of sight.
  rows->resizeColumnsToContents();
  // Columns, both frame edges, room for the scroll bar and 8 spare pixels: 400 + 2 * 1 + 16 + 8
  // asks for 426. The cap of 520 keeps long subset names from widening the panel without end.
  const int wide = rows->horizontalHeader()->length() + 2 * rows->frameWidth() +
                   rows->verticalScrollBar()->sizeHint().width() + 8;
  setMinimumWidth(std::min(wide, 520));
}

}  // namespace gui
