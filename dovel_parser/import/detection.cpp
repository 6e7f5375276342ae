/*
 * Chooses a layout from one sample of the text, trying the strongest evidence first.
 * detectImportFormat lets the layouts' marks compete by their place and returns the earliest
 * without looking further. With no mark, it refuses bGMYC's probability table and then gathers the
 * layouts that fit. If several fit, the sample is read with each one's reader, and two successful
 * readings that differ refuse the file. The recognisers are reached through the rows of
 * importLayouts(), whose detectionRank settles ties.
 */
#include "dovel_parser/import/detection.h"

#include <algorithm>
#include <map>

#include "dovel_parser/base/unicode.h"
#include "dovel_parser/import/import_text.h"
#include "dovel_parser/import/layouts.h"

namespace dovel {

namespace {

bool isNumber(std::string_view text) {
  return looksNumeric(text);
}

// The sample must have at least one line, so callers check for an empty one first.
std::string_view firstLine(const DetectionSample& sample) {
  return unicode::trimWhiteSpace(sample.lines.front().text);
}

// The place of the first line whose trimmed text `marks` accepts.
template <typename Mark>
std::optional<std::size_t> lineMarkedAt(const DetectionSample& sample, Mark marks) {
  // Places count the sample's non-blank lines from 1, not the lines of the file, which leaves 0
  // free for a heading that decides at once.
  for (std::size_t i = 0; i < sample.lines.size(); ++i) {
    if (marks(unicode::trimWhiteSpace(sample.lines[i].text))) return i + 1;
  }
  return std::nullopt;
}

// Returns the rows read before any failure, so a sample that ends inside a quoted field still
// yields its complete rows. The name is empty because the error that would carry it is dropped.
std::vector<DelimitedRow> sampleRows(const DetectionSample& sample, char separator) {
  std::vector<DelimitedRow> rows;
  const std::string name;
  try {
    DelimitedReader reader(sample.text, separator, name);
    DelimitedRow row;
    while (reader.next(row)) rows.push_back(row);
  } catch (const std::exception&) {
    // A quoted field that goes on past the sample.
  }
  return rows;
}

// The rows of a delimited sample of two columns or more; none when no separator gives them.
std::vector<DelimitedRow> delimitedRows(const DetectionSample& sample) {
  const std::optional<char> separator = delimitedSeparator(sample.text, 2);
  if (!separator) return {};
  return sampleRows(sample, *separator);
}

}  // namespace

// The sample only views the caller's text, which has to outlive it.
DetectionSample detectionSample(std::string_view text) {
  DetectionSample sample;
  // The readers skip the byte-order mark themselves (once: a second one is content).
  sample.text = firstLines(text, kDetectionLines);
  // Blank lines are dropped here but stay in sample.text, which the readers get. Each kept line
  // carries its own number, so messages can still name its line.
  for (const TextLine& line : splitLines(sample.text)) {
    if (!unicode::trimWhiteSpace(line.text).empty()) sample.lines.push_back(line);
  }
  return sample;
}

// A Partition heading counts only on the first non-blank line, where it gives 0 and no later mark
// can beat it. Elsewhere it is ignored and the first `Subset[` line decides.
std::optional<std::size_t> asapMarkedAt(const DetectionSample& sample) {
  if (sample.lines.empty()) return std::nullopt;
  if (firstLine(sample).starts_with("Partition ")) return 0;
  return lineMarkedAt(sample, [](std::string_view line) { return line.starts_with("Subset["); });
}

std::optional<std::size_t> abgdMarkedAt(const DetectionSample& sample) {
  return lineMarkedAt(sample, [](std::string_view line) { return line.starts_with("Group["); });
}

std::optional<std::size_t> ptpMarkedAt(const DetectionSample& sample) {
  // `Species 1 (support = 0.9)`; a line that ends in a colon is mPTP's.
  if (const std::optional<std::size_t> at = lineMarkedAt(sample, [](std::string_view line) {
        // back() is valid here because starts_with has already shown that the line is not empty.
        return line.starts_with("Species ") && line.back() != ':' &&
               line.find("(support") != std::string_view::npos;
      })) {
    return at;
  }
  // PTP's summary: ` A, B: 1.000` on every line.
  if (sample.lines.empty()) return std::nullopt;
  // Uses the untrimmed text, since the leading blank is part of the pattern. The last colon is the
  // one that counts, so an id may hold colons itself.
  const bool summary = std::all_of(sample.lines.begin(), sample.lines.end(), [](const TextLine& l) {
    if (l.text.empty() || (l.text.front() != ' ' && l.text.front() != '\t')) return false;
    const std::size_t colon = l.text.rfind(':');
    return colon != std::string_view::npos && isNumber(l.text.substr(colon + 1));
  });
  // Places the summary behind any mark on a single line: in a sample of 3 lines such a mark is at
  // most 3, and this gives 4.
  if (summary) return sample.lines.size() + 1;
  return std::nullopt;
}

std::optional<std::size_t> mptpMarkedAt(const DetectionSample& sample) {
  return lineMarkedAt(sample, [](std::string_view line) {
    // The closing colon tells `Species 1:` from PTP's `Species 1 (support = 0.9)`.
    return line.starts_with("Number of delimited species:") ||
           (line.starts_with("Species ") && line.back() == ':');
  });
}

std::optional<std::size_t> gmycMarkedAt(const DetectionSample& sample) {
  if (sample.lines.empty()) return std::nullopt;
  const std::string_view first = firstLine(sample);
  // Both headings must be on the first non-blank line, in either order and with any separator, so
  // quoted and row-numbered tables match too.
  if (first.find("GMYC_spec") != std::string_view::npos &&
      first.find("sample_name") != std::string_view::npos) {
    return 0;
  }
  return std::nullopt;
}

bool asapCsvFits(const DetectionSample& sample, const ImportReadOptions&) {
  // ASAP's CSV: `id , subset ` on every line.
  return std::all_of(sample.lines.begin(), sample.lines.end(), [](const TextLine& l) {
    const std::size_t comma = l.text.find(" , ");
    // `comma` is the place of the blank before the comma, so the search for a second comma starts
    // just after the first. In `A , 1` the blank is at 1, the comma at 2 and the search starts at
    // 3.
    return comma != std::string_view::npos && l.text.find(',', comma + 2) == std::string_view::npos;
  });
}

bool tableFits(const DetectionSample& sample, const ImportReadOptions& options) {
  const std::vector<DelimitedRow> rows = delimitedRows(sample);
  if (rows.empty()) return false;
  // With more than two columns it is not clear which one holds the groups, so such a table fits
  // only when the options name a column.
  return rows.front().fields.size() == 2 || options.column || options.idColumn;
}

bool wideFits(const DetectionSample& sample, const ImportReadOptions&) {
  const std::vector<DelimitedRow> rows = delimitedRows(sample);
  if (rows.empty()) return false;
  const std::size_t width = rows.front().fields.size();
  const bool even = rows.size() >= 2 && std::all_of(rows.begin(), rows.end(), [&](const auto& r) {
                      return r.fields.size() == width;
                    });
  // Two columns are enough only under a usual id heading. Such a table can fit tableFits as well,
  // and then the two readings are compared.
  return even && (width >= 3 || isUsualIdHeading(rows.front().fields[0]));
}

bool bppFits(const DetectionSample& sample, const ImportReadOptions&) {
  // BPP's Imap: two blank-separated fields on every line that is no comment, and no header.
  std::size_t mapped = 0;
  for (const TextLine& line : sample.lines) {
    std::string_view content = unicode::trimWhiteSpace(line.text);
    if (isImapComment(content)) continue;
    content = withoutImapComment(content);
    const std::vector<std::string> fields = splitBlankFields(content);
    // Only the first mapped line is tested for a heading, so a later individual whose tag looks
    // like one is still accepted.
    if (fields.size() != 2 || (mapped == 0 && isUsualIdHeading(fields[0]))) return false;
    ++mapped;
  }
  // A sample of nothing but comments does not fit.
  return mapped > 0;
}

namespace {

// The rows of importLayouts() in the order of detection.
const std::vector<const ImportLayout*>& layoutsInDetectionOrder() {
  // Sorted once, on the first call. The pointers refer to the rows of importLayouts(), which
  // therefore have to stay in place; rows of equal rank keep their order there.
  static const std::vector<const ImportLayout*> ordered = [] {
    std::vector<const ImportLayout*> layouts;
    for (const ImportLayout& layout : importLayouts()) layouts.push_back(&layout);
    std::stable_sort(layouts.begin(), layouts.end(),
                     [](const ImportLayout* a, const ImportLayout* b) {
                       return a->detectionRank < b->detectionRank;
                     });
    return layouts;
  }();
  return ordered;
}

// The layout whose program's mark comes first in the sample, if any has left one.
std::optional<ImportFormat> markedFormat(const DetectionSample& sample) {
  const ImportLayout* marked = nullptr;
  std::size_t place = 0;
  for (const ImportLayout* layout : layoutsInDetectionOrder()) {
    if (!layout->markedAt) continue;
    const std::optional<std::size_t> at = layout->markedAt(sample);
    // The strict comparison leaves a tie with the layout tried first, the one of lower rank.
    if (at && (!marked || *at < place)) {
      marked = layout;
      place = *at;
    }
  }
  if (!marked) return std::nullopt;
  return marked->format;
}

// The layouts that may fit together, in the order of detection.
std::vector<ImportFormat> fittingFormats(const DetectionSample& sample,
                                         const ImportReadOptions& options) {
  std::vector<ImportFormat> fitting;
  for (const ImportLayout* layout : layoutsInDetectionOrder()) {
    // A layout recognised by its mark alone has no fits function and is passed over.
    if (layout->fits && layout->fits(sample, options)) fitting.push_back(layout->format);
  }
  return fitting;
}

// bGMYC's table of co-assignment probabilities, headed "count", "probability" and "cluster": it
// gives how often individuals share a cluster, not one partition.
bool isCoassignmentTable(const DetectionSample& sample) {
  // Looks for the three headings in the first row, in any order or letter case and among any other
  // columns.
  const std::optional<char> separator = delimitedSeparator(sample.text, 3);
  if (!separator) return false;
  const std::vector<DelimitedRow> rows = sampleRows(sample, *separator);
  if (rows.empty()) return false;
  bool count = false;
  bool probability = false;
  bool cluster = false;
  for (const std::string& cell : rows.front().fields) {
    std::string heading(unicode::trimWhiteSpace(cell));
    for (char& c : heading) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    count |= heading == "count";
    probability |= heading == "probability";
    cluster |= heading == "cluster";
  }
  return count && probability && cluster;
}

// What a reading says: each partition's id → group, without names.
using Reading = std::vector<std::map<std::string, std::string>>;

// Reads the sample as if it were the whole file. The maps make the order of groups and members
// irrelevant, but labels and the order of partitions still count when readings are compared. A
// failed reading gives none, and its message is dropped, so the file name can be empty.
std::optional<Reading> readSample(ImportFormat format, const DetectionSample& sample,
                                  const ImportReadOptions& options) {
  try {
    const ImportedFile file = readImport(format, sample.text, "", options);
    Reading reading;
    for (const ImportedPartition& partition : file.partitions) {
      std::map<std::string, std::string>& groups = reading.emplace_back();
      for (const ImportedGroup& group : partition.groups) {
        for (const ImportedMember& member : group.members) groups[member.id] = group.label;
      }
    }
    return reading;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

ImportFormat detectImportFormat(std::string_view text, const std::string& fileName,
                                const ImportReadOptions& options) {
  refuseEmpty(text, fileName);
  const DetectionSample sample = detectionSample(text);
  if (sample.lines.empty()) failIn(fileName, "the file is empty");
  if (const std::optional<ImportFormat> marked = markedFormat(sample)) return *marked;
  // Has to come before the fitting layouts, because a table with these headings and even rows
  // would also pass wideFits.
  if (isCoassignmentTable(sample)) {
    failAt(fileName, sample.lines.front().number,
           "a bGMYC table of co-assignment probabilities (\"count\", \"probability\", "
           "\"cluster\") holds how often individuals share a cluster, not a partition, and is "
           "not imported; import the partition of bGMYC's point estimate at the threshold you "
           "choose instead");
  }

  const std::vector<ImportFormat> fitting = fittingFormats(sample, options);
  if (fitting.empty()) {
    failAt(fileName, sample.lines.front().number,
           "the file fits none of the import layouts (" + importLayoutNames(", ") +
               "): " + shownText(unicode::trimWhiteSpace(sample.lines.front().text)));
  }
  // A single candidate is returned without a trial reading, so errors in the file come up only
  // when it is imported.
  if (fitting.size() == 1) return fitting.front();

  std::optional<ImportFormat> chosen;
  std::optional<Reading> chosenReading;
  for (const ImportFormat format : fitting) {
    std::optional<Reading> reading = readSample(format, sample, options);
    // A layout whose reader fails on the sample drops out and cannot cause a conflict.
    if (!reading) continue;
    // The candidates come in order of rank, so the first that reads is kept and later ones can
    // only agree with it or refuse the file.
    if (!chosen) {
      chosen = format;
      chosenReading = std::move(reading);
    } else if (*reading != *chosenReading) {
      failAt(fileName, sample.lines.front().number,
             std::string("the file fits both the ") + importFormatName(*chosen) + " and the " +
                 importFormatName(format) +
                 " layouts, which read it differently; name one with --format");
    }
  }
  // Where no reading of the first lines succeeds, the most likely layout's reader says why.
  return chosen ? *chosen : fitting.front();
}

}  // namespace dovel
