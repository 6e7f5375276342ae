// The barcode gap beside the partitions' picture: "Open Alignment..." reads the specimens' aligned
// sequences, and a table then lists, for each subset of the dovelition the picture is ordered by,
// its largest distance inside against its nearest distance outside and the gap between them,
// subsets without a gap first. The panel stays hidden until an alignment is opened.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "dovel_parser/document/placement.h"
#include "dovel_parser/sequences/alignment.h"
#include "dovel_parser/tools/barcode_gap.h"

namespace gui {

class GapPanel : public QWidget {
  Q_OBJECT

 public:
  explicit GapPanel(QWidget* parent = nullptr);
  ~GapPanel() override;

  // Reads the alignment and shows the gap of the dovelition last given; raises dovel::Error and
  // then keeps what was shown.
  void openAlignment(const QString& path);
  // Hides the panel and forgets the alignment.
  void closeAlignment();
  // The dovelition at that position of the placements (kept alive by the caller), whose subsets
  // the table lists once an alignment is open; null clears the table.
  void showDovelition(const dovel::Placements* placements, std::size_t dovelition);
  // Asks for an alignment file (askPath) and opens it, showing a failure through onFailure.
  void handleOpen();

  // The gap shown, or null.
  const dovel::BarcodeGapTable* table() const noexcept { return table_ ? &*table_ : nullptr; }
  bool hasAlignment() const noexcept { return alignment_ != nullptr; }
  // The alignment open, or null, with the file it was read from.
  const dovel::Alignment* alignment() const noexcept { return alignment_.get(); }
  const QString& alignmentPath() const noexcept { return alignmentPath_; }
  // The distances chosen in the panel, with ids matched loosely as the panel matches them.
  dovel::BarcodeGapSettings settings() const;

  // The file to open ("" for none), and who shows a failure; set by the window.
  std::function<QString()> askPath;
  std::function<void(const std::exception&)> onFailure;

  QPushButton* openButton = nullptr;  // placed by the window among its controls
  QComboBox* model = nullptr;
  QLabel* summary = nullptr;
  QTableWidget* rows = nullptr;
  QPushButton* closeButton = nullptr;

 signals:
  // The alignment was opened or closed: the panel is shown or hidden.
  void alignmentChanged();

 private:
  void draw();
  void recompute();
  void fill();

  std::unique_ptr<dovel::Alignment> alignment_;
  QString alignmentName_;
  QString alignmentPath_;
  const dovel::Placements* placements_ = nullptr;
  std::size_t dovelition_ = 0;
  std::optional<dovel::BarcodeGapTable> table_;
};

// A distance as the table shows it: four significant digits, "-" for none.
QString gapNumberText(const std::optional<double>& value);

}  // namespace gui
