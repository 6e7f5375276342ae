/*
 * Turns a study, and a tree if one is open, into what the window shows: the placements first, then
 * the picture and its SVG, then stability and agreement. build() does the first two and returns a
 * number that finishBuild() takes to do the rest. A change of reference, root or tree goes through
 * redraw() and reuses the placements. Pictures depend on the placements and the tree, so
 * clearPicture() runs before either is replaced. Failures in placing and drawing go out through
 * failed(); those in reading, rooting, voting and writing are thrown to the caller.
 */
#include "dovel_parser/gui/partitions_model.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <set>
#include <string>

#include "common/svg_picture.h"
#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/document/layout.h"
#include "dovel_parser/gui/app/globals.h"
#include "dovel_parser/gui/paths.h"
#include "dovel_parser/tools/consensus.h"
#include "dovel_parser/tools/report.h"
#include "dovel_parser/tree/rooting.h"

namespace gui {

namespace {

QString fromText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The figure's options beside a tree rooted as `note` says.
dovel::TreePictureOptions treeOptions(const std::string& note) {
  dovel::TreePictureOptions options;
  options.rooted = note;
  return options;
}

// An index's name as the window's choice shows it: its title, begun with a capital.
QString indexChoiceName(const dovel::AgreementIndexInfo& info) {
  QString name = fromText(info.title);
  // An empty title has no first character to write to, hence the test.
  if (!name.isEmpty()) name[0] = name[0].toUpper();
  return name;
}

}  // namespace

QString indexText(const std::optional<double>& value) {
  return QString::fromStdString(dovel::agreementValueText(value));
}

// How many subsets each column of a figure draws.
std::vector<std::size_t> subsetsDrawn(const dovel::Picture& picture) {
  std::vector<std::size_t> counts;
  for (const dovel::Picture::Column& column : picture.columns) {
    // Bars of one subset can lie apart in a column, so distinct subsets are counted, not bars:
    // bars of subsets 0, 1, 0 count as 2.
    std::set<std::uint32_t> subsets;
    for (const dovel::Picture::Bar& bar : column.bars) subsets.insert(bar.subset);
    counts.push_back(subsets.size());
  }
  return counts;
}

std::vector<std::size_t> subsetsDrawn(const dovel::TreePicture& picture) {
  std::vector<std::size_t> counts;
  for (const dovel::TreePicture::Column& column : picture.columns) {
    // Beside a tree the blocks themselves are counted, one for each entry of the column.
    counts.push_back(column.blocks.size());
  }
  return counts;
}

QByteArray renderPng(const QByteArray& svg) {
  // The bytes may come back empty, which savePicture() takes as a failed rendering.
  return common::svgToPng(svg).png;
}

PartitionsModel::PartitionsModel(AppModel& app, QObject* parent) : QObject(parent), app_(app) {}

PartitionsModel::~PartitionsModel() = default;

// ---- The study and its builds ----

void PartitionsModel::setStudy(const StudyPtr& study) {
  // Stores the study and tells the listeners, no more: the placements and the picture stay those
  // of the last build until build() runs again.
  study_ = study;
  emit studyChanged();
}

StudyPtr PartitionsModel::studyOf(const DovelPtr& dataset) const {
  const StudyPtr& study = app_.study();
  // The addresses are compared, not the contents: the dataset must be the very one inside the
  // model's study. Null comes back for a null dataset, for no study, or for a dataset held
  // elsewhere.
  return dataset && study && &study->dovel == dataset.get() ? study : nullptr;
}

std::uint64_t PartitionsModel::build() {
  // Each build takes a new number, so that a finishBuild() still pending for an earlier one can be
  // told apart and dropped.
  const std::uint64_t generation = ++generation_;
  // The picture goes first: whoever shows it must not keep the placements it points into.
  clearPicture();
  placements_.reset();
  comparison_.reset();
  shares_.clear();
  unstable_ = 0;
  reference_ = 0;
  // Both signals go out while the values are empty, so views drop the previous study's marks and
  // agreement before the new ones exist.
  emit stabilityChanged();
  emit comparisonChanged();
  if (study_) {
    try {
      placements_ =
          std::make_unique<dovel::Placements>(dovel::placeIndividuals(study_->dovel.dovelDict()));
    } catch (const std::exception& failure) {
      // placements_ stays null after a failure; redraw() then leaves the picture empty and
      // finishBuild() computes nothing.
      emit failed(failure);
    }
  }
  emit placementsChanged();
  redraw();
  return generation;
}

bool PartitionsModel::finishBuild(std::uint64_t generation) {
  // If build() returned 1 and then 2, finishBuild(1) stops here without a signal, leaving the
  // results to finishBuild(2).
  if (generation != generation_) return false;
  if (placements_) {
    // One slot for each individual of the placements, subscripted by its number; a slot that gets
    // no value stays empty.
    std::vector<std::optional<double>> shares(placements_->individuals.size());
    for (const dovel::IndividualStability& individual : dovel::individualStability(*placements_)) {
      shares[individual.individual] = individual.share;
      // Counts up from the zero set by build(), so a generation is to be finished once. A share of
      // 0.5 counts as unstable; a share of 1, or none at all, does not.
      if (individual.share && *individual.share < 1) ++unstable_;
    }
    shares_ = std::move(shares);
    emit stabilityChanged();
    comparison_ = dovel::comparePartitions(*placements_);
  }
  // Sent even when there are no placements, so a listener learns that the build is over.
  emit comparisonChanged();
  return true;
}

QStringList PartitionsModel::dovelitionHeadings() const {
  QStringList headings;
  if (placements_) {
    for (const dovel::DovelitionColumn& column : placements_->dovelitions) {
      // Headings keep the order of the placements, so a position in this list can be passed to
      // setReference().
      headings << fromText(column.heading);
    }
  }
  return headings;
}

// ---- The picture ----

void PartitionsModel::clearPicture() {
  picture_.reset();
  treePicture_.reset();
  svg_.clear();
  emit pictureChanged();
}

void PartitionsModel::redraw() {
  // Listeners get pictureChanged twice in a redraw: here with nothing to show, so they let go of
  // the old picture, and at the end with the new one.
  clearPicture();
  if (placements_) {
    std::string title;
    // A project name that is absent or not text leaves the title empty.
    if (const dovel::Value* name = study_->dovel.dovelDict().find(dovel::keys::projectName);
        name && name->isText()) {
      title = name->textView();
    }
    try {
      if (tree_) {
        treePicture_ = std::make_unique<dovel::TreePicture>(
            dovel::drawTreePicture(*placements_, *tree_, treeOptions(rootNote_), title));
        // The SVG is written from the figure just drawn and takes the same placements, tree and
        // options, so the two must be kept in step.
        const std::string text =
            dovel::treePictureSvg(*treePicture_, *placements_, *tree_, treeOptions(rootNote_));
        svg_ = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
      } else {
        dovel::PictureOptions options;
        // The reference matters to the picture without a tree; it is kept while a tree is shown
        // and applies again after closeTree().
        options.reference = reference_;
        picture_ =
            std::make_unique<dovel::Picture>(dovel::drawPicture(*placements_, options, title));
        const std::string text = dovel::pictureSvg(*picture_, *placements_);
        svg_ = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
      }
    } catch (const std::exception& failure) {
      emit failed(failure);
    }
  }
  followVoters();
  emit pictureChanged();
}

void PartitionsModel::setReference(std::size_t position) {
  reference_ = position;
  redraw();
}

QString PartitionsModel::crowdedNote() const {
  std::vector<std::size_t> subsetCounts;
  if (picture_) subsetCounts = subsetsDrawn(*picture_);
  if (treePicture_) subsetCounts = subsetsDrawn(*treePicture_);
  QStringList crowded;
  const std::size_t palette = dovel::pictureColours().size();
  for (std::size_t c = 0; c < subsetCounts.size(); ++c) {
    // A column with exactly as many subsets as there are colours is not crowded; one more and a
    // colour must repeat.
    if (subsetCounts[c] <= palette) continue;
    // At most one of the two pictures exists, since redraw() clears both and draws one; the counts
    // follow its columns, so c fits both lists.
    const std::string& heading =
        picture_ ? picture_->columns[c].heading : treePicture_->columns[c].heading;
    crowded << QString("%1 (%2 subsets)").arg(fromText(heading)).arg(subsetCounts[c]);
  }
  if (crowded.isEmpty()) return {};
  return QString(
             "Colours repeat in %1: the picture has %2 colours, and subsets next to each other "
             "never share one. Hover over a bar for its subset.")
      .arg(crowded.join(", "))
      .arg(palette);
}

// ---- The agreement ----

QStringList PartitionsModel::indexNames() {
  QStringList names;
  for (const dovel::AgreementIndexInfo& info : dovel::agreementIndexTable()) {
    names << indexChoiceName(info);
  }
  return names;
}

void PartitionsModel::setIndex(std::size_t position) {
  // A position past the end becomes the last entry, which lets agreementValue() subscript the
  // table unchecked: with 3 indices, position 7 gives 2.
  index_ = std::min(position, dovel::agreementIndexTable().size() - 1);
  emit indexChanged();
}

std::optional<double> PartitionsModel::agreementValue(std::size_t row, std::size_t column) const {
  if (!comparison_) return std::nullopt;
  // The table entry holds a pointer to the member with the chosen index's value, so switching the
  // index reads another field of the stored comparison and computes nothing again. A row or column
  // out of range throws.
  return comparison_->agreements.at(row).at(column).*dovel::agreementIndexTable()[index_].member;
}

// ---- The tree ----

void PartitionsModel::openTree(const QString& path) {
  // Read before anything is changed: if this throws, the tree and picture shown stay as they were.
  auto tree = std::make_unique<dovel::PhyloTree>(dovel::readFirstTree(localPath(path)));
  // The figure drawn from the tree shown goes before that tree.
  clearPicture();
  treeAsRead_ = std::move(tree);
  // Two copies are kept: the one as read stays untouched as the start of every rooting, the other
  // is drawn.
  tree_ = std::make_unique<dovel::PhyloTree>(*treeAsRead_);
  rootNote_.clear();
  treeName_ = QFileInfo(path).fileName();
  treePath_ = path;
  emit treeChanged();
  redraw();
}

void PartitionsModel::rootTree(const dovel::RootChoice& choice) {
  if (!treeAsRead_) return;
  // Starts from the tree as read, so choices do not build up: midpoint and then outgroup gives the
  // same as outgroup alone. A failure throws here, before the shown tree is touched.
  dovel::ChosenRoot chosen = dovel::rootAsChosen(*treeAsRead_, choice);
  // The figure drawn from the tree goes before the tree it points into.
  clearPicture();
  tree_ = std::make_unique<dovel::PhyloTree>(std::move(chosen.tree));
  rootNote_ = std::move(chosen.note);
  emit treeChanged();
  redraw();
}

bool PartitionsModel::closeTree() {
  if (!tree_) return false;
  clearPicture();
  tree_.reset();
  treeAsRead_.reset();
  rootNote_.clear();
  treeName_.clear();
  treePath_.clear();
  emit treeChanged();
  // The placements outlive the tree, so the plain picture comes back without a new build.
  if (placements_) redraw();
  return true;
}

PartitionsModel::RootShown PartitionsModel::rootShown() const {
  if (rootNote_.empty()) return AsWritten;
  // The choice is read back from the note's wording: empty means as written, a start of "rooted
  // at" the midpoint, anything else an outgroup. Rewording the notes made by rootAsChosen() would
  // break this.
  return rootNote_.starts_with("rooted at") ? AtMidpoint : OnOutgroup;
}

QString PartitionsModel::treeFolder() const {
  return treeFolder_.isEmpty() ? app_._property_work_dir_getter() : treeFolder_;
}

// ---- The consensus ----

std::size_t PartitionsModel::voters() const noexcept {
  return placements_ ? placements_->dovelitions.size() : 0;
}

bool PartitionsModel::hasConsensus() const {
  if (!placements_) return false;
  return std::any_of(placements_->dovelitions.begin(), placements_->dovelitions.end(),
                     [](const dovel::DovelitionColumn& column) {
                       // The null test must come before view(); a column without a label is not
                       // taken for a consensus.
                       return !column.label.isNull() && column.label.view() == "consensus";
                     });
}

void PartitionsModel::followVoters() {
  // The default vote, more than half, whenever the number of dovelitions changes.
  const std::size_t most = std::max<std::size_t>(voters(), 1);
  // An unchanged count keeps the minimum the user chose through redraws for a new reference or
  // tree. None and one dovelition both count as 1 here, and the default is 1 for either.
  if (most == votersSeen_) return;
  votersSeen_ = most;
  // Integer division gives a strict majority: 4 dovelitions need 3, and 5 also need 3.
  consensusMinimum_ = voters() / 2 + 1;
  emit consensusMinimumChanged();
}

void PartitionsModel::setConsensusMinimum(std::size_t minimum) {
  // The inner max keeps the upper bound at 1 when there are no dovelitions, as std::clamp needs
  // bounds in order. With 5 dovelitions, 0 becomes 1 and 9 becomes 5.
  minimum = std::clamp<std::size_t>(minimum, 1, std::max<std::size_t>(voters(), 1));
  if (minimum == consensusMinimum_) return;
  consensusMinimum_ = minimum;
  emit consensusMinimumChanged();
}

QString PartitionsModel::addConsensus() {
  // An empty text means there is nothing to tell: either no study to vote on, or, at the end, a
  // consensus added. Other text is the reason why nothing changed.
  if (!placements_ || !study_) return {};
  // Every dovelition votes, as the number beside the button counts them; the library's checks
  // and messages name the open file.
  dovel::ConsensusRequest request;
  request.minimum = consensusMinimum_;
  const std::string file = app_._property_input_name_getter().toStdString();
  const dovel::Consensus found = dovel::consensusOfStudy(*placements_, request, file);
  if (found.subsets.empty()) {
    // Nothing to append: said with the threshold and how to lower it.
    const QString why =
        found.leftOut.empty()
            ? QString("no subset is held by at least %1 of the %2 dovelitions")
                  .arg(found.minimum)
                  .arg(found.dovelitions.size())
            : QString(
                  "the %1 subsets held by at least %2 of the %3 dovelitions overlap one "
                  "another, and the vote cannot choose among them")
                  .arg(found.leftOut.size())
                  .arg(found.minimum)
                  .arg(found.dovelitions.size());
    // The advice to lower the number is left out at 1, the least that setConsensusMinimum()
    // accepts.
    return "No consensus at this threshold: " + why + "." +
           (found.minimum > 1
                ? QString(" Lower the number beside \"Add consensus\" and add it again.")
                : QString());
  }
  // The edit is made on a copy, since the study is shared and other holders still read the present
  // one.
  auto edited = std::make_shared<dovel::ReadStudy>(*study_);
  // The file's declarations (the counts of its statements) describe the study as read, not the
  // edited one; the places of the records read stay true.
  edited->declarations.reset();
  dovel::appendConsensusToStudy(edited->dovel, *placements_, found, request, file);
  const QString done =
      QString("Added the consensus of %1 dovelitions: %2 subsets, %3 individuals unplaced")
          .arg(found.dovelitions.size())
          .arg(found.subsets.size())
          .arg(found.unplaced.size());
  // True just while app_.edit() runs, so that code called during the edit can tell it began here.
  // The catch lowers it on failure too, then passes the exception on.
  editing_ = true;
  try {
    app_.edit(std::move(edited), "add the consensus column", done);
  } catch (...) {
    editing_ = false;
    throw;
  }
  editing_ = false;
  return {};
}

// ---- Texts and files ----

QString PartitionsModel::summary() const {
  if (!placements_) return {};
  QString text = QString("%1 individuals, %2 dovelitions")
                     .arg(placements_->individuals.size())
                     .arg(placements_->dovelitions.size());
  // Zero until finishBuild() has counted, so the same study's summary can gain this part after the
  // picture is drawn.
  if (unstable_ > 0) {
    text += QString(
                "; %1 unstable %2 marked \u25C0 (%3 without the same companions in every pair "
                "of dovelitions)")
                .arg(unstable_)
                .arg(unstable_ == 1 ? "individual" : "individuals")
                .arg(unstable_ == 1 ? "one" : "those");
  }
  // Tests the figure, not the tree, because the match count belongs to the figure: if drawing
  // failed, this part is left out.
  if (treePicture_) {
    text += QString("; tree %1: %2 of its tips name individuals of the study")
                .arg(treeName_)
                .arg(treePicture_->matching.matched);
    if (!rootNote_.empty()) text += ", " + fromText(rootNote_);
  }
  return text;
}

dovel::CheckReport PartitionsModel::check() const {
  // With a tree, its tips are matched to individuals by exact name, using the tree as now rooted.
  if (!study_) return {};
  // The very document the picture shows, as it was read, with the places of its records.
  return tree_ ? dovel::checkStudy(*study_, *tree_, dovel::TipMatch::Exact)
               : dovel::checkStudy(*study_);
}

void PartitionsModel::savePicture(const QString& path) const {
  QByteArray bytes = svg_;
  if (QFileInfo(path).suffix().compare("png", Qt::CaseInsensitive) == 0) {
    bytes = renderPng(svg_);
    // Thrown before the file is written, so an existing picture at that path is kept.
    if (bytes.isEmpty()) throw dovel::Error("the picture could not be drawn as PNG");
  }
  dovel::writeFileAtomically(localPath(path), std::string_view(bytes.constData(), bytes.size()));
}

void PartitionsModel::exportReport(const QString& path, const dovel::Alignment* alignment,
                                   const dovel::BarcodeGapSettings& gap,
                                   const QString& alignmentPath) const {
  // A report needs a study; the tree and the alignment are optional, and a null alignment means
  // that gap and alignmentPath are not used.
  if (!study_) throw dovel::Error("no study is open to report on");
  dovel::ReportOptions options;
  options.program = app::title.toStdString();
  options.command = "Export Report... of the partitions window";
  // The input files are listed in a fixed order: study, then tree, then alignment, each only if it
  // takes part.
  options.files.push_back(
      dovel::reportFile("study", localPath(app_._property_path_input_getter())));
  if (tree_) {
    options.treeFile = localPath(treePath_).string();
    options.files.push_back(dovel::reportFile("tree", localPath(treePath_)));
  }
  if (alignment) {
    options.gap = gap;
    options.files.push_back(dovel::reportFile("alignment", localPath(alignmentPath)));
  }
  // The whole page is made as text before writing starts, so a failure while composing it leaves
  // the target file alone.
  dovel::writeReportPage(dovel::reportHtml(*study_, tree_.get(), alignment, options),
                         localPath(path));
}

}  // namespace gui
