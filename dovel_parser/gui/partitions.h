// The partitions window: the picture of the open study's partitions, its check findings and how far
// its partitions agree, beside the main window. It follows the model's study, so it shows the
// study of whichever file was opened last, and the picture, the findings and the agreement all come
// from the model's one read of the file: nothing here reads the study again.
//
// The picture fits the window when it is drawn and can be zoomed (Ctrl++, Ctrl+-, Ctrl+0 to fit
// again, or Ctrl and the wheel); the individuals whose companions change from one dovelition to
// another are marked beside the rows. "Open Tree..." draws the study beside a phylogenetic tree
// instead, and "Add consensus" appends the consensus column to the study in the model, an edit that
// the main window's Save actions then write. "Export Report..." writes the page of `dovel report`
// for the study as shown, with its tree.
//
// What it shows and computes lives in its PartitionsModel (partitions_model.h); the window builds
// its widgets from the model, follows the model's signals and forwards what the user does.
#pragma once

#include <QAction>
#include <QByteArray>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QWidget>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "dovel_parser/document/placement.h"
#include "dovel_parser/gui/model.h"
#include "dovel_parser/gui/partitions_model.h"
#include "dovel_parser/tools/compare.h"
#include "dovel_parser/tools/picture.h"
#include "dovel_parser/tree/newick.h"
#include "dovel_parser/tree/root_choice.h"

class QSvgRenderer;
class QHBoxLayout;

namespace gui {

class GapPanel;  // alignment_gap.h

// The picture drawn at a scale, with what lies under the mouse as a tooltip: the individual (or
// the subset, beside a tree), its subset and score. It is drawn in strips as they come into view,
// each kept until the scale changes, so that scrolling a large picture stays smooth.
class PictureView : public QWidget {
  Q_OBJECT

 public:
  explicit PictureView(QWidget* parent = nullptr);
  ~PictureView() override;

  // The partitions' picture, its SVG text and the placements it was drawn from (kept alive by the
  // caller); null clears the view.
  void setPicture(const dovel::Picture* picture, const dovel::Placements* placements,
                  const QByteArray& svg);
  // The figure beside a tree, with the tree it was drawn from.
  void setTreePicture(const dovel::TreePicture* picture, const dovel::PhyloTree* tree,
                      const dovel::Placements* placements, const QByteArray& svg);
  // Per individual of the placements, the share of pairs of dovelitions that give it the same
  // companions (none where fewer than two place it); those below 1 are marked.
  void setStability(std::vector<std::optional<double>> shares);

  // The whole picture within an area of that size.
  void fit(QSize area);
  // The scale times the factor, within bounds; the view takes the size the new scale gives.
  void zoomBy(double factor);
  bool fitted() const noexcept { return fitted_; }
  double scale() const noexcept { return scale_; }
  // The picture's own size, in pixels at scale 1.
  QSizeF pictureSize() const;
  // The rows marked as holding an unstable individual.
  std::size_t markedRows() const;

  // What the tooltip says at a point of the view; empty where nothing is drawn.
  QString describeAt(QPointF point) const;

 signals:
  // Ctrl and the wheel: steps in (positive) or out, at a point of the view.
  void zoomAsked(int steps, QPointF at);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void setSvg(const QByteArray& svg);
  void resizeToScale();
  void markRows();
  QString describePicture(double x, double y) const;
  QString describeTree(double x, double y) const;
  QString stabilityOf(std::uint32_t individual) const;
  const QPixmap& strip(int index);

  const dovel::Picture* picture_ = nullptr;
  const dovel::TreePicture* treePicture_ = nullptr;
  const dovel::PhyloTree* tree_ = nullptr;
  const dovel::Placements* placements_ = nullptr;
  std::unique_ptr<QSvgRenderer> renderer_;
  std::vector<std::optional<double>> shares_;
  std::vector<bool> rowMarked_;
  std::map<int, QPixmap> strips_;
  double scale_ = 1;
  bool fitted_ = true;
};

class PartitionsWindow : public QWidget {
  Q_OBJECT

 public:
  using SaveFileName = std::function<QString(QWidget* parent, const QString& caption,
                                             const QString& suggested, const QString& filters)>;
  using OpenFileName = std::function<QString(QWidget* parent, const QString& caption,
                                             const QString& folder, const QString& filters)>;
  using FailureHandler = std::function<void(const std::exception&)>;

  // `later`: the window draws the model's study only once it is shown and painted, with its status
  // saying so meanwhile; otherwise at once.
  explicit PartitionsWindow(AppModel& model, QWidget* parent = nullptr, bool later = false);
  ~PartitionsWindow() override;

  // Shows the study: the picture of its dataset and the check of that same read; null clears
  // the window.
  void showStudy(const StudyPtr& study);
  // Redraws the picture with the dovelition at that position of the list as the reference.
  void setReference(int index);
  // Shows the agreement by the index at that position of the list.
  void setIndex(int index);
  // Asks where to save the picture and writes it there, as PNG when the name ends in .png and as
  // SVG otherwise.
  void handleSave();
  // Writes the picture, replacing the file only once it is whole; raises dovel::Error.
  void savePicture(const QString& path) const;
  // Asks where to export the report page of the study as shown (with its tree) and writes it.
  void handleExportReport();
  // Writes the report page of the study as shown, replacing the file only once it is whole;
  // raises dovel::Error.
  void exportReport(const QString& path) const;
  // Asks for a tree file and draws the study beside its first tree.
  void handleOpenTree();
  // Reads the first tree of the file and draws the study beside it; raises dovel::Error and then
  // keeps what was shown.
  void openTree(const QString& path);
  // Back to the picture without a tree.
  void closeTree();
  // Roots the tree as read as chosen (the midpoint, an outgroup, or none: as written) and draws
  // the study beside it, the figure saying how it was rooted; raises dovel::Error and then keeps
  // what was shown.
  void rootTree(const dovel::RootChoice& choice);
  // The choice of the root list: as written, at the midpoint, or on an outgroup asked for.
  void handleRoot(int choice);
  // Appends the consensus of the dovelitions to the model's study (see AppModel::edit), taking
  // the subsets that at least consensusMinimum of them hold. Where none qualifies, the status line
  // says so, with the threshold and how to lower it, and nothing changes.
  void addConsensus();
  // The zoom of the picture: in, out, and the whole picture in the window again.
  void zoomIn();
  void zoomOut();
  void zoomToFit();

  // The platform's file dialogs, or a test's answers.
  SaveFileName saveFileName;
  OpenFileName openFileName;
  // Who shows a failure; by default a message box.
  FailureHandler onFailure;
  // Asks for the outgroup's tips, as text with commas between them; by default an input dialog.
  std::function<QString(QWidget* parent, const QString& suggested)> askOutgroup;

  QComboBox* reference = nullptr;
  QPushButton* openTreeButton = nullptr;
  QPushButton* closeTreeButton = nullptr;
  QComboBox* root = nullptr;             // how the tree is rooted, shown with a tree
  QPushButton* delimitButton = nullptr;  // "Delimit on this tree...", while a tree is shown
  QPushButton* consensus = nullptr;
  // The least number of dovelitions that must hold a consensus subset.
  QSpinBox* consensusMinimum = nullptr;
  QPushButton* save = nullptr;
  QPushButton* report = nullptr;
  QScrollArea* scroll = nullptr;
  PictureView* view = nullptr;
  QLabel* legend = nullptr;
  QTreeWidget* findings = nullptr;
  QComboBox* index = nullptr;
  QTableWidget* agreement = nullptr;
  QLabel* status = nullptr;
  // The barcode gap beside the picture, once an alignment is opened.
  GapPanel* gap = nullptr;

  const QByteArray& svg() const noexcept { return partitions_.svg(); }
  // The tree drawn beside the study, or null.
  const dovel::PhyloTree* tree() const noexcept { return partitions_.tree(); }
  // What the window shows, apart from its widgets.
  PartitionsModel& partitions() noexcept { return partitions_; }
  const PartitionsModel& partitions() const noexcept { return partitions_; }

 signals:
  // The picture, the marks, the findings and the agreement of the current study are all shown.
  void built();

 protected:
  // Follows the size of the picture's area.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void draw();
  void act();
  // Shows what the model changes.
  void listen();
  // The model's `dovel` changed: shows the model's study, whose dataset it is.
  void followModel(const DovelPtr& dataset);
  void build();
  void finishBuild(std::uint64_t generation);
  // The picture of the model as it now stands, with the controls that depend on it.
  void showPicture();
  void showReferences();
  void showConsensusMinimum();
  void showFindings();
  void showAgreement();
  void fit();
  void zoomAt(double factor, QPointF at);
  QString summary() const { return partitions_.summary(); }

  AppModel& model_;
  PartitionsModel partitions_;
  bool waiting_ = false;  // a study to build once the window is shown
  bool busy_ = false;     // the wait cursor shows
};

// Makes the window's gap panel, its "Open Alignment..." button among the controls and its file
// dialog the window's (alignment_gap.cpp).
void drawGapPanel(PartitionsWindow& window, QHBoxLayout& controls);

// Adds the "&Partitions" action to the tool bar (shortcut Ctrl+P), enabled while the model holds a
// study, opening the window (one, made on first use as a window of its own parented to `owner`);
// the tool button's menu holds it and "Open &Tree...", which opens the window and asks for a tree.
QAction* addPartitionsAction(QWidget& owner, QToolBar& toolBar, AppModel& model,
                             PartitionsWindow::FailureHandler onFailure);

}  // namespace gui
