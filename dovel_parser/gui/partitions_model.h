// What the partitions window shows, apart from its widgets: the study, where its individuals stand
// in each dovelition, the picture of the partitions (alone or beside a tree) with its SVG text, the
// tree as read and as rooted, the agreement between the dovelitions by the index chosen, the
// individuals whose companions change from one dovelition to another, and the threshold of the
// consensus. The model computes all of it and signals each change; the window builds its widgets
// from it and forwards what the user does. It knows no widget, so that it is tested without one.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dovel_parser/document/placement.h"
#include "dovel_parser/gui/model.h"
#include "dovel_parser/sequences/alignment.h"
#include "dovel_parser/tools/barcode_gap.h"
#include "dovel_parser/tools/check.h"
#include "dovel_parser/tools/compare.h"
#include "dovel_parser/tools/picture.h"
#include "dovel_parser/tree/newick.h"
#include "dovel_parser/tree/root_choice.h"

namespace gui {

class PartitionsModel : public QObject {
  Q_OBJECT

 public:
  // The root list's choices, in the order the window lists them.
  enum RootShown { AsWritten = 0, AtMidpoint = 1, OnOutgroup = 2 };

  // Follows nothing by itself: the window hands it the study to show. The consensus is an edit of
  // `app`'s study.
  explicit PartitionsModel(AppModel& app, QObject* parent = nullptr);
  ~PartitionsModel() override;

  // ---- The study and its builds ----

  // The study to show, or null; nothing is computed until `build`.
  void setStudy(const StudyPtr& study);
  const StudyPtr& study() const noexcept { return study_; }
  // The application model's study when `dataset` is its dataset, else null.
  StudyPtr studyOf(const DovelPtr& dataset) const;

  // Begins a build of the study: counts it as a new generation, forgets what the last build
  // computed, places the individuals and draws the picture with the first dovelition as the
  // reference. A failure to place or draw is signalled (`failed`) and leaves nothing drawn.
  // Returns the build's generation.
  std::uint64_t build();
  // Ends the build of that generation: the individuals' stability and the agreement between the
  // dovelitions. False, with nothing done, when a newer build has begun since (the study changed
  // while this one waited).
  bool finishBuild(std::uint64_t generation);
  // The builds begun so far.
  std::uint64_t generation() const noexcept { return generation_; }

  // Where each individual stands in each dovelition, or null when no study is placed.
  const dovel::Placements* placements() const noexcept { return placements_.get(); }
  // The headings of the dovelitions, in the study's order.
  QStringList dovelitionHeadings() const;

  // ---- The picture ----

  // The partitions' picture, or null (beside a tree, or nothing drawn).
  const dovel::Picture* picture() const noexcept { return picture_.get(); }
  // The figure beside the tree, or null.
  const dovel::TreePicture* treePicture() const noexcept { return treePicture_.get(); }
  // The SVG text of whichever is drawn; empty when nothing is.
  const QByteArray& svg() const noexcept { return svg_; }
  // Draws the picture again from the placements, the tree and the reference.
  void redraw();
  // The position of the reference dovelition, by which the picture orders the individuals.
  std::size_t reference() const noexcept { return reference_; }
  // Draws the picture with the dovelition at that position as the reference.
  void setReference(std::size_t position);
  // The legend's note where a column holds more subsets than the picture has colours; empty
  // otherwise.
  QString crowdedNote() const;

  // ---- The agreement ----

  // The names of the agreement indices for people, in the order of the window's list.
  static QStringList indexNames();
  std::size_t index() const noexcept { return index_; }
  // Chooses the index at that position of `indexNames`.
  void setIndex(std::size_t position);
  // The agreement of every pair of dovelitions, once the build has finished.
  const std::optional<dovel::Comparison>& comparison() const noexcept { return comparison_; }
  // The chosen index of the agreement between the dovelitions at those positions.
  std::optional<double> agreementValue(std::size_t row, std::size_t column) const;

  // ---- The unstable individuals ----

  // Per individual of the placements, the share of pairs of dovelitions that give it the same
  // companions (none where fewer than two place it); empty until the build has finished.
  const std::vector<std::optional<double>>& shares() const noexcept { return shares_; }
  // How many individuals have a share below 1.
  std::size_t unstable() const noexcept { return unstable_; }

  // ---- The tree ----

  // Reads the first tree of the file and draws the study beside it, rooted as written; raises
  // dovel::Error and then keeps what was shown.
  void openTree(const QString& path);
  // Roots the tree as read as chosen (the midpoint, an outgroup, or none: as written) and draws
  // the study beside it; raises dovel::Error and then keeps what was shown. Without a tree, does
  // nothing.
  void rootTree(const dovel::RootChoice& choice);
  // Back to the picture without a tree (drawn again only when a study is placed); false when no
  // tree was shown.
  bool closeTree();
  // The tree drawn beside the study, rooted as chosen, or null.
  const dovel::PhyloTree* tree() const noexcept { return tree_.get(); }
  // The tree as its file writes it, or null.
  const dovel::PhyloTree* treeAsRead() const noexcept { return treeAsRead_.get(); }
  // How the tree was rooted, for the figure's legend; empty as written.
  const std::string& rootNote() const noexcept { return rootNote_; }
  // The choice of the root list that the root note tells.
  RootShown rootShown() const;
  // The file name and the path of the tree shown; empty without one.
  const QString& treeName() const noexcept { return treeName_; }
  const QString& treePath() const noexcept { return treePath_; }
  // Where the next tree is looked for: the folder of the tree chosen last, else the study's.
  QString treeFolder() const;
  void setTreeFolder(const QString& folder) { treeFolder_ = folder; }
  // The outgroup's tips last asked for, as typed.
  const QString& outgroup() const noexcept { return outgroup_; }
  void setOutgroup(const QString& tips) { outgroup_ = tips; }

  // ---- The consensus ----

  // The dovelitions placed, which vote for the consensus subsets.
  std::size_t voters() const noexcept;
  // Whether the study holds a dovelition labelled "consensus" already.
  bool hasConsensus() const;
  // At least two voters and no consensus yet.
  bool canAddConsensus() const { return voters() >= 2 && !hasConsensus(); }
  // The least number of dovelitions that must hold a consensus subset: more than half of them,
  // set anew whenever their number changes, unless chosen otherwise since.
  std::size_t consensusMinimum() const noexcept { return consensusMinimum_; }
  // The threshold chosen, within 1 and the number of voters.
  void setConsensusMinimum(std::size_t minimum);
  // Appends the consensus of the dovelitions to the application model's study (see
  // AppModel::edit), taking the subsets that at least `consensusMinimum` of them hold. Where none
  // qualifies, nothing changes and the text returned says why, with the threshold and how to lower
  // it; otherwise it is empty. Raises dovel::Error when the edit fails.
  QString addConsensus();
  // Whether the application model's change now under way is this model's own consensus edit
  // (which keeps the tree shown).
  bool editing() const noexcept { return editing_; }

  // ---- Texts and files ----

  // The status line's summary: the counts, the unstable individuals and the tree; empty without
  // placements.
  QString summary() const;
  // The check of the study as read (beside the tree, when one is shown); raises what the check
  // raises.
  dovel::CheckReport check() const;
  // Writes the picture, as PNG when the name ends in .png and as SVG otherwise, replacing the file
  // only once it is whole; raises dovel::Error.
  void savePicture(const QString& path) const;
  // Writes the report page of the study as shown, with its tree, replacing the file only once it
  // is whole; raises dovel::Error.
  // With an alignment, the page has its barcode gap section, measured as `gap` says.
  void exportReport(const QString& path, const dovel::Alignment* alignment = nullptr,
                    const dovel::BarcodeGapSettings& gap = {},
                    const QString& alignmentPath = {}) const;

 signals:
  void studyChanged();
  // The placements were dropped or computed anew (and with them the dovelitions' headings).
  void placementsChanged();
  // The picture, the tree's figure or its SVG text changed, also to nothing.
  void pictureChanged();
  void stabilityChanged();
  void comparisonChanged();
  void indexChanged();
  void treeChanged();
  void consensusMinimumChanged();
  // Placing or drawing failed; what was computed is dropped.
  void failed(const std::exception& failure);

 private:
  void clearPicture();
  void followVoters();

  AppModel& app_;
  StudyPtr study_;
  std::unique_ptr<dovel::Placements> placements_;
  std::unique_ptr<dovel::Picture> picture_;
  std::unique_ptr<dovel::TreePicture> treePicture_;
  QByteArray svg_;
  std::size_t reference_ = 0;
  std::size_t index_ = 0;
  std::unique_ptr<dovel::PhyloTree> tree_;  // rooted as chosen
  std::unique_ptr<dovel::PhyloTree> treeAsRead_;
  std::string rootNote_;  // how tree_ was rooted, for the figure's legend
  QString outgroup_;      // the tips last asked for
  QString treeName_;
  QString treeFolder_;  // the folder of the tree chosen last: the next Open Tree starts there
  QString treePath_;
  std::optional<dovel::Comparison> comparison_;
  std::vector<std::optional<double>> shares_;
  std::size_t unstable_ = 0;
  std::uint64_t generation_ = 0;  // counts the builds, so that a stale one stops
  std::size_t consensusMinimum_ = 1;
  std::size_t votersSeen_ = 0;  // the voters the threshold was last set for; 0 before any
  bool editing_ = false;        // the application model's change is this model's own edit
};

// The PNG image of an SVG picture at its own size, on white; empty when it cannot be drawn.
QByteArray renderPng(const QByteArray& svg);

// The text of an agreement index as the command line shows it: three decimals, never "-0.000",
// and "-" where there is none.
QString indexText(const std::optional<double>& value);

// How many subsets each column of a figure draws (the figures colour them by the library's one
// rule, which keeps neighbours apart).
std::vector<std::size_t> subsetsDrawn(const dovel::Picture& picture);
std::vector<std::size_t> subsetsDrawn(const dovel::TreePicture& picture);

}  // namespace gui
