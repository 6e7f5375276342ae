#include "dovel_parser/import/detection.h"

#include <algorithm>
#include <map>

#include "dovel_parser/base/unicode.h"
#include "dovel_parser/import/import_text.h"

namespace dovel {

namespace {

struct Sample {
  std::string_view text;
  std::vector<TextLine> lines;  // the lines that hold more than white space
};

Sample sampleOf(std::string_view text) {
  Sample sample;
  // The readers skip the byte-order mark themselves (once: a second one is content).
  sample.text = firstLines(text, kDetectionLines);
  for (const TextLine& line : splitLines(sample.text)) {
    if (!unicode::trimWhiteSpace(line.text).empty()) sample.lines.push_back(line);
  }
  return sample;
}

bool isNumber(std::string_view text) {
  return looksNumeric(text);
}

// A program's own marks, which no other layout has.
std::optional<ImportFormat> markedFormat(const Sample& sample) {
  const std::string_view first = unicode::trimWhiteSpace(sample.lines.front().text);
  if (first.starts_with("Partition ")) return ImportFormat::Asap;
  if (first.find("GMYC_spec") != std::string_view::npos &&
      first.find("sample_name") != std::string_view::npos) {
    return ImportFormat::Gmyc;
  }
  for (const TextLine& line : sample.lines) {
    const std::string_view trimmed = unicode::trimWhiteSpace(line.text);
    if (trimmed.starts_with("Subset[")) return ImportFormat::Asap;
    if (trimmed.starts_with("Group[")) return ImportFormat::Abgd;
    if (trimmed.starts_with("Number of delimited species:")) return ImportFormat::Mptp;
    if (trimmed.starts_with("Species ")) {
      if (trimmed.back() == ':') return ImportFormat::Mptp;
      if (trimmed.find("(support") != std::string_view::npos) return ImportFormat::Ptp;
    }
  }
  // PTP's summary: ` A, B: 1.000` on every line.
  const bool summary = std::all_of(sample.lines.begin(), sample.lines.end(), [](const TextLine& l) {
    if (l.text.empty() || (l.text.front() != ' ' && l.text.front() != '\t')) return false;
    const std::size_t colon = l.text.rfind(':');
    return colon != std::string_view::npos && isNumber(l.text.substr(colon + 1));
  });
  if (summary) return ImportFormat::Ptp;
  return std::nullopt;
}

std::vector<DelimitedRow> sampleRows(const Sample& sample, char separator) {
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

// The layouts that may fit together.
std::vector<ImportFormat> fittingFormats(const Sample& sample, const ImportReadOptions& options) {
  std::vector<ImportFormat> fitting;
  // ASAP's CSV: `id , subset ` on every line.
  const bool asapCsv = std::all_of(sample.lines.begin(), sample.lines.end(), [](const TextLine& l) {
    const std::size_t comma = l.text.find(" , ");
    return comma != std::string_view::npos && l.text.find(',', comma + 2) == std::string_view::npos;
  });
  if (asapCsv) fitting.push_back(ImportFormat::Asap);

  if (const std::optional<char> separator = delimitedSeparator(sample.text, 2)) {
    const std::vector<DelimitedRow> rows = sampleRows(sample, *separator);
    if (!rows.empty()) {
      const std::size_t width = rows.front().fields.size();
      if (width == 2 || options.column || options.idColumn) {
        fitting.push_back(ImportFormat::Table);
      }
      const bool even =
          rows.size() >= 2 && std::all_of(rows.begin(), rows.end(),
                                          [&](const auto& r) { return r.fields.size() == width; });
      if (even && (width >= 3 || isUsualIdHeading(rows.front().fields[0]))) {
        fitting.push_back(ImportFormat::Wide);
      }
    }
  }

  // BPP's Imap: two blank-separated fields on every line that is no comment, and no header.
  std::size_t mapped = 0;
  bool imap = true;
  for (const TextLine& line : sample.lines) {
    std::string_view content = unicode::trimWhiteSpace(line.text);
    if (isImapComment(content)) continue;
    content = withoutImapComment(content);
    const std::vector<std::string> fields = splitBlankFields(content);
    if (fields.size() != 2 || (mapped == 0 && isUsualIdHeading(fields[0]))) {
      imap = false;
      break;
    }
    ++mapped;
  }
  if (imap && mapped > 0) fitting.push_back(ImportFormat::Bpp);
  return fitting;
}

// bGMYC's table of co-assignment probabilities, headed "count", "probability" and "cluster": it
// gives how often individuals share a cluster, not one partition.
bool isCoassignmentTable(const Sample& sample) {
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

std::optional<Reading> readSample(ImportFormat format, const Sample& sample,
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
  const Sample sample = sampleOf(text);
  if (sample.lines.empty()) failIn(fileName, "the file is empty");
  if (const std::optional<ImportFormat> marked = markedFormat(sample)) return *marked;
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
           "the file fits none of the import layouts (table, wide, asap, abgd, ptp, mptp, gmyc, "
           "bpp): " +
               shownText(unicode::trimWhiteSpace(sample.lines.front().text)));
  }
  if (fitting.size() == 1) return fitting.front();

  std::optional<ImportFormat> chosen;
  std::optional<Reading> chosenReading;
  for (const ImportFormat format : fitting) {
    std::optional<Reading> reading = readSample(format, sample, options);
    if (!reading) continue;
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
