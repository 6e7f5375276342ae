// The compiled part of the Python module `dovel`: a study as it was read, its writers, and the
// columns that the Python part turns into data frames. Columns cross the boundary whole (NumPy
// arrays of codes and numbers, one list of categories per column), never cell by cell; the
// Python part (dovel/__init__.py) gives them their pandas or plain shapes. Without NumPy the
// columns are lists.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/natural_order.h"
#include "dovel_parser/document/dovelition_name.h"
#include "dovel_parser/document/layout.h"
#include "dovel_parser/document/placement.h"
#include "dovel_parser/dovel.h"
#include "dovel_parser/forms/error_line.h"
#include "dovel_parser/forms/json.h"
#include "dovel_parser/forms/matricial_writer.h"
#include "dovel_parser/forms/read_study.h"
#include "dovel_parser/forms/write_study.h"
#include "dovel_parser/forms/xml_writer.h"
#include "dovel_parser/import/detection.h"
#include "dovel_parser/import/import_files.h"
#include "dovel_parser/import/study_import.h"
#include "dovel_parser/tools/check.h"
#include "dovel_parser/tools/compare.h"
#include "dovel_parser/tools/consensus.h"
#include "dovel_parser/tools/picture.h"
#include "dovel_parser/tools/report.h"
#include "dovel_parser/tools/table.h"
#include "dovel_parser/tree/newick.h"
#include "dovel_parser/tree/tip_match.h"
#include "dovel_parser/version.h"

namespace py = pybind11;
namespace fs = std::filesystem;

namespace {

// The form named by a Python caller: "matricial" or "xml", in any letter case.
dovel::Form formFromName(const std::string& name) {
  std::string lower;
  for (const char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "matricial") return dovel::Form::Matricial;
  if (lower == "xml") return dovel::Form::XML;
  throw py::value_error("form must be 'matricial' or 'xml', not '" + name + "'");
}

dovel::Form formOfPath(const fs::path& path, const std::optional<std::string>& form) {
  if (form) return formFromName(*form);
  if (const std::optional<dovel::Form> named = dovel::formOfPath(path)) return *named;
  throw py::value_error("cannot tell the form from '" + path.string() +
                        "': name it .dovel or .xml, or give form='matricial' or 'xml'");
}

// Whether NumPy can be imported: the columns are NumPy arrays then, lists otherwise.
bool haveNumpy() {
  static const bool present = [] {
    try {
      py::module_::import("numpy");
      return true;
    } catch (const py::error_already_set&) {
      return false;
    }
  }();
  return present;
}

// A column of numbers: a NumPy array, or a list without NumPy.
template <typename Number>
py::object numberColumn(const std::vector<Number>& values) {
  if (haveNumpy()) {
    return py::array_t<Number>(static_cast<py::ssize_t>(values.size()), values.data());
  }
  py::list out(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) out[i] = py::cast(values[i]);
  return out;
}

py::object textOrNone(const dovel::Text& text) {
  if (text.isNull()) return py::none();
  return py::str(text.view().data(), text.view().size());
}

// A value of the document as Python sees it: None, bool, int, float, str, or a dict for a map.
py::object toPython(const dovel::Value& value);

py::dict toPython(const dovel::Map& map) {
  py::dict out;
  for (const dovel::Entry& entry : map) out[textOrNone(entry.key)] = toPython(entry.value);
  return out;
}

py::object toPython(const dovel::Value& value) {
  switch (value.kind()) {
    case dovel::Kind::Null:
      return py::none();
    case dovel::Kind::Boolean:
      return py::bool_(value.asBool());
    case dovel::Kind::Integer:
      return py::int_(value.asInteger());
    case dovel::Kind::Real:
      return py::float_(value.asReal());
    case dovel::Kind::Text:
      return textOrNone(value.asText());
    case dovel::Kind::Map:
      return toPython(value.asMap());
  }
  return py::none();
}

// A study held by Python: what one read yields, or a study made anew.
class Study {
 public:
  explicit Study(dovel::ReadStudy read, std::string importReport = {})
      : read_(std::move(read)), importReport_(std::move(importReport)) {}

  const dovel::ReadStudy& read() const noexcept { return read_; }
  // The import report as JSON text, for a study made by an import; empty otherwise.
  const std::string& importReport() const noexcept { return importReport_; }
  const dovel::Map& document() const noexcept { return read_.dovel.dovelDict(); }

  // The placements are walked once and kept: every frame of a study comes from the same walk.
  const dovel::Placements& placements() const {
    if (!placements_)
      placements_ = std::make_shared<dovel::Placements>(dovel::placeIndividuals(document()));
    return *placements_;
  }

 private:
  dovel::ReadStudy read_;
  std::string importReport_;
  mutable std::shared_ptr<dovel::Placements> placements_;
};

Study readPath(const fs::path& path, const std::optional<std::string>& form, bool positions) {
  dovel::ReadOptions options;
  if (form) options.form = formFromName(*form);
  options.positions = positions;
  py::gil_scoped_release unlocked;
  return Study(dovel::read(dovel::Source::file(path), options));
}

Study readText(const std::string& text, const std::string& name,
               const std::optional<std::string>& form, bool positions) {
  dovel::ReadOptions options;
  if (form) options.form = formFromName(*form);
  options.positions = positions;
  py::gil_scoped_release unlocked;
  return Study(dovel::read(dovel::Source::text(text, name), options));
}

std::string matricialText(const Study& study) {
  std::string out;
  dovel::StringSink sink(out);
  dovel::writeStudy(study.read().dovel, dovel::Form::Matricial, sink, study.read().name);
  return out;
}

std::string xmlText(const Study& study) {
  std::string out;
  dovel::StringSink sink(out);
  dovel::DovelWriterXML().write(study.read().dovel, sink, study.read().name);
  return out;
}

void writeStudy(const Study& study, const fs::path& path, const std::optional<std::string>& form) {
  const dovel::Form chosen = formOfPath(path, form);
  py::gil_scoped_release unlocked;
  dovel::writeStudy(study.read().dovel, chosen, path);
}

// Codes into categories put in natural order ("2" before "10"): the categories reordered, and
// each code mapped to its category's new place (-1 stays -1).
void orderNaturally(std::vector<std::int32_t>& codes, std::vector<dovel::Text>& categories) {
  const std::vector<std::uint32_t> order = dovel::naturalOrder(categories);
  std::vector<std::int32_t> newCode(categories.size());
  std::vector<dovel::Text> sorted(categories.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    newCode[order[i]] = static_cast<std::int32_t>(i);
    sorted[i] = categories[order[i]];
  }
  categories = std::move(sorted);
  for (std::int32_t& code : codes) {
    if (code >= 0) code = newCode[code];
  }
}

// A column of codes, -1 where the cell is empty.
std::vector<std::int32_t> codesOf(const std::vector<std::uint32_t>& positions) {
  std::vector<std::int32_t> codes(positions.size());
  for (std::size_t i = 0; i < positions.size(); ++i) {
    codes[i] = positions[i] == dovel::kUnplaced ? -1 : static_cast<std::int32_t>(positions[i]);
  }
  return codes;
}

py::list textList(const std::vector<dovel::Text>& texts) {
  py::list out(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) out[i] = textOrNone(texts[i]);
  return out;
}

// The partitions as columns: the individuals' ids, then per dovelition its heading, its codes
// (the subset position of each individual, -1 where it places none) and its subset labels.
py::dict partitionColumns(const Study& study, bool natural) {
  const dovel::Placements& placements = study.placements();
  py::list columns;
  for (const dovel::DovelitionColumn& column : placements.dovelitions) {
    py::dict entry;
    entry["heading"] = column.heading;
    entry["label"] = textOrNone(column.label);
    entry["number"] = textOrNone(column.number);
    std::vector<std::int32_t> codes = codesOf(column.subsetOf);
    std::vector<dovel::Text> categories = column.subsetLabels;
    if (natural) orderNaturally(codes, categories);
    entry["codes"] = numberColumn(codes);
    entry["categories"] = textList(categories);
    columns.append(std::move(entry));
  }
  py::dict out;
  out["ids"] = textList(placements.individuals);
  out["columns"] = std::move(columns);
  return out;
}

// A column of values that are all numbers (a float array with NaN for the empty cells) when they
// are, else a list of Python values.
class ValueColumn {
 public:
  explicit ValueColumn(std::size_t rows)
      : numbers_(rows, std::numeric_limits<double>::quiet_NaN()), values_(rows) {}

  void set(std::size_t row, const dovel::Value& value) {
    values_[row] = &value;
    if (value.isReal()) {
      numbers_[row] = value.asReal();
    } else if (value.isInteger()) {
      numbers_[row] = static_cast<double>(value.asInteger());
    } else if (!value.isNull()) {
      numeric_ = false;
    }
  }

  py::object finish() const {
    if (numeric_) return numberColumn(numbers_);
    py::list out(values_.size());
    for (std::size_t i = 0; i < values_.size(); ++i) {
      out[i] = values_[i] ? toPython(*values_[i]) : py::none();
    }
    return out;
  }

 private:
  std::vector<double> numbers_;
  std::vector<const dovel::Value*> values_;
  bool numeric_ = true;
};

// The individuals: ids, and one column per attribute in the order the individuals first name them
// (type records left out, as the study's table does).
py::dict individualColumns(const Study& study) {
  const dovel::Placements& placements = study.placements();
  const std::size_t rows = placements.listed;
  std::vector<std::pair<std::string, ValueColumn>> attributes;
  std::unordered_map<std::string, std::size_t> columnOf;
  for (std::size_t row = 0; row < rows; ++row) {
    const dovel::Map* record = placements.records[row];
    if (!record) continue;
    for (const dovel::Entry& entry : *record) {
      if (entry.key.isNull() || entry.value.isMap()) continue;
      const std::string name(entry.key.view());
      auto [at, added] = columnOf.try_emplace(name, attributes.size());
      if (added) attributes.emplace_back(name, ValueColumn(rows));
      attributes[at->second].second.set(row, entry.value);
    }
  }
  py::list ids(rows);
  for (std::size_t row = 0; row < rows; ++row) ids[row] = textOrNone(placements.individuals[row]);
  py::list columns;
  for (const auto& [name, column] : attributes) {
    columns.append(py::make_tuple(name, column.finish()));
  }
  py::dict out;
  out["ids"] = std::move(ids);
  out["columns"] = std::move(columns);
  return out;
}

// The memberships in long form: per membership the individual's row, the dovelition's position,
// the subset's label and the score.
py::dict membershipColumns(const Study& study, bool natural) {
  const dovel::Placements& placements = study.placements();
  std::vector<std::int32_t> individual;
  std::vector<std::int32_t> dovelition;
  std::vector<std::int32_t> subset;  // codes into `subsetLabels`
  std::vector<const dovel::Map*> records;
  std::vector<dovel::Text> subsetLabels;
  std::unordered_map<std::string_view, std::int32_t> subsetCode;
  for (std::size_t d = 0; d < placements.dovelitions.size(); ++d) {
    const dovel::DovelitionColumn& column = placements.dovelitions[d];
    std::vector<std::int32_t> codeOf(column.subsetLabels.size());
    for (std::size_t s = 0; s < column.subsetLabels.size(); ++s) {
      const dovel::Text& label = column.subsetLabels[s];
      auto [at, added] =
          subsetCode.try_emplace(label.view(), static_cast<std::int32_t>(subsetLabels.size()));
      if (added) subsetLabels.push_back(label);
      codeOf[s] = at->second;
    }
    const auto add = [&](std::size_t row, std::uint32_t s, const dovel::Map* record) {
      individual.push_back(static_cast<std::int32_t>(row));
      dovelition.push_back(static_cast<std::int32_t>(d));
      subset.push_back(codeOf[s]);
      records.push_back(record);
    };
    for (std::size_t row = 0; row < column.subsetOf.size(); ++row) {
      if (column.subsetOf[row] != dovel::kUnplaced) {
        add(row, column.subsetOf[row], column.membershipOf[row]);
      }
    }
    for (const auto& extra : column.extraPlacements)
      add(extra.individual, extra.subset, extra.membership);
  }
  ValueColumn scores(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!records[i]) continue;
    if (const dovel::Value* score = records[i]->find(dovel::keys::score)) scores.set(i, *score);
  }
  if (natural) orderNaturally(subset, subsetLabels);
  const auto array = [](const std::vector<std::int32_t>& values) { return numberColumn(values); };
  py::list headings;
  for (const dovel::DovelitionColumn& column : placements.dovelitions)
    headings.append(column.heading);
  py::dict out;
  out["ids"] = textList(placements.individuals);
  out["headings"] = std::move(headings);
  out["subset_labels"] = textList(subsetLabels);
  out["individual"] = array(individual);
  out["dovelition"] = array(dovelition);
  out["subset"] = array(subset);
  out["score"] = scores.finish();
  return out;
}

// One row per dovelition: its number, label, heading, score and subset count.
py::list dovelitionRows(const Study& study) {
  const dovel::Placements& placements = study.placements();
  const dovel::Value* top = study.document().find(dovel::keys::dovelitions);
  py::list rows;
  for (const dovel::DovelitionColumn& column : placements.dovelitions) {
    py::dict row;
    row["number"] = textOrNone(column.number);
    row["label"] = textOrNone(column.label);
    row["heading"] = column.heading;
    // NaN where the dovelition has no score, as pandas marks a missing number.
    py::object score = py::float_(std::numeric_limits<double>::quiet_NaN());
    if (top && top->isMap()) {
      if (const dovel::Value* record = top->asMap().find(column.number);
          record && record->isMap()) {
        if (const dovel::Value* value = record->asMap().find(dovel::keys::dovelitionScore);
            value && !value->isNull()) {
          score = value->isInteger() ? py::float_(static_cast<double>(value->asInteger()))
                                     : toPython(*value);
        }
      }
    }
    row["score"] = score;
    row["subsets"] = column.subsetLabels.size();
    rows.append(std::move(row));
  }
  return rows;
}

py::list findings(const Study& study) {
  const dovel::CheckReport report = dovel::checkStudy(study.read());
  py::list out;
  for (const dovel::Finding& finding : report.findings) {
    py::dict row;
    row["severity"] = dovel::severityName(finding.severity);
    row["line"] = finding.place.known() ? py::object(py::int_(finding.place.line)) : py::none();
    row["column"] =
        finding.place.column != 0 ? py::object(py::int_(finding.place.column)) : py::none();
    row["code"] = finding.code;
    row["record"] = finding.record;
    row["message"] = finding.message;
    out.append(std::move(row));
  }
  return out;
}

py::object optionalNumber(const std::optional<double>& value) {
  return value ? py::object(py::float_(*value)) : py::none();
}

// One row per pair of distinct dovelitions, as `dovel compare --to tsv` gives them.
py::list comparisonRows(const Study& study) {
  const dovel::Comparison comparison = dovel::comparePartitions(study.placements());
  py::list rows;
  for (std::size_t i = 0; i < comparison.dovelitions.size(); ++i) {
    for (std::size_t j = i + 1; j < comparison.dovelitions.size(); ++j) {
      const dovel::Agreement& agreement = comparison.agreements[i][j];
      py::dict row;
      row["first"] = comparison.dovelitions[i].heading;
      row["second"] = comparison.dovelitions[j].heading;
      row["compared"] = agreement.compared;
      for (const dovel::AgreementIndexInfo& info : dovel::agreementIndexTable()) {
        row[py::str(info.key.data(), info.key.size())] = optionalNumber(agreement.*info.member);
      }
      row["identical_subsets"] = agreement.identicalSubsets;
      rows.append(std::move(row));
    }
  }
  return rows;
}

// How every other dovelition treats each subset of the reference, one row per pair of a subset
// of the reference and another dovelition, as `dovel compare --reference D --to tsv` gives them.
py::list referenceRows(const Study& study, const std::string& reference) {
  const dovel::Placements& placements = study.placements();
  const dovel::ReferenceComparison comparison =
      dovel::compareWithReference(placements, dovel::findDovelition(placements, reference));
  const dovel::DovelitionColumn& referenceColumn = placements.dovelitions[comparison.reference];
  py::list rows;
  for (const auto& other : comparison.others) {
    const dovel::DovelitionColumn& column = placements.dovelitions[other.dovelition];
    for (const dovel::ReferenceSubset& fated : other.subsets) {
      py::list parts;
      for (const std::uint32_t part : fated.parts)
        parts.append(textOrNone(column.subsetLabels[part]));
      py::list lumped;
      for (const std::uint32_t with : fated.lumpedWith) {
        lumped.append(textOrNone(referenceColumn.subsetLabels[with]));
      }
      py::dict row;
      row["reference"] = referenceColumn.heading;
      row["dovelition"] = column.heading;
      row["subset"] = textOrNone(referenceColumn.subsetLabels[fated.subset]);
      row["fate"] = dovel::fateName(fated.fate);
      row["parts"] = std::move(parts);
      row["lumped_with"] = std::move(lumped);
      row["compared"] = other.compared;
      rows.append(std::move(row));
    }
  }
  return rows;
}

// For each individual, lowest first, the share of pairs of dovelitions that place it with the
// same companions, as `dovel compare --individuals` gives it; NaN where fewer than two place it.
py::list stabilityRows(const Study& study) {
  const dovel::Placements& placements = study.placements();
  py::list rows;
  for (const dovel::IndividualStability& stability : dovel::individualStability(placements)) {
    py::dict row;
    row["individual"] = textOrNone(placements.individuals[stability.individual]);
    row["placed_by"] = stability.placedBy;
    row["pairs"] = stability.pairs;
    row["same_pairs"] = stability.samePairs;
    row["share"] = stability.share ? *stability.share : std::numeric_limits<double>::quiet_NaN();
    rows.append(std::move(row));
  }
  return rows;
}

// The layout of another program's output that the file has, or None: for a file that does not
// read as a study, to say that it is a delimitation result to import.
py::object importLayoutOf(const fs::path& path) {
  try {
    const std::string text = dovel::readWholeFile(path);
    const dovel::ImportFormat format = dovel::detectImportFormat(text, path.string());
    return py::str(std::string(dovel::importFormatName(format)));
  } catch (const dovel::Error&) {
    return py::none();
  }
}

std::string titleOf(const Study& study) {
  std::string title;
  if (const dovel::Value* name = study.document().find(dovel::keys::projectName);
      name && name->isText()) {
    title = name->textView();
  }
  return title;
}

// The figure beside the first tree of a Newick or NEXUS file, as `dovel plot --tree` draws it.
// The report page of the study as read, beside the tree of `treePath` when given and with the
// barcode gap of the sequences of `alignment` when given; the study's file (when it was read from
// one), the tree and the alignment are listed in the footer with their digests.
void writeReportOf(const Study& study, const fs::path& out, const std::optional<fs::path>& treePath,
                   const std::optional<fs::path>& alignment,
                   const std::optional<fs::path>& source) {
  dovel::ReportOptions options;
  options.program = "dovel for Python";
  options.command = "dovel.report(study, " + out.string() + ")";
  py::gil_scoped_release unlocked;
  if (source) options.files.push_back(dovel::reportFile("study", *source));
  std::optional<dovel::PhyloTree> tree;
  if (treePath) {
    tree = dovel::readFirstTree(*treePath);
    options.treeFile = treePath->string();
    options.files.push_back(dovel::reportFile("tree", *treePath));
  }
  std::optional<dovel::Alignment> sequences;
  if (alignment) {
    sequences = dovel::readAlignmentFile(alignment->string());
    options.files.push_back(dovel::reportFile("alignment", *alignment));
  }
  dovel::writeReportPage(dovel::reportHtml(study.read(), tree ? &*tree : nullptr,
                                           sequences ? &*sequences : nullptr, options),
                         out);
}

std::string treePictureOf(const Study& study, const fs::path& treePath, bool ladderize,
                          bool lengths, const std::optional<double>& support,
                          const std::string& match) {
  dovel::TreePictureOptions options;
  options.ladderize = ladderize;
  options.lengths = lengths;
  options.support = support;
  try {
    options.match = dovel::tipMatchNamed(match);
  } catch (const dovel::ValueError& error) {
    throw py::value_error(error.what());
  }
  const dovel::PhyloTree tree = dovel::readFirstTree(treePath);
  const dovel::Placements& placements = study.placements();
  return dovel::treePictureSvg(dovel::drawTreePicture(placements, tree, options, titleOf(study)),
                               placements, tree, options);
}

std::string pictureOf(const Study& study, const std::optional<std::string>& orderBy,
                      const std::optional<double>& width) {
  const dovel::Placements& placements = study.placements();
  dovel::PictureOptions options;
  options.width = width;
  if (orderBy) options.reference = dovel::resolveDovelition(placements, *orderBy);
  return dovel::pictureSvg(dovel::drawPicture(placements, options, titleOf(study)), placements);
}

// The study with the consensus of its dovelitions appended, as a new study: the given one stays as
// it was.
Study withConsensus(const Study& study, const std::optional<std::size_t>& minimum,
                    const std::optional<double>& minimumShare,
                    const std::optional<std::vector<std::string>>& of, const std::string& label) {
  const dovel::Placements& placements = study.placements();
  dovel::ConsensusRequest request;
  request.minimum = minimum;
  request.minimumShare = minimumShare;
  if (of) request.of = *of;
  request.label = dovel::Text(label);
  const dovel::Consensus consensus =
      dovel::consensusOfStudy(placements, request, study.read().name);
  dovel::ReadStudy changed;
  changed.dovel = study.read().dovel;
  changed.form = study.read().form;
  changed.name = study.read().name;
  dovel::appendConsensusToStudy(changed.dovel, placements, consensus, request, changed.name);
  return Study(std::move(changed));
}

// Other programs' partitions read into one study, as `dovel import` does; the files are read
// whole first, so nothing is built unless all of them read.
Study importFiles(const std::vector<fs::path>& paths, const std::optional<std::string>& format,
                  const std::optional<std::string>& label, const Study* into,
                  const std::string& match, bool addIndividuals, const std::optional<bool>& header,
                  const std::optional<std::string>& column) {
  dovel::ImportSettings settings;
  const std::optional<dovel::IdMatch> idMatch = dovel::idMatchFromName(match);
  if (!idMatch) throw py::value_error("match must be 'exact' or 'loose', not '" + match + "'");
  settings.match = *idMatch;
  settings.label = label;
  settings.addIndividuals = addIndividuals;
  if (header) settings.read.header = *header;
  if (column) settings.read.column = *column;
  std::optional<dovel::ImportFormat> layout;
  if (format) {
    layout = dovel::importFormatFromName(*format);
    if (!layout) throw py::value_error("no import format '" + *format + "'");
  }
  std::vector<dovel::ImportFile> files;
  for (const fs::path& path : paths) files.push_back({path, layout});
  dovel::ImportedStudy imported =
      dovel::importFiles(files, settings, into ? &into->read() : nullptr);
  return Study(std::move(imported.study), dovel::importReportJson(imported.report));
}

}  // namespace

PYBIND11_MODULE(_dovel, module) {
  module.doc() = "The compiled part of the dovel module; use the module dovel.";
  module.attr("__version__") = std::string(dovel::kVersion);
  module.def("_import_layout", &importLayoutOf, py::arg("path"));

  // The library's errors, as classes that the Python part defines: FileError an OSError (of the
  // subclass its error number names), FormatError and InvalidValueError ValueErrors, NotFoundError
  // a LookupError. They are held for the life of the process: released only after the interpreter
  // has ended, they would be freed without it.
  py::module_ errors = py::module_::import("dovel._errors");
  static const py::handle formatError = py::object(errors.attr("FormatError")).release();
  static const py::handle valueError = py::object(errors.attr("InvalidValueError")).release();
  static const py::handle lookupError = py::object(errors.attr("NotFoundError")).release();
  static const py::handle baseError = py::object(errors.attr("Error")).release();
  static const py::handle fileErrorOf = py::object(errors.attr("file_error_class")).release();
  py::register_exception_translator([](std::exception_ptr failure) {
    const auto raise = [](const py::handle& kind, const dovel::Error& error,
                          const py::dict& fields) {
      // For a damaged XML file, the XML parser's verdict comes first, then the Matricial one's.
      py::object exception = kind(dovel::errorLine(error));
      for (const auto& [name, value] : fields) exception.attr(name) = value;
      PyErr_SetObject(kind.ptr(), exception.ptr());
    };
    try {
      if (failure) std::rethrow_exception(failure);
    } catch (const dovel::FormatError& error) {
      py::dict fields;
      const dovel::FilePlace place = dovel::failurePlace(error);
      fields["file"] =
          place.file.empty() ? py::object(py::none()) : py::object(py::str(place.file));
      fields["line"] = place.line ? py::object(py::int_(place.line)) : py::none();
      fields["column"] = place.column ? py::object(py::int_(place.column)) : py::none();
      raise(formatError, error, fields);
    } catch (const dovel::FileError& error) {
      // The OSError subclass of the system's error number, with errno, strerror and filename.
      const int number = error.errorNumber();
      py::dict fields;
      fields["errno"] = number ? py::object(py::int_(number)) : py::none();
      fields["strerror"] = number ? py::object(py::str(dovel::systemMessage(number))) : py::none();
      fields["filename"] =
          error.path().empty() ? py::object(py::none()) : py::object(py::str(error.path()));
      raise(fileErrorOf(number), error, fields);
    } catch (const dovel::ValueError& error) {
      raise(valueError, error, py::dict());
    } catch (const dovel::LookupError& error) {
      raise(lookupError, error, py::dict());
    } catch (const dovel::Error& error) {
      raise(baseError, error, py::dict());
    }
  });

  py::class_<Study>(module, "Study")
      .def_property_readonly("name", [](const Study& study) { return study.read().name; })
      .def_property_readonly("form",
                             [](const Study& study) {
                               return study.read().form == dovel::Form::XML ? "xml" : "matricial";
                             })
      .def("write", &writeStudy, py::arg("path"), py::arg("form") = py::none())
      .def("to_json", [](const Study& study) { return dovel::toJson(study.document()); })
      .def("to_matricial", &matricialText)
      .def("to_xml", &xmlText)
      .def("document", [](const Study& study) { return toPython(study.document()); })
      .def("table",
           [](const Study& study) {
             return dovel::renderTable(study.placements(), dovel::TableOptions(),
                                       dovel::TableForm::Tsv);
           })
      .def("_partition_columns", &partitionColumns, py::arg("natural") = true)
      .def("_individual_columns", &individualColumns)
      .def("_membership_columns", &membershipColumns, py::arg("natural") = true)
      .def("_dovelition_rows", &dovelitionRows)
      .def("_findings", &findings)
      .def("_comparison_rows", &comparisonRows)
      .def("_reference_rows", &referenceRows, py::arg("reference"))
      .def("_stability_rows", &stabilityRows)
      .def("_picture_svg", &pictureOf, py::arg("order_by") = py::none(),
           py::arg("width") = py::none())
      .def("_tree_picture_svg", &treePictureOf, py::arg("tree"), py::arg("ladderize"),
           py::arg("lengths"), py::arg("support"), py::arg("match"))
      .def("_report", &writeReportOf, py::arg("path"), py::arg("tree"), py::arg("alignment"),
           py::arg("source"))
      .def("_with_consensus", &withConsensus, py::arg("min"), py::arg("min_share"), py::arg("of"),
           py::arg("label"))
      .def_property_readonly("_import_report", &Study::importReport);

  module.def("_read", &readPath, py::arg("path"), py::arg("form") = py::none(),
             py::arg("positions") = true);
  module.def("_read_text", &readText, py::arg("text"), py::arg("name"),
             py::arg("form") = py::none(), py::arg("positions") = true);
  module.def("_import_files", &importFiles, py::arg("paths"), py::arg("format"), py::arg("label"),
             py::arg("into"), py::arg("match"), py::arg("add_individuals"), py::arg("header"),
             py::arg("column"));
  module.def("_write_file", [](const fs::path& path, const py::bytes& content) {
    dovel::writeFileAtomically(path, std::string_view(content));
  });
}
