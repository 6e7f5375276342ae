// PTP's and bPTP's results. The partition files (highest support, maximum likelihood) give each
// species as a line `Species K (support = S)` and a line of its members separated by commas; the
// summary gives one line per species, ` A, B, C: S`. A summary of an MCMC run lists candidate
// species that overlap, which is no partition: it is refused.
#include <charconv>

#include "dovel_parser/base/number_text.h"
#include "dovel_parser/base/unicode.h"
#include "dovel_parser/import/formats.h"

namespace dovel {

namespace {

// Turns a parse failure into an error that names the file and line. failAt does not come back,
// which is why nothing is returned after the catch.
double supportValue(std::string_view text, const std::string& fileName, std::size_t line) {
  text = unicode::trimWhiteSpace(text);
  try {
    return parseReal(text);
  } catch (const std::exception&) {
    failAt(fileName, line, "the support " + shownText(text) + " is not a number");
  }
}

// Hands over each piece between commas, empty ones included, so that callers can refuse them. For
// "A," (size 2) the first pass gives A and sets start to 2; the second finds no comma, gives an
// empty piece and sets start to 3, which ends the loop.
template <typename Each>
void forEachMember(std::string_view list, Each each) {
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view id = trimId(list.substr(start, end - start));
    each(id);
    start = end + 1;
  }
}

// back() needs a non-empty line, which the prefix test has ensured by the time it is reached.
bool isSpeciesHeading(std::string_view trimmed) {
  return trimmed.starts_with("Species ") && trimmed.back() != ':';
}

// Alternates between two states: with open unset a heading must come next, with open set one line
// of members must. Blank lines change neither.
ImportedFile readPartitionListing(std::string_view text, const std::string& fileName) {
  IdIndex ids;
  PartitionCollector collector(fileName, "species", ids);
  LineReader reader(text);
  TextLine line;
  std::optional<std::size_t> open;  // the species whose members come next
  std::size_t openLine = 0;
  bool sawSpecies = false;
  while (reader.next(line)) {
    const std::string_view trimmed = unicode::trimWhiteSpace(line.text);
    if (trimmed.empty()) continue;
    // Comments are skipped only ahead of the first species; after that a leading # is read as
    // content, so it can begin a member's id.
    if (trimmed.front() == '#' && !sawSpecies) continue;
    if (isSpeciesHeading(trimmed)) {
      if (open) failAt(fileName, openLine, "species without members: " + shownText(trimmed));
      sawSpecies = true;
      // 8 is the length of "Species ". For "Species 3 (support = 0.91)" rest is "3 (support =
      // 0.91)", paren is 2, the label is 3 and inside becomes "support = 0.91". Without a
      // parenthesis paren is npos, so all of rest is the label and support stays unset.
      std::string_view rest = unicode::trimWhiteSpace(trimmed.substr(8));
      const std::size_t paren = rest.find('(');
      const std::string label(unicode::trimWhiteSpace(rest.substr(0, paren)));
      std::optional<double> support;
      if (paren != std::string_view::npos) {
        const std::size_t close = rest.find(')', paren);
        if (close == std::string_view::npos) {
          failAt(fileName, line.number, "the line is cut short: no ) after (support");
        }
        std::string_view inside =
            unicode::trimWhiteSpace(rest.substr(paren + 1, close - paren - 1));
        if (!inside.starts_with("support")) {
          failAt(fileName, line.number, "expected (support = S), found " + shownText(inside));
        }
        inside = unicode::trimWhiteSpace(inside.substr(7));
        if (!inside.starts_with("=")) failAt(fileName, line.number, "expected = after support");
        support = supportValue(inside.substr(1), fileName, line.number);
      }
      if (label.empty()) failAt(fileName, line.number, "no number after Species");
      open = collector.newGroup(label, line.number, support);
      openLine = line.number;
      continue;
    }
    if (!open) {
      failAt(fileName, line.number,
             "expected a Species K (support = S) line, found " + shownText(trimmed));
    }
    forEachMember(trimmed, [&](std::string_view id) {
      if (id.empty()) failAt(fileName, line.number, "an empty id in the list of members");
      collector.place(*open, id, line.number);
    });
    // Members fill exactly one line, so a list that runs on to a second line is refused by the
    // check above.
    open.reset();
  }
  if (open) failAt(fileName, openLine, "the file is cut short: the species has no members");
  if (collector.empty()) failIn(fileName, "no Species line");
  ImportedFile file;
  file.name = fileName;
  file.format = ImportFormat::Ptp;
  ImportedPartition partition = collector.take();
  bool supported = false;
  // One group with a support is enough to set the type; groups without one keep an unset support.
  for (const ImportedGroup& group : partition.groups) supported |= group.support.has_value();
  if (supported) partition.supportType = "support";
  file.partitions.push_back(std::move(partition));
  return file;
}

// Summary lines carry no species name, so the groups are labelled 1, 2, 3 in the order of their
// lines, blank lines not counted.
ImportedFile readSummary(std::string_view text, const std::string& fileName) {
  IdIndex ids;
  PartitionCollector collector(fileName, "species", ids);
  // Where each id was listed, to tell overlapping candidates from an id given twice.
  std::unordered_map<std::string, std::size_t> listedOn;
  LineReader reader(text);
  TextLine line;
  std::size_t species = 0;
  while (reader.next(line)) {
    const std::string_view trimmed = unicode::trimWhiteSpace(line.text);
    if (trimmed.empty()) continue;
    // The last colon is the separator, so an id may hold colons itself: "A:1, B: 0.5" gives the
    // members A:1 and B with support 0.5.
    const std::size_t colon = trimmed.rfind(':');
    if (colon == std::string_view::npos) {
      failAt(fileName, line.number, "the line is cut short: no \": support\" after the members");
    }
    const double support = supportValue(trimmed.substr(colon + 1), fileName, line.number);
    const std::size_t group = collector.newGroup(std::to_string(++species), line.number, support);
    forEachMember(trimmed.substr(0, colon), [&](std::string_view id) {
      if (id.empty()) failAt(fileName, line.number, "an empty id in the list of members");
      const auto [found, isNew] = listedOn.try_emplace(std::string(id), line.number);
      // An id repeated on its own line passes here and is reported by place() as listed twice;
      // only a repeat from an earlier line means overlapping species.
      if (!isNew && found->second != line.number) {
        failAt(fileName, line.number,
               shownText(id) + " is also in the species of line " + std::to_string(found->second) +
                   ": the species of this summary overlap (the candidate species of an MCMC "
                   "run), which is no partition");
      }
      collector.place(group, id, line.number);
    });
  }
  ImportedFile file;
  file.name = fileName;
  file.format = ImportFormat::Ptp;
  ImportedPartition partition = collector.take();
  partition.supportType = "support";
  file.partitions.push_back(std::move(partition));
  return file;
}

}  // namespace

ImportedFile readPtpImport(std::string_view text, const std::string& fileName) {
  refuseEmpty(text, fileName);
  LineReader reader(text);
  TextLine line;
  while (reader.next(line)) {
    const std::string_view trimmed = unicode::trimWhiteSpace(line.text);
    // The first line that is neither blank nor a comment decides the layout. The chosen reader
    // starts again from the top of the text, so its line numbers are those of the file.
    if (trimmed.empty() || trimmed.front() == '#') continue;
    return isSpeciesHeading(trimmed) ? readPartitionListing(text, fileName)
                                     : readSummary(text, fileName);
  }
  failIn(fileName, "no species: the file holds only comments");
}

}  // namespace dovel
