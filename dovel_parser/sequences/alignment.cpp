/*
 * Reads FASTA and PHYLIP text into an Alignment and pairs its sequences with a study's
 * individuals. readAlignment looks at the first filled line to choose the reader, which then
 * starts over from the whole text so that its line numbers hold. Both readers gather ids, sites
 * and line numbers through addSequence and appendSites, and check the lengths once all lines are
 * in. A PHYLIP file is tried as interleaved first and falls back to sequential. matchAlignment
 * works afterwards on the finished alignment and uses its line numbers in what it reports.
 */
#include "dovel_parser/sequences/alignment.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <unordered_map>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/message_text.h"

namespace dovel {

namespace {

// Per byte: the site it stands for (upper case, U as T), or 0 for a byte that is no base.
constexpr std::array<char, 256> siteTable() {
  std::array<char, 256> table{};
  // Lower-case letters map to their upper-case site, so "acgu" is stored as "ACGT". Bytes not set
  // here stay 0, which appendSites takes as no base. The casts matter because char may be signed,
  // and a byte above 127 would then give a negative index.
  for (const char c : std::string_view("ACGTRYSWKMBDHVN-?")) {
    table[static_cast<unsigned char>(c)] = c;
    if (c >= 'A' && c <= 'Z') table[static_cast<unsigned char>(c - 'A' + 'a')] = c;
  }
  table['U'] = 'T';
  table['u'] = 'T';
  return table;
}
constexpr std::array<char, 256> kSite = siteTable();

bool isBlank(char c) noexcept {
  return c == ' ' || c == '\t';
}

// The lines of a text: without their line break (LF or CR LF), numbered from 1.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {
    // A leading UTF-8 byte-order mark is dropped; otherwise it would hide a '>' or a PHYLIP count
    // at the start of the first line.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
  }
  bool next(std::string_view& line) {
    if (at_ >= text_.size()) return false;
    const std::size_t end = std::min(text_.find('\n', at_), text_.size());
    line = text_.substr(at_, end - at_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Steps past the line break. On a last line without one, end is the text's size, so at_ goes
    // beyond it and the next call returns false. A final line break adds no empty line.
    at_ = end + 1;
    ++number_;
    return true;
  }
  // The next line that holds more than blanks.
  bool nextFilled(std::string_view& line) {
    // Skipped lines still go through next(), so number() stays the line's place in the file, blank
    // lines included.
    while (next(line)) {
      if (line.find_first_not_of(" \t") != std::string_view::npos) return true;
    }
    return false;
  }
  std::size_t number() const noexcept { return number_; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t number_ = 0;
};

// The result is a view into the same characters, not a copy. Callers subtract its data pointer
// from the line's to find a column, so it must stay that way.
std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The sites written on a line (blanks between them are left out) appended to `sites`.
void appendSites(std::string& sites, std::string_view line, const std::string& name,
                 std::size_t lineNumber, std::size_t column) {
  // `column` is the number of bytes that stand before `line` in the file's line. In "s1 ACXT" the
  // sites start after "s1", so column is 2, and X at i = 3 is reported at column 6.
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (isBlank(c)) continue;
    const char site = kSite[static_cast<unsigned char>(c)];
    if (site == 0) {
      throw FormatError(FilePlace{name, lineNumber, column + i + 1},
                        quoteForMessage(std::string_view(&line[i], 1)) +
                            " is not a base (an IUPAC code, - or ?)");
    }
    sites.push_back(site);
  }
}

struct Collected {
  Alignment alignment;
  std::unordered_map<std::string, std::size_t> lineOfId;
};

void addSequence(Collected& collected, std::string id, std::size_t line, const std::string& name) {
  // The map gets its own copy of the id, which leaves `id` whole for the message below and for the
  // move into the alignment. When the id is already there, `at` points to the earlier entry with
  // its line.
  const auto [at, added] = collected.lineOfId.emplace(id, line);
  if (!added) {
    throw FormatError(FilePlace{name, line, 0}, "the id " + quoteForMessage(id) +
                                                    " is given twice (first at line " +
                                                    std::to_string(at->second) + ")");
  }
  // ids, sequences and lines grow together, so one index serves all three. The new sequence starts
  // empty and the readers append to it.
  collected.alignment.ids.push_back(std::move(id));
  collected.alignment.sequences.emplace_back();
  collected.alignment.lines.push_back(line);
}

// Every sequence as long as the first, and at least one site.
void checkLengths(const Alignment& alignment) {
  if (alignment.ids.empty()) throw FormatError(FilePlace{alignment.name, 0, 0}, "no sequences");
  const std::size_t sites = alignment.sequences.front().size();
  // Starts at 0, so that a first sequence without sites is reported as empty itself instead of
  // making the others look too long.
  for (std::size_t i = 0; i < alignment.size(); ++i) {
    const std::size_t length = alignment.sequences[i].size();
    if (length == 0) {
      throw FormatError(FilePlace{alignment.name, alignment.lines[i], 0},
                        "the sequence " + quoteForMessage(alignment.ids[i]) + " has no sites");
    }
    if (length != sites) {
      throw FormatError(FilePlace{alignment.name, alignment.lines[i], 0},
                        "the sequence " + quoteForMessage(alignment.ids[i]) + " has " +
                            std::to_string(length) + " sites, but " +
                            quoteForMessage(alignment.ids.front()) + " has " +
                            std::to_string(sites));
    }
  }
}

Alignment readFasta(std::string_view text, const std::string& name) {
  Collected collected;
  collected.alignment.name = name;
  collected.alignment.format = AlignmentFormat::Fasta;
  Lines lines(text);
  std::string_view line;
  while (lines.next(line)) {
    if (!line.empty() && line.front() == '>') {
      const std::string_view title = line.substr(1);
      // The id ends at the first blank and the rest of the title is dropped: ">s1 leg tissue"
      // gives "s1". A blank right after '>' leaves an empty id, which is refused.
      const std::string_view id =
          title.substr(0, std::min(title.find_first_of(" \t"), title.size()));
      if (id.empty()) {
        throw FormatError(FilePlace{name, lines.number(), 0}, "a '>' line without an id");
      }
      addSequence(collected, std::string(id), lines.number(), name);
    } else if (line.find_first_not_of(" \t") != std::string_view::npos) {
      if (collected.alignment.ids.empty()) {
        throw FormatError(FilePlace{name, lines.number(), 0}, "sites before the first '>' line");
      }
      // Sites go to the sequence of the latest '>' line, so a sequence may run over many lines,
      // with blank lines between them.
      appendSites(collected.alignment.sequences.back(), line, name, lines.number(), 0);
    }
  }
  checkLengths(collected.alignment);
  // A member of a local is not moved by a plain return, so without std::move the whole alignment
  // would be copied.
  return std::move(collected.alignment);
}

struct PhylipHeader {
  std::size_t sequences = 0;
  std::size_t sites = 0;
};

std::optional<PhylipHeader> phylipHeader(std::string_view line) {
  // from_chars skips no leading blanks, hence the trimming here and the loop before the second
  // count. "5 120" and "5 120 I" are headers, while "5", "5x 120" and "5 120I" are not. A count
  // too large for size_t is no header either, but zero passes and is refused in readPhylip.
  line = trimmed(line);
  PhylipHeader header;
  const char* end = line.data() + line.size();
  auto [p, error] = std::from_chars(line.data(), end, header.sequences);
  if (error != std::errc() || p == end || !isBlank(*p)) return std::nullopt;
  while (p != end && isBlank(*p)) ++p;
  auto [q, error2] = std::from_chars(p, end, header.sites);
  if (error2 != std::errc()) return std::nullopt;
  // Some writers add option letters after the counts; they say nothing about the sites.
  if (q != end && !isBlank(*q)) return std::nullopt;
  return header;
}

// A first-block line: the id up to the first blank, then sites.
std::string_view splitId(std::string_view line, std::string_view& rest) {
  line = trimmed(line);
  const std::size_t blank = std::min(line.find_first_of(" \t"), line.size());
  // rest begins at the blank after the id and is empty when the line holds only an id. Even then
  // it points into the line, which the column arithmetic of the callers needs.
  rest = line.substr(blank);
  return line.substr(0, blank);
}

// Sequential: each id then its sites, on as many lines as they take. Interleaved: a first block of
// one line per sequence (id and sites), then blocks of sites in the same order. The filled lines
// tell them apart: an interleaved file has a multiple of the sequence count of them, and reading it
// so gives every sequence its sites.
Alignment readPhylip(std::string_view text, const std::string& name) {
  Lines lines(text);
  std::string_view line;
  lines.nextFilled(line);
  const std::size_t headerLine = lines.number();
  // Dereferenced without a test: the caller must already have found a header on the first filled
  // line, as readAlignment does.
  const PhylipHeader header = *phylipHeader(line);
  if (header.sequences == 0 || header.sites == 0) {
    throw FormatError(FilePlace{name, headerLine, 0}, "the header announces no sequences or sites");
  }
  // Only views are kept, together with the file's line numbers, because both readings go over the
  // same lines and report places in them.
  struct Filled {
    std::string_view text;
    std::size_t number;
  };
  std::vector<Filled> filled;
  while (lines.nextFilled(line)) filled.push_back({line, lines.number()});

  const auto readInterleaved = [&]() -> std::optional<Alignment> {
    if (filled.size() < header.sequences || filled.size() % header.sequences != 0) return {};
    Collected collected;
    collected.alignment.name = name;
    collected.alignment.format = AlignmentFormat::PhylipInterleaved;
    for (std::size_t i = 0; i < filled.size(); ++i) {
      const std::size_t s = i % header.sequences;
      if (i < header.sequences) {
        std::string_view rest;
        const std::string_view id = splitId(filled[i].text, rest);
        addSequence(collected, std::string(id), filled[i].number, name);
        appendSites(collected.alignment.sequences[s], rest, name, filled[i].number,
                    static_cast<std::size_t>(rest.data() - filled[i].text.data()));
      } else {
        appendSites(collected.alignment.sequences[s], filled[i].text, name, filled[i].number, 0);
      }
    }
    // A wrong length is no failure here, only a sign that the file is not interleaved, so the
    // result is empty and the sequential reading follows.
    for (const std::string& sites : collected.alignment.sequences) {
      if (sites.size() != header.sites) return {};
    }
    return std::move(collected.alignment);
  };
  // With one line per sequence both readings would give the same sites, so such a file is left to
  // the sequential one and gets that format.
  if (filled.size() > header.sequences) {
    try {
      if (auto interleaved = readInterleaved()) return std::move(*interleaved);
    } catch (const FormatError&) {
      // Not interleaved after all: the sequential reading says what is wrong.
    }
  }

  Collected collected;
  collected.alignment.name = name;
  collected.alignment.format = AlignmentFormat::PhylipSequential;
  for (std::size_t i = 0; i < filled.size(); ++i) {
    // A sequence ends once it has the announced number of sites. With 8 sites, "s1 ACGT" is
    // continued by "ACGT", and the line after that starts a new id. A line that overshoots also
    // ends its sequence, and the length check below reports it.
    const bool startsSequence = collected.alignment.ids.empty() ||
                                collected.alignment.sequences.back().size() >= header.sites;
    if (startsSequence) {
      if (collected.alignment.ids.size() == header.sequences) {
        throw FormatError(FilePlace{name, filled[i].number, 0},
                          "more sequences than the " + std::to_string(header.sequences) +
                              " that the header announces, or sequences longer than its " +
                              std::to_string(header.sites) + " sites");
      }
      std::string_view rest;
      const std::string_view id = splitId(filled[i].text, rest);
      addSequence(collected, std::string(id), filled[i].number, name);
      appendSites(collected.alignment.sequences.back(), rest, name, filled[i].number,
                  static_cast<std::size_t>(rest.data() - filled[i].text.data()));
    } else {
      appendSites(collected.alignment.sequences.back(), filled[i].text, name, filled[i].number, 0);
    }
  }
  // Lengths come before the count, so a file cut off inside a sequence is reported at that
  // sequence and not as a missing one.
  for (std::size_t s = 0; s < collected.alignment.size(); ++s) {
    const std::size_t length = collected.alignment.sequences[s].size();
    if (length != header.sites) {
      throw FormatError(FilePlace{name, collected.alignment.lines[s], 0},
                        "the sequence " + quoteForMessage(collected.alignment.ids[s]) + " has " +
                            std::to_string(length) + " sites, but the header (line " +
                            std::to_string(headerLine) + ") announces " +
                            std::to_string(header.sites));
    }
  }
  // Only too few sequences can get here, since the loop above refuses any beyond the announced
  // number. A file with nothing after its header ends here too.
  if (collected.alignment.size() != header.sequences) {
    throw FormatError(FilePlace{name, headerLine, 0},
                      "the header announces " + std::to_string(header.sequences) +
                          " sequences, the file holds " +
                          std::to_string(collected.alignment.size()));
  }
  return std::move(collected.alignment);
}

}  // namespace

const char* alignmentFormatName(AlignmentFormat format) noexcept {
  switch (format) {
    case AlignmentFormat::Fasta:
      return "FASTA";
    case AlignmentFormat::PhylipSequential:
      return "PHYLIP (sequential)";
    case AlignmentFormat::PhylipInterleaved:
      return "PHYLIP (interleaved)";
  }
  return "FASTA";
}

Alignment readAlignment(std::string_view text, const std::string& name) {
  Lines lines(text);
  std::string_view first;
  if (!lines.nextFilled(first)) throw FormatError(FilePlace{name, 0, 0}, "no sequences");
  if (trimmed(first).front() == '>') {
    // readFasta knows a title only by '>' as the line's first character, so an indented one would
    // be taken for sites. Refusing it here gives a clearer message.
    if (first.front() != '>') {
      throw FormatError(FilePlace{name, lines.number(), 0}, "blanks before '>'");
    }
    return readFasta(text, name);
  }
  if (phylipHeader(first)) return readPhylip(text, name);
  throw FormatError(FilePlace{name, lines.number(), 0},
                    "neither FASTA (a line starting with '>') nor PHYLIP (a first line with the "
                    "numbers of sequences and sites)");
}

Alignment readAlignmentFile(const std::string& path) {
  return readAlignment(readWholeFile(path), path);
}

AlignmentMatching matchAlignment(const Alignment& alignment, const std::vector<Text>& individuals,
                                 IdMatch match, const std::string& studyName) {
  constexpr std::uint32_t kNone = AlignmentMatching::kNone;
  // Marks a loose id that several individuals share. It is a separate value from kNone and takes
  // the second-highest index, so neither can be used as a real position.
  constexpr std::uint32_t kShared = kNone - 1;
  AlignmentMatching matching;
  matching.individualOfSequence.assign(alignment.size(), kNone);
  matching.sequenceOfIndividual.assign(individuals.size(), kNone);

  std::unordered_map<std::string_view, std::uint32_t> exact;
  exact.reserve(individuals.size());
  // The keys are views into `individuals`, which outlives the map. If an id repeats, emplace keeps
  // the first index.
  for (std::uint32_t i = 0; i < individuals.size(); ++i) exact.emplace(individuals[i].view(), i);
  std::unordered_map<std::string, std::uint32_t> loose;
  if (match == IdMatch::Loose) {
    // Every sequence id goes through the collision check before any is matched, since two ids with
    // one loose form could claim the same individual.
    LooseCollisionCheck collisions(alignment.name);
    for (std::size_t s = 0; s < alignment.size(); ++s) {
      collisions.add(alignment.ids[s], alignment.lines[s]);
    }
    for (std::uint32_t i = 0; i < individuals.size(); ++i) {
      const auto [at, added] = loose.emplace(looseId(individuals[i].view()), i);
      // A loose id shared by two individuals is ambiguous, so it leads to neither. Each of them
      // can still be matched by its exact id.
      if (!added) at->second = kShared;
    }
  }
  for (std::uint32_t s = 0; s < alignment.size(); ++s) {
    std::uint32_t individual = kNone;
    bool loosely = false;
    // The exact id wins, and the loose form is tried only when it finds nothing. An individual
    // found exactly is therefore not listed as a loose match.
    if (const auto found = exact.find(alignment.ids[s]); found != exact.end()) {
      individual = found->second;
    } else if (match == IdMatch::Loose) {
      const auto found = loose.find(looseId(alignment.ids[s]));
      if (found != loose.end() && found->second != kShared) {
        individual = found->second;
        loosely = true;
      }
    }
    // The kNone test must come first, because kNone is no valid index. An individual keeps the
    // first sequence that reaches it, and a later one stays unmatched, so the two index tables
    // remain inverse to each other.
    if (individual == kNone || matching.sequenceOfIndividual[individual] != kNone) continue;
    matching.individualOfSequence[s] = individual;
    matching.sequenceOfIndividual[individual] = s;
    ++matching.matched;
    if (loosely) {
      matching.looseMatches.push_back(
          {alignment.name, alignment.lines[s], alignment.ids[s], individuals[individual].str()});
    }
  }
  // A partial match is returned as it is, with kNone for whatever has no partner. Only a complete
  // miss is an error, and the message quotes ids of both sides so that a difference in spelling
  // shows.
  if (matching.matched == 0) {
    // Takes a count and a function because the two id lists have different element types. Five ids
    // give the first three and an ellipsis, and three give no ellipsis.
    const auto firstThree = [](auto count, auto idAt) {
      std::string list;
      for (std::size_t i = 0; i < std::min<std::size_t>(3, count); ++i) {
        if (i > 0) list += ", ";
        list += quoteForMessage(idAt(i));
      }
      if (count > 3) list += ", …";
      return list;
    };
    throw LookupError(
        alignment.name + ": none of its " + std::to_string(alignment.size()) +
        " sequence ids is an individual of " + studyName + " (sequences: " +
        firstThree(alignment.size(), [&](std::size_t i) { return alignment.ids[i]; }) +
        "; individuals: " +
        firstThree(individuals.size(), [&](std::size_t i) { return individuals[i].str(); }) + ")");
  }
  return matching;
}

}  // namespace dovel
