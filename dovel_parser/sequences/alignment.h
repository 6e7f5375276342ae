// Aligned DNA sequences as the distance methods read them: FASTA or relaxed PHYLIP (sequential or
// interleaved), told apart by their content. Every sequence has the same number of sites; each
// site holds an upper-case IUPAC code (A C G T, the ambiguities R Y S W K M B D H V, N), a gap `-`
// or missing data `?`. The ids are matched to a study's individuals as `dovel import` matches ids.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dovel_parser/base/value.h"
#include "dovel_parser/import/identity.h"

namespace dovel {

enum class AlignmentFormat { Fasta, PhylipSequential, PhylipInterleaved };

// "FASTA", "PHYLIP (sequential)", "PHYLIP (interleaved)".
const char* alignmentFormatName(AlignmentFormat format) noexcept;

struct Alignment {
  std::string name;  // the file as messages name it
  AlignmentFormat format = AlignmentFormat::Fasta;
  std::vector<std::string> ids;
  // Per sequence, its sites: upper case, `U` read as `T`.
  std::vector<std::string> sequences;
  // Per sequence, the line where its id stands.
  std::vector<std::size_t> lines;

  std::size_t size() const noexcept { return ids.size(); }
  std::size_t sites() const noexcept { return sequences.empty() ? 0 : sequences.front().size(); }
};

// Reads an alignment from the whole text of a file named `name` in messages. A text that is
// neither form, sequences of unequal length, an id given twice, a character that is no base and a
// text without sequences raise FormatError naming the file and the line.
Alignment readAlignment(std::string_view text, const std::string& name);
// The same for a file; raises FileError when it cannot be read.
Alignment readAlignmentFile(const std::string& path);

// The sequences of an alignment matched to a study's individuals. An exact match wins; a loose one
// (letter case, and the separators `_`, space and `|`) is taken only when no other individual
// shares the loose form.
struct AlignmentMatching {
  static constexpr std::uint32_t kNone = 0xffffffffu;
  std::vector<std::uint32_t> individualOfSequence;  // per sequence: an individual, or kNone
  std::vector<std::uint32_t> sequenceOfIndividual;  // per individual: a sequence, or kNone
  std::size_t matched = 0;
  std::vector<LooseMatch> looseMatches;  // the sequences matched loosely
};

// Two sequences whose ids become the same loose id raise FormatError in loose matching. An
// alignment none of whose ids is an individual raises LookupError naming three ids of each.
AlignmentMatching matchAlignment(const Alignment& alignment, const std::vector<Text>& individuals,
                                 IdMatch match, const std::string& studyName);

}  // namespace dovel
