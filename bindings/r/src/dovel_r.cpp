// The R package's entry points: a study read by the library held behind an external pointer, and
// its individuals, partitions, memberships, findings and agreements as data frames whose columns
// are filled at once (character vectors from cached strings, factors from integer codes).
//
// A failure of the library does not unwind through R: each entry point returns a "dovel_failure"
// list (class, message, file, line, column), which the R side turns into a condition.
#include <Rcpp.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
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
#include "dovel_parser/base/number_text.h"
#include "dovel_parser/document/dovelition_name.h"
#include "dovel_parser/document/layout.h"
#include "dovel_parser/document/placement.h"
#include "dovel_parser/forms/error_line.h"
#include "dovel_parser/forms/file_entry.h"
#include "dovel_parser/forms/json.h"
#include "dovel_parser/forms/matricial_writer.h"
#include "dovel_parser/forms/read_study.h"
#include "dovel_parser/forms/write_study.h"
#include "dovel_parser/forms/xml_writer.h"
#include "dovel_parser/import/detection.h"
#include "dovel_parser/import/import_files.h"
#include "dovel_parser/import/layouts.h"
#include "dovel_parser/import/study_import.h"
#include "dovel_parser/tools/check.h"
#include "dovel_parser/tools/compare.h"
#include "dovel_parser/tools/consensus.h"
#include "dovel_parser/tools/picture.h"
#include "dovel_parser/tools/report.h"
#include "dovel_parser/tree/newick.h"
#include "dovel_parser/tree/tip_match.h"

namespace {

using dovel::ReadStudy;
using StudyPointer = Rcpp::XPtr<ReadStudy>;

// ---- Strings ----

// An R string of UTF-8 text. R strings cannot hold a NUL byte, which no reader lets into a study;
// one that got in anyway fails here rather than being cut short.
SEXP rString(std::string_view text) {
  if (std::memchr(text.data(), '\0', text.size())) {
    throw std::runtime_error("a text of the study holds a NUL character, which R cannot carry");
  }
  return Rf_mkCharLenCE(text.data(), static_cast<int>(text.size()), CE_UTF8);
}

SEXP rString(const std::string& text) {
  return rString(std::string_view(text));
}

SEXP rString(const dovel::Text& text) {
  return text.isNull() ? NA_STRING : rString(text.view());
}

Rcpp::CharacterVector characterVector(const std::vector<dovel::Text>& texts) {
  Rcpp::CharacterVector out(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) SET_STRING_ELT(out, i, rString(texts[i]));
  return out;
}

// ---- Data frames ----

// A data frame of the columns, in order, with compact row names.
class FrameBuilder {
 public:
  void add(const std::string& name, SEXP column) {
    names_.push_back(name);
    columns_.push_back(column);
  }
  Rcpp::List finish(R_xlen_t rows) {
    Rcpp::List frame(columns_.size());
    Rcpp::CharacterVector names(columns_.size());
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      frame[i] = columns_[i];
      SET_STRING_ELT(names, i, rString(names_[i]));
    }
    frame.attr("names") = names;
    frame.attr("row.names") = Rcpp::IntegerVector::create(NA_INTEGER, -static_cast<int>(rows));
    frame.attr("class") = "data.frame";
    return frame;
  }

 private:
  std::vector<std::string> names_;
  std::vector<Rcpp::RObject> columns_;
};

// A factor of 1-based codes (NA_INTEGER where absent) over the levels.
Rcpp::IntegerVector makeFactor(Rcpp::IntegerVector codes, Rcpp::CharacterVector levels) {
  codes.attr("levels") = levels;
  codes.attr("class") = "factor";
  return codes;
}

// A factor of 1-based codes over the levels, its levels put in natural order ("2" before "10")
// when `natural`, else left in the order given (the study's own).
Rcpp::IntegerVector orderedFactor(Rcpp::IntegerVector codes, std::vector<std::string> levels,
                                  bool natural) {
  if (natural) {
    std::vector<std::uint32_t> order(levels.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      return dovel::naturalLess(levels[a], levels[b]);
    });
    std::vector<int> newCode(levels.size());
    std::vector<std::string> sorted(levels.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      newCode[order[i]] = static_cast<int>(i) + 1;
      sorted[i] = std::move(levels[order[i]]);
    }
    levels = std::move(sorted);
    for (int& code : codes) {
      if (code != NA_INTEGER) code = newCode[code - 1];
    }
  }
  Rcpp::CharacterVector levelVector(levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i)
    SET_STRING_ELT(levelVector, i, rString(levels[i]));
  return makeFactor(codes, levelVector);
}

// ---- Errors ----

// A line or column of a file as an R integer: NA where not known (0), and where it lies beyond
// what an R integer holds.
int placeNumber(std::uint64_t number) {
  if (number == 0 || number > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
    return NA_INTEGER;
  }
  return static_cast<int>(number);
}

// The line and column of a format error, NA where the error does not carry them.
std::pair<int, int> formatErrorPlace(const dovel::FormatError& error) {
  const dovel::FilePlace place = dovel::failurePlace(error);
  return {placeNumber(place.line), placeNumber(place.column)};
}

Rcpp::List failure(const char* condition, const std::string& message, const std::string& file,
                   std::pair<int, int> place = {NA_INTEGER, NA_INTEGER}) {
  Rcpp::List out = Rcpp::List::create(
      Rcpp::Named("class") = condition, Rcpp::Named("message") = message,
      Rcpp::Named("file") = file.empty() ? Rcpp::CharacterVector::create(NA_STRING)
                                         : Rcpp::CharacterVector::create(file),
      Rcpp::Named("line") = place.first, Rcpp::Named("column") = place.second);
  out.attr("class") = "dovel_failure";
  return out;
}

// The file a failure stands in, from the error's own fields: the file a malformed file's place
// names, the file a failed call of the system was on; else the file the work was on.
std::string failedFile(const std::string& file, const std::string& named) {
  return named.empty() ? file : named;
}

// Runs the work, turning the library's errors into failures that name the file.
SEXP guarded(const std::string& file, const std::function<SEXP()>& work) {
  try {
    return work();
  } catch (const dovel::FormatError& error) {
    return failure("dovel_format_error", dovel::errorLine(error),
                   failedFile(file, dovel::failurePlace(error).file), formatErrorPlace(error));
  } catch (const dovel::FileError& error) {
    return failure("dovel_file_error", dovel::errorLine(error), failedFile(file, error.path()));
  } catch (const dovel::ValueError& error) {
    return failure("dovel_value_error", dovel::errorLine(error), file);
  } catch (const dovel::LookupError& error) {
    return failure("dovel_lookup_error", dovel::errorLine(error), file);
  } catch (const dovel::Error& error) {
    return failure("dovel_error", dovel::errorLine(error), file);
  }
}

// A study saved with saveRDS() or in a workspace comes back with its pointer gone but its text,
// form and name kept as attributes: it reads itself back from them on first use.
void reviveStudy(SEXP pointer) {
  const SEXP text = Rf_getAttrib(pointer, Rf_install("dovel_text"));
  const SEXP name = Rf_getAttrib(pointer, Rf_install("dovel_name"));
  const SEXP form = Rf_getAttrib(pointer, Rf_install("dovel_form"));
  if (TYPEOF(text) != RAWSXP || TYPEOF(name) != STRSXP || XLENGTH(name) != 1 ||
      TYPEOF(form) != STRSXP || XLENGTH(form) != 1) {
    throw std::runtime_error("the study is gone and keeps no text to read it back from");
  }
  dovel::ReadOptions options;
  options.form = std::string_view(CHAR(STRING_ELT(form, 0))) == "xml" ? dovel::Form::XML
                                                                      : dovel::Form::Matricial;
  const std::string_view content(reinterpret_cast<const char*>(RAW(text)),
                                 static_cast<std::size_t>(XLENGTH(text)));
  const std::string displayName(CHAR(STRING_ELT(name, 0)));
  auto study =
      std::make_unique<ReadStudy>(dovel::read(dovel::Source::text(content, displayName), options));
  study->name = displayName;
  R_SetExternalPtrAddr(pointer, study.release());
  R_RegisterCFinalizerEx(
      pointer, Rcpp::finalizer_wrapper<ReadStudy, Rcpp::standard_delete_finalizer<ReadStudy>>,
      FALSE);
}

ReadStudy& studyOf(SEXP pointer) {
  if (TYPEOF(pointer) != EXTPTRSXP) throw std::runtime_error("expected a study");
  if (!R_ExternalPtrAddr(pointer)) reviveStudy(pointer);
  return *static_cast<ReadStudy*>(R_ExternalPtrAddr(pointer));
}

// ---- Cells ----

// An attribute column: numbers where every present value is a number, logical where every one is
// a boolean, otherwise the text of each value as `dovel table` writes it.
SEXP attributeColumn(const std::vector<const dovel::Value*>& cells) {
  bool numbers = true;
  bool booleans = true;
  for (const dovel::Value* cell : cells) {
    if (!cell || cell->isNull()) continue;
    numbers = numbers && (cell->isInteger() || cell->isReal());
    booleans = booleans && cell->isBool();
  }
  const R_xlen_t n = static_cast<R_xlen_t>(cells.size());
  if (booleans) {
    Rcpp::LogicalVector out(n, NA_LOGICAL);
    for (R_xlen_t i = 0; i < n; ++i) {
      if (cells[i] && cells[i]->isBool()) out[i] = cells[i]->asBool();
    }
    return out;
  }
  if (numbers) {
    Rcpp::NumericVector out(n, NA_REAL);
    for (R_xlen_t i = 0; i < n; ++i) {
      const dovel::Value* cell = cells[i];
      if (!cell || cell->isNull()) continue;
      out[i] = cell->isInteger() ? static_cast<double>(cell->asInteger()) : cell->asReal();
    }
    return out;
  }
  Rcpp::CharacterVector out(n, NA_STRING);
  std::string text;
  for (R_xlen_t i = 0; i < n; ++i) {
    const dovel::Value* cell = cells[i];
    if (!cell || cell->isNull()) continue;
    text.clear();
    switch (cell->kind()) {
      case dovel::Kind::Text:
        SET_STRING_ELT(out, i, rString(cell->textView()));
        continue;
      case dovel::Kind::Boolean:
        text = cell->asBool() ? "true" : "false";
        break;
      case dovel::Kind::Integer:
        text = std::to_string(cell->asInteger());
        break;
      case dovel::Kind::Real:
        dovel::appendReal(text, cell->asReal());
        break;
      default:
        dovel::appendJson(text, *cell);
    }
    SET_STRING_ELT(out, i, rString(text));
  }
  return out;
}

double scoreOf(const dovel::Map* membership) {
  if (!membership) return NA_REAL;
  const dovel::Value* score = membership->find(dovel::keys::score);
  if (!score) return NA_REAL;
  if (score->isReal()) return score->asReal();
  if (score->isInteger()) return static_cast<double>(score->asInteger());
  return NA_REAL;
}

int rowCount(std::size_t rows) {
  if (rows > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw std::runtime_error("the study has more rows than an R data frame can hold");
  }
  return static_cast<int>(rows);
}

// One dovelition as a factor over the individuals. An individual that the dovelition places in
// several subsets gets the level of their labels joined by ";", as `dovel table` writes the cell.
Rcpp::IntegerVector partitionFactor(const dovel::DovelitionColumn& column, std::size_t rows,
                                    bool natural) {
  Rcpp::IntegerVector codes(rows);
  int* code = codes.begin();
  for (std::size_t i = 0; i < rows; ++i) {
    const std::uint32_t subset = column.subsetOf[i];
    code[i] = subset == dovel::kUnplaced ? NA_INTEGER : static_cast<int>(subset) + 1;
  }
  std::vector<std::string> levels;
  levels.reserve(column.subsetLabels.size());
  for (const dovel::Text& label : column.subsetLabels) levels.emplace_back(label.view());
  if (!column.extraPlacements.empty()) {
    std::unordered_map<std::string, int> levelCode;
    for (std::size_t i = 0; i < levels.size(); ++i)
      levelCode.emplace(levels[i], static_cast<int>(i) + 1);
    std::unordered_map<std::uint32_t, std::string> joined;
    std::vector<std::uint32_t> order;
    for (const auto& extra : column.extraPlacements) {
      auto [place, fresh] = joined.try_emplace(extra.individual);
      if (fresh) {
        place->second = column.subsetLabels[column.subsetOf[extra.individual]].view();
        order.push_back(extra.individual);
      }
      place->second += ';';
      place->second += column.subsetLabels[extra.subset].view();
    }
    for (const std::uint32_t individual : order) {
      const std::string& label = joined[individual];
      auto [place, fresh] = levelCode.try_emplace(label, static_cast<int>(levels.size()) + 1);
      if (fresh) levels.push_back(label);
      code[individual] = place->second;
    }
  }
  return orderedFactor(codes, std::move(levels), natural);
}

// The columns of a pair of dovelitions in compare_partitions, after first and second, in the
// order of `dovel compare --to tsv`; NA where the comparison gives no value.
struct AgreementColumn {
  const char* name;
  bool integer;
  std::function<std::optional<double>(const dovel::Agreement&)> value;
};

const std::vector<AgreementColumn>& agreementColumns() {
  using dovel::Agreement;
  // The columns of `dovel compare --to tsv`: the count, the adjusted Rand index and the match
  // ratio, the identical subsets, then the other indices of the library's table.
  static const std::vector<AgreementColumn> columns = [] {
    std::vector<AgreementColumn> made = {
        {"compared", true, [](const Agreement& a) { return double(a.compared); }}};
    const auto indexColumn = [](const dovel::AgreementIndexInfo& info) {
      // The table's keys are literals, ended by a NUL.
      return AgreementColumn{info.key.data(), false,
                             [member = info.member](const Agreement& a) { return a.*member; }};
    };
    for (const dovel::AgreementIndexInfo& info : dovel::agreementIndexTable()) {
      if (info.index == dovel::AgreementIndex::AdjustedRand ||
          info.index == dovel::AgreementIndex::MatchRatio) {
        made.push_back(indexColumn(info));
      }
    }
    made.push_back(
        {"identical_subsets", true, [](const Agreement& a) { return double(a.identicalSubsets); }});
    for (const dovel::AgreementIndexInfo& info : dovel::agreementIndexTable()) {
      if (info.index != dovel::AgreementIndex::AdjustedRand &&
          info.index != dovel::AgreementIndex::MatchRatio) {
        made.push_back(indexColumn(info));
      }
    }
    return made;
  }();
  return columns;
}

// A study made here (not read from a file) as the R object that read_study returns.
// It keeps the text of the study in its own form (XML where the Matricial form cannot hold it), so
// that a copy saved with saveRDS() or in a workspace reads itself back.
SEXP studyObject(std::unique_ptr<ReadStudy> study) {
  std::string text;
  dovel::Form form = study->form;
  {
    dovel::StringSink sink(text);
    if (form == dovel::Form::Matricial) {
      try {
        dovel::writeMatricial(study->dovel.dovelDict(), sink, study->name);
      } catch (const dovel::Error&) {
        form = dovel::Form::XML;
      }
    }
  }
  if (form == dovel::Form::XML) {
    text.clear();
    dovel::StringSink sink(text);
    dovel::DovelWriterXML().write(study->dovel, sink, study->name);
  }
  const std::string name = study->name;
  StudyPointer pointer(study.release(), true);
  // As bytes: the text is kept exactly, whatever its characters.
  Rcpp::RawVector bytes(text.size());
  if (!text.empty()) std::memcpy(RAW(bytes), text.data(), text.size());
  pointer.attr("dovel_text") = bytes;
  pointer.attr("dovel_name") = Rcpp::CharacterVector::create(Rcpp::String(name, CE_UTF8));
  pointer.attr("dovel_form") = form == dovel::Form::XML ? "xml" : "matricial";
  pointer.attr("class") = "dovel_study";
  return pointer;
}

std::optional<std::string> optionalString(SEXP value) {
  if (Rf_isNull(value)) return std::nullopt;
  return Rcpp::as<std::string>(value);
}

// What the import read, as R values: one row per partition, the loose matches, the individuals
// added to the study imported into, those that only some partitions place, and the report as
// `dovel import --verbose` gives it to people.
Rcpp::List importReportList(const dovel::ImportReport& report) {
  std::size_t rows = 0;
  for (const auto& input : report.inputs) rows += input.partitions.size();
  const int n = rowCount(rows);
  Rcpp::CharacterVector file(n), format(n), label(n);
  Rcpp::IntegerVector subsets(n), placed(n);
  Rcpp::LogicalVector oneGroup(n), everyoneAlone(n);
  int row = 0;
  for (const auto& input : report.inputs) {
    for (const auto& partition : input.partitions) {
      SET_STRING_ELT(file, row, rString(input.name));
      SET_STRING_ELT(format, row, rString(std::string(dovel::importFormatName(input.format))));
      SET_STRING_ELT(label, row, rString(partition.label));
      subsets[row] = rowCount(partition.subsets);
      placed[row] = rowCount(partition.placed);
      oneGroup[row] = partition.oneGroup;
      everyoneAlone[row] = partition.everyoneAlone;
      ++row;
    }
  }
  FrameBuilder partitions;
  partitions.add("file", file);
  partitions.add("format", format);
  partitions.add("dovelition", label);
  partitions.add("subsets", subsets);
  partitions.add("placed", placed);
  partitions.add("one_group", oneGroup);
  partitions.add("everyone_alone", everyoneAlone);

  const int m = rowCount(report.looseMatches.size());
  Rcpp::CharacterVector matchFile(m), id(m), matched(m);
  Rcpp::IntegerVector matchLine(m);
  for (int i = 0; i < m; ++i) {
    const dovel::LooseMatch& match = report.looseMatches[i];
    SET_STRING_ELT(matchFile, i, rString(match.file));
    matchLine[i] = match.line ? rowCount(match.line) : NA_INTEGER;
    SET_STRING_ELT(id, i, rString(match.id));
    SET_STRING_ELT(matched, i, rString(match.matched));
  }
  FrameBuilder loose;
  loose.add("file", matchFile);
  loose.add("line", matchLine);
  loose.add("id", id);
  loose.add("matched", matched);

  auto texts = [](const std::vector<std::string>& values) {
    Rcpp::CharacterVector out(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) SET_STRING_ELT(out, i, rString(values[i]));
    return out;
  };
  return Rcpp::List::create(Rcpp::Named("partitions") = partitions.finish(n),
                            Rcpp::Named("loose_matches") = loose.finish(m),
                            Rcpp::Named("added") = texts(report.added),
                            Rcpp::Named("partly_placed") = texts(report.partlyPlaced),
                            Rcpp::Named("text") = dovel::importReportText(report, true));
}

// What the consensus took: the dovelitions that voted, the votes a subset needed, each subset of
// the new dovelition with its votes, support and size, the subsets left out for overlapping, and
// the individuals left unplaced.
Rcpp::List consensusList(const dovel::Placements& placements, const dovel::Consensus& consensus) {
  Rcpp::CharacterVector voters(consensus.dovelitions.size());
  for (std::size_t i = 0; i < consensus.dovelitions.size(); ++i) {
    SET_STRING_ELT(voters, i, rString(placements.dovelitions[consensus.dovelitions[i]].heading));
  }
  auto subsetFrame = [&](const std::vector<dovel::Consensus::Subset>& subsets, bool numbered) {
    const int n = rowCount(subsets.size());
    Rcpp::CharacterVector label(n);
    Rcpp::List members(n);
    Rcpp::IntegerVector votes(n), size(n);
    Rcpp::NumericVector support(n);
    for (int i = 0; i < n; ++i) {
      const dovel::Consensus::Subset& subset = subsets[i];
      SET_STRING_ELT(label, i, numbered ? rString(std::to_string(i + 1)) : NA_STRING);
      Rcpp::CharacterVector names(subset.members.size());
      for (std::size_t m = 0; m < subset.members.size(); ++m) {
        SET_STRING_ELT(names, m, rString(placements.individuals[subset.members[m]]));
      }
      members[i] = names;
      votes[i] = rowCount(subset.votes);
      size[i] = rowCount(subset.members.size());
      support[i] = subset.support;
    }
    FrameBuilder frame;
    if (numbered) frame.add("subset", label);
    frame.add("votes", votes);
    frame.add("support", support);
    frame.add("size", size);
    frame.add("members", members);
    return frame.finish(n);
  };
  Rcpp::CharacterVector unplaced(consensus.unplaced.size());
  for (std::size_t i = 0; i < consensus.unplaced.size(); ++i) {
    SET_STRING_ELT(unplaced, i, rString(placements.individuals[consensus.unplaced[i]]));
  }
  return Rcpp::List::create(Rcpp::Named("dovelitions") = voters,
                            Rcpp::Named("minimum") = rowCount(consensus.minimum),
                            Rcpp::Named("subsets") = subsetFrame(consensus.subsets, true),
                            Rcpp::Named("left_out") = subsetFrame(consensus.leftOut, false),
                            Rcpp::Named("unplaced") = unplaced);
}

}  // namespace

extern "C" {

SEXP dovel_read_study(SEXP pathSexp, SEXP positionsSexp) {
  BEGIN_RCPP
  const std::string path = Rcpp::as<std::string>(pathSexp);
  const bool positions = Rcpp::as<bool>(positionsSexp);
  return guarded(path, [&]() -> SEXP {
    dovel::ReadOptions options;
    options.positions = positions;
    return studyObject(
        std::make_unique<ReadStudy>(dovel::read(dovel::Source::file(path), options)));
  });
  END_RCPP
}

SEXP dovel_write_study(SEXP studySexp, SEXP pathSexp, SEXP xmlSexp) {
  BEGIN_RCPP
  const ReadStudy& study = studyOf(studySexp);
  const std::string path = Rcpp::as<std::string>(pathSexp);
  const bool xml = Rcpp::as<bool>(xmlSexp);
  return guarded(path, [&]() -> SEXP {
    dovel::writeStudy(study.dovel, xml ? dovel::Form::XML : dovel::Form::Matricial, path);
    return R_NilValue;
  });
  END_RCPP
}

SEXP dovel_study_summary(SEXP studySexp) {
  BEGIN_RCPP
  const ReadStudy& study = studyOf(studySexp);
  return guarded(study.name, [&]() -> SEXP {
    const dovel::Placements placements = dovel::placeIndividuals(study.dovel.dovelDict());
    std::vector<std::string> headings;
    Rcpp::IntegerVector subsets(placements.dovelitions.size());
    for (std::size_t i = 0; i < placements.dovelitions.size(); ++i) {
      headings.push_back(placements.dovelitions[i].heading);
      subsets[i] = static_cast<int>(placements.dovelitions[i].subsetLabels.size());
    }
    subsets.attr("names") = Rcpp::wrap(headings);
    return Rcpp::List::create(
        Rcpp::Named("name") = study.name, Rcpp::Named("form") = dovel::formName(study.form),
        Rcpp::Named("individuals") = rowCount(placements.individuals.size()),
        Rcpp::Named("subsets") = subsets, Rcpp::Named("positions") = study.positions.has_value());
  });
  END_RCPP
}

SEXP dovel_study_partitions(SEXP studySexp, SEXP naturalSexp) {
  BEGIN_RCPP
  const ReadStudy& study = studyOf(studySexp);
  const bool natural = Rcpp::as<bool>(naturalSexp);
  return guarded(study.name, [&]() -> SEXP {
    const dovel::Placements placements = dovel::placeIndividuals(study.dovel.dovelDict());
    const std::size_t rows = placements.individuals.size();
    FrameBuilder frame;
    frame.add("labels", characterVector(placements.individuals));
    for (const dovel::DovelitionColumn& column : placements.dovelitions) {
      frame.add(column.heading, partitionFactor(column, rows, natural));
    }
    return frame.finish(rowCount(rows));
  });
  END_RCPP
}

SEXP dovel_study_individuals(SEXP studySexp) {
  BEGIN_RCPP
  const ReadStudy& study = studyOf(studySexp);
  return guarded(study.name, [&]() -> SEXP {
    const dovel::Placements placements = dovel::placeIndividuals(study.dovel.dovelDict());
    const std::size_t rows = placements.individuals.size();
    // The attributes in the order in which the individuals first name them, without their types.
    dovel::Map seen;
    for (const dovel::Map* record : placements.records) {
      if (!record) continue;
      for (const dovel::Entry& entry : *record) {
        if (entry.key == dovel::keys::types || seen.contains(entry.key)) continue;
        seen.appendNew(entry.key, dovel::Value());
      }
    }
    FrameBuilder frame;
    frame.add("labels", characterVector(placements.individuals));
    std::vector<const dovel::Value*> cells(rows);
    for (const dovel::Entry& attribute : seen) {
      for (std::size_t i = 0; i < rows; ++i) {
        const dovel::Map* record = placements.records[i];
        cells[i] = record ? record->find(attribute.key) : nullptr;
      }
      frame.add(attribute.key.str(), attributeColumn(cells));
    }
    return frame.finish(rowCount(rows));
  });
  END_RCPP
}

SEXP dovel_study_memberships(SEXP studySexp, SEXP naturalSexp) {
  BEGIN_RCPP
  const ReadStudy& study = studyOf(studySexp);
  const bool natural = Rcpp::as<bool>(naturalSexp);
  return guarded(study.name, [&]() -> SEXP {
    const dovel::Placements placements = dovel::placeIndividuals(study.dovel.dovelDict());
    std::size_t rows = 0;
    for (const dovel::DovelitionColumn& column : placements.dovelitions) {
      for (const std::uint32_t subset : column.subsetOf) rows += subset != dovel::kUnplaced;
      rows += column.extraPlacements.size();
    }
    const int n = rowCount(rows);
    Rcpp::IntegerVector individual(n), dovelition(n), subset(n);
    // One level per distinct subset label over every dovelition.
    std::vector<std::string> subsetLevels;
    std::unordered_map<std::string_view, int> levelOf;
    Rcpp::NumericVector score(n);
    Rcpp::CharacterVector headings(placements.dovelitions.size());
    std::size_t row = 0;
    for (std::size_t d = 0; d < placements.dovelitions.size(); ++d) {
      const dovel::DovelitionColumn& column = placements.dovelitions[d];
      SET_STRING_ELT(headings, d, rString(column.heading));
      std::vector<int> labels(column.subsetLabels.size());
      for (std::size_t s = 0; s < labels.size(); ++s) {
        const std::string_view label = column.subsetLabels[s].view();
        auto [at, added] = levelOf.try_emplace(label, static_cast<int>(subsetLevels.size()) + 1);
        if (added) subsetLevels.emplace_back(label);
        labels[s] = at->second;
      }
      std::unordered_map<std::uint32_t, std::vector<const dovel::DovelitionColumn::ExtraPlacement*>>
          extras;
      for (const auto& extra : column.extraPlacements) extras[extra.individual].push_back(&extra);
      auto place = [&](std::uint32_t who, std::uint32_t where, const dovel::Map* membership) {
        individual[row] = static_cast<int>(who) + 1;
        dovelition[row] = static_cast<int>(d) + 1;
        subset[row] = labels[where];
        score[row] = scoreOf(membership);
        ++row;
      };
      for (std::uint32_t i = 0; i < column.subsetOf.size(); ++i) {
        if (column.subsetOf[i] == dovel::kUnplaced) continue;
        place(i, column.subsetOf[i], column.membershipOf[i]);
        const auto more = extras.find(i);
        if (more == extras.end()) continue;
        for (const auto* extra : more->second) place(i, extra->subset, extra->membership);
      }
    }
    FrameBuilder frame;
    frame.add("labels", makeFactor(individual, characterVector(placements.individuals)));
    frame.add("dovelition", makeFactor(dovelition, headings));
    frame.add("subset", orderedFactor(subset, std::move(subsetLevels), natural));
    frame.add("score", score);
    return frame.finish(n);
  });
  END_RCPP
}

SEXP dovel_check_study(SEXP studySexp) {
  BEGIN_RCPP
  const ReadStudy& study = studyOf(studySexp);
  return guarded(study.name, [&]() -> SEXP {
    const dovel::CheckReport report = dovel::checkStudy(study);
    const int n = rowCount(report.findings.size());
    Rcpp::IntegerVector severity(n), line(n), column(n);
    Rcpp::CharacterVector record(n), message(n), code(n);
    for (int i = 0; i < n; ++i) {
      const dovel::Finding& finding = report.findings[i];
      severity[i] = static_cast<int>(finding.severity) + 1;
      line[i] = finding.place.line ? static_cast<int>(finding.place.line) : NA_INTEGER;
      column[i] = finding.place.column ? static_cast<int>(finding.place.column) : NA_INTEGER;
      SET_STRING_ELT(record, i, rString(finding.record));
      SET_STRING_ELT(message, i, rString(finding.message));
      SET_STRING_ELT(code, i, rString(finding.code));
    }
    Rcpp::CharacterVector severities = {dovel::severityName(dovel::Severity::Error),
                                        dovel::severityName(dovel::Severity::Warning),
                                        dovel::severityName(dovel::Severity::Note)};
    FrameBuilder frame;
    frame.add("severity", makeFactor(severity, severities));
    frame.add("line", line);
    frame.add("column", column);
    frame.add("record", record);
    frame.add("message", message);
    frame.add("code", code);
    Rcpp::List out = frame.finish(n);
    out.attr("file") = report.file;
    return out;
  });
  END_RCPP
}

SEXP dovel_compare_partitions(SEXP studySexp) {
  BEGIN_RCPP
  const ReadStudy& study = studyOf(studySexp);
  return guarded(study.name, [&]() -> SEXP {
    const dovel::Comparison comparison = dovel::comparePartitions(study.dovel.dovelDict());
    const std::size_t count = comparison.dovelitions.size();
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t i = 0; i < count; ++i) {
      for (std::size_t j = i + 1; j < count; ++j) pairs.emplace_back(i, j);
    }
    const int n = rowCount(pairs.size());
    Rcpp::CharacterVector first(n), second(n);
    for (int p = 0; p < n; ++p) {
      SET_STRING_ELT(first, p, rString(comparison.dovelitions[pairs[p].first].heading));
      SET_STRING_ELT(second, p, rString(comparison.dovelitions[pairs[p].second].heading));
    }
    FrameBuilder frame;
    frame.add("first", first);
    frame.add("second", second);
    for (const AgreementColumn& column : agreementColumns()) {
      Rcpp::NumericVector values(n);
      for (int p = 0; p < n; ++p) {
        const std::optional<double> value =
            column.value(comparison.agreements[pairs[p].first][pairs[p].second]);
        values[p] = value ? *value : NA_REAL;
      }
      frame.add(column.name, column.integer ? Rcpp::as<Rcpp::IntegerVector>(values) : values);
    }
    return frame.finish(n);
  });
  END_RCPP
}

SEXP dovel_import_delimitation(SEXP filesSexp, SEXP formatsSexp, SEXP labelSexp, SEXP intoSexp,
                               SEXP matchSexp, SEXP headerSexp, SEXP columnSexp,
                               SEXP addIndividualsSexp) {
  BEGIN_RCPP
  const std::vector<std::string> files = Rcpp::as<std::vector<std::string>>(filesSexp);
  const std::vector<std::string> formats = Rcpp::as<std::vector<std::string>>(formatsSexp);
  const ReadStudy* into = Rf_isNull(intoSexp) ? nullptr : &studyOf(intoSexp);
  dovel::ImportSettings settings;
  settings.label = optionalString(labelSexp);
  settings.match = dovel::idMatchFromName(Rcpp::as<std::string>(matchSexp)).value();
  if (!Rf_isNull(headerSexp)) settings.read.header = Rcpp::as<bool>(headerSexp);
  settings.read.column = optionalString(columnSexp);
  settings.addIndividuals = Rcpp::as<bool>(addIndividualsSexp);
  // The library's errors name the file they stand in (its place, or the path of the failed call);
  // a failure of the import as a whole names none.
  return guarded(std::string(), [&]() -> SEXP {
    std::vector<dovel::ImportFile> inputs;
    inputs.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      dovel::ImportFile input{files[i], std::nullopt};
      if (!formats.empty()) {
        input.format = dovel::importFormatFromName(formats[formats.size() == 1 ? 0 : i]).value();
      }
      inputs.push_back(std::move(input));
    }
    dovel::ImportedStudy imported = dovel::importFiles(inputs, settings, into);
    Rcpp::RObject out = studyObject(std::make_unique<ReadStudy>(std::move(imported.study)));
    out.attr("import_report") = importReportList(imported.report);
    return out;
  });
  END_RCPP
}

SEXP dovel_consensus_partition(SEXP studySexp, SEXP minSexp, SEXP minShareSexp, SEXP ofSexp,
                               SEXP labelSexp) {
  BEGIN_RCPP
  const ReadStudy& study = studyOf(studySexp);
  const std::string label = Rcpp::as<std::string>(labelSexp);
  return guarded(study.name, [&]() -> SEXP {
    // A new study: the one given stays as it was. Where the records stood in the file, and what
    // its Matricial text declared, no longer describe the study with one dovelition more.
    auto result = std::make_unique<ReadStudy>();
    result->dovel = study.dovel;
    result->form = study.form;
    result->name = study.name;
    const dovel::Placements placements = dovel::placeIndividuals(result->dovel.dovelDict());
    dovel::ConsensusRequest request;
    if (!Rf_isNull(minSexp)) request.minimum = static_cast<std::size_t>(Rcpp::as<double>(minSexp));
    if (!Rf_isNull(minShareSexp)) request.minimumShare = Rcpp::as<double>(minShareSexp);
    if (!Rf_isNull(ofSexp)) request.of = Rcpp::as<std::vector<std::string>>(ofSexp);
    request.label = dovel::Text(label);
    const dovel::Consensus consensus = dovel::consensusOfStudy(placements, request, study.name);
    Rcpp::List details = consensusList(placements, consensus);
    dovel::appendConsensusToStudy(result->dovel, placements, consensus, request, study.name);
    Rcpp::RObject out = studyObject(std::move(result));
    out.attr("consensus") = details;
    return out;
  });
  END_RCPP
}

// How every other dovelition treats each subset of the reference: one row per pair of a subset of
// the reference and another dovelition, as `dovel compare --reference D --to tsv` gives them.
SEXP dovel_compare_reference(SEXP studySexp, SEXP referenceSexp) {
  BEGIN_RCPP
  const ReadStudy& study = studyOf(studySexp);
  const std::string reference = Rcpp::as<std::string>(referenceSexp);
  return guarded(study.name, [&]() -> SEXP {
    const dovel::Placements placements = dovel::placeIndividuals(study.dovel.dovelDict());
    const dovel::ReferenceComparison comparison =
        dovel::compareWithReference(placements, dovel::findDovelition(placements, reference));
    const dovel::DovelitionColumn& referenceColumn = placements.dovelitions[comparison.reference];
    std::size_t rows = 0;
    for (const auto& other : comparison.others) rows += other.subsets.size();
    const int n = rowCount(rows);
    Rcpp::CharacterVector dovelition(n), subset(n), fate(n);
    Rcpp::IntegerVector compared(n);
    Rcpp::List parts(n), lumpedWith(n);
    int row = 0;
    for (const auto& other : comparison.others) {
      const dovel::DovelitionColumn& column = placements.dovelitions[other.dovelition];
      for (const dovel::ReferenceSubset& fated : other.subsets) {
        SET_STRING_ELT(dovelition, row, rString(column.heading));
        SET_STRING_ELT(subset, row, rString(referenceColumn.subsetLabels[fated.subset]));
        SET_STRING_ELT(fate, row, rString(std::string(dovel::fateName(fated.fate))));
        compared[row] = rowCount(other.compared);
        Rcpp::CharacterVector into(fated.parts.size()), with(fated.lumpedWith.size());
        for (std::size_t i = 0; i < fated.parts.size(); ++i)
          SET_STRING_ELT(into, i, rString(column.subsetLabels[fated.parts[i]]));
        for (std::size_t i = 0; i < fated.lumpedWith.size(); ++i)
          SET_STRING_ELT(with, i, rString(referenceColumn.subsetLabels[fated.lumpedWith[i]]));
        parts[row] = into;
        lumpedWith[row] = with;
        ++row;
      }
    }
    FrameBuilder frame;
    frame.add("dovelition", dovelition);
    frame.add("subset", subset);
    frame.add("fate", fate);
    frame.add("parts", parts);
    frame.add("lumped_with", lumpedWith);
    frame.add("compared", compared);
    Rcpp::List out = frame.finish(n);
    out.attr("reference") = referenceColumn.heading;
    return out;
  });
  END_RCPP
}

// For each individual, the share of pairs of dovelitions that place it with the same companions,
// lowest first, as `dovel compare --individuals` gives it.
SEXP dovel_individual_stability(SEXP studySexp) {
  BEGIN_RCPP
  const ReadStudy& study = studyOf(studySexp);
  return guarded(study.name, [&]() -> SEXP {
    const dovel::Placements placements = dovel::placeIndividuals(study.dovel.dovelDict());
    const std::vector<dovel::IndividualStability> stability =
        dovel::individualStability(placements);
    const int n = rowCount(stability.size());
    Rcpp::CharacterVector labels(n);
    Rcpp::IntegerVector placedBy(n);
    Rcpp::NumericVector pairs(n), same(n), share(n);
    for (int i = 0; i < n; ++i) {
      const dovel::IndividualStability& row = stability[i];
      SET_STRING_ELT(labels, i, rString(placements.individuals[row.individual]));
      placedBy[i] = rowCount(row.placedBy);
      pairs[i] = static_cast<double>(row.pairs);
      same[i] = static_cast<double>(row.samePairs);
      share[i] = row.share ? *row.share : NA_REAL;
    }
    FrameBuilder frame;
    frame.add("labels", labels);
    frame.add("placed_by", placedBy);
    frame.add("pairs", pairs);
    frame.add("same_pairs", same);
    frame.add("share", share);
    return frame.finish(n);
  });
  END_RCPP
}

// The picture of the partitions as SVG text, as `dovel plot` draws it, beside the first tree of a
// Newick or NEXUS file when one is named.
SEXP dovel_study_picture(SEXP studySexp, SEXP treeSexp, SEXP orderBySexp, SEXP widthSexp,
                         SEXP matchSexp) {
  BEGIN_RCPP
  const ReadStudy& study = studyOf(studySexp);
  const std::optional<std::string> tree = optionalString(treeSexp);
  const std::optional<std::string> orderBy = optionalString(orderBySexp);
  const std::optional<double> width =
      Rf_isNull(widthSexp) ? std::nullopt : std::optional<double>(Rcpp::as<double>(widthSexp));
  const std::string match = Rcpp::as<std::string>(matchSexp);
  return guarded(tree ? *tree : study.name, [&]() -> SEXP {
    const dovel::Placements placements = dovel::placeIndividuals(study.dovel.dovelDict());
    std::string title;
    if (const dovel::Value* name = study.dovel.dovelDict().find(dovel::keys::projectName);
        name && name->isText()) {
      title = name->textView();
    }
    std::string svg;
    if (tree) {
      dovel::TreePictureOptions options;
      options.match = dovel::tipMatchNamed(match);
      const dovel::PhyloTree phylo = dovel::readFirstTree(*tree);
      svg = dovel::treePictureSvg(dovel::drawTreePicture(placements, phylo, options, title),
                                  placements, phylo, options);
    } else {
      dovel::PictureOptions options;
      options.width = width;
      if (orderBy) options.reference = dovel::resolveDovelition(placements, *orderBy, study.name);
      svg = dovel::pictureSvg(dovel::drawPicture(placements, options, title), placements);
    }
    return Rcpp::CharacterVector::create(Rcpp::String(svg, CE_UTF8));
  });
  END_RCPP
}

// Writes a text to a file, replacing it only once the new text is complete.
SEXP dovel_write_text(SEXP pathSexp, SEXP textSexp) {
  BEGIN_RCPP
  const std::string path = Rcpp::as<std::string>(pathSexp);
  const SEXP characters = STRING_ELT(textSexp, 0);
  const std::string_view text(CHAR(characters), static_cast<std::size_t>(LENGTH(characters)));
  return guarded(path, [&]() -> SEXP {
    dovel::writeFileAtomically(path, text);
    return R_NilValue;
  });
  END_RCPP
}

// The page of `dovel report` for the study, beside the first tree of a file when one is named and
// with the barcode gap of an alignment when one is named.
SEXP dovel_study_report(SEXP studySexp, SEXP pathSexp, SEXP treeSexp, SEXP alignmentSexp) {
  BEGIN_RCPP
  const ReadStudy& study = studyOf(studySexp);
  const std::string path = Rcpp::as<std::string>(pathSexp);
  const std::optional<std::string> tree = optionalString(treeSexp);
  const std::optional<std::string> alignment = optionalString(alignmentSexp);
  return guarded(alignment ? *alignment
                 : tree    ? *tree
                           : study.name,
                 [&]() -> SEXP {
                   dovel::ReportOptions options;
                   options.program = "dovel for R";
                   options.command = "study_report(study, \"" + path + "\")";
                   // The file the study was read from, while it is there to be fingerprinted.
                   std::error_code error;
                   if (std::filesystem::is_regular_file(study.name, error)) {
                     options.files.push_back(dovel::reportFile("study", study.name));
                   }
                   std::optional<dovel::PhyloTree> phylogeny;
                   if (tree) {
                     phylogeny = dovel::readFirstTree(*tree);
                     options.treeFile = *tree;
                     options.files.push_back(dovel::reportFile("tree", *tree));
                   }
                   std::optional<dovel::Alignment> sequences;
                   if (alignment) {
                     sequences = dovel::readAlignmentFile(*alignment);
                     options.files.push_back(dovel::reportFile("alignment", *alignment));
                   }
                   dovel::writeReportPage(
                       dovel::reportHtml(study, phylogeny ? &*phylogeny : nullptr,
                                         sequences ? &*sequences : nullptr, options),
                       path);
                   return R_NilValue;
                 });
  END_RCPP
}

// The names of the layouts that import_delimitation reads, from the library's table.
SEXP dovel_import_formats() {
  BEGIN_RCPP
  std::vector<std::string> names;
  for (const dovel::ImportLayout& layout : dovel::importLayouts()) {
    names.emplace_back(layout.name);
  }
  return Rcpp::wrap(names);
  END_RCPP
}

static const R_CallMethodDef kCallMethods[] = {
    {"dovel_read_study", reinterpret_cast<DL_FUNC>(&dovel_read_study), 2},
    {"dovel_write_study", reinterpret_cast<DL_FUNC>(&dovel_write_study), 3},
    {"dovel_study_summary", reinterpret_cast<DL_FUNC>(&dovel_study_summary), 1},
    {"dovel_study_partitions", reinterpret_cast<DL_FUNC>(&dovel_study_partitions), 2},
    {"dovel_study_individuals", reinterpret_cast<DL_FUNC>(&dovel_study_individuals), 1},
    {"dovel_study_memberships", reinterpret_cast<DL_FUNC>(&dovel_study_memberships), 2},
    {"dovel_check_study", reinterpret_cast<DL_FUNC>(&dovel_check_study), 1},
    {"dovel_compare_partitions", reinterpret_cast<DL_FUNC>(&dovel_compare_partitions), 1},
    {"dovel_import_delimitation", reinterpret_cast<DL_FUNC>(&dovel_import_delimitation), 8},
    {"dovel_consensus_partition", reinterpret_cast<DL_FUNC>(&dovel_consensus_partition), 5},
    {"dovel_compare_reference", reinterpret_cast<DL_FUNC>(&dovel_compare_reference), 2},
    {"dovel_individual_stability", reinterpret_cast<DL_FUNC>(&dovel_individual_stability), 1},
    {"dovel_study_picture", reinterpret_cast<DL_FUNC>(&dovel_study_picture), 5},
    {"dovel_write_text", reinterpret_cast<DL_FUNC>(&dovel_write_text), 2},
    {"dovel_study_report", reinterpret_cast<DL_FUNC>(&dovel_study_report), 4},
    {"dovel_import_formats", reinterpret_cast<DL_FUNC>(&dovel_import_formats), 0},
    {nullptr, nullptr, 0},
};

void R_init_dovel(DllInfo* info) {
  R_registerRoutines(info, nullptr, kCallMethods, nullptr, nullptr);
  R_useDynamicSymbols(info, FALSE);
}

}  // extern "C"
