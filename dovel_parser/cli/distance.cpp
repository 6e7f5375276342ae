// `dovel distance ALN`: the pairwise distances of an alignment as ape's dist.dna computes them, as
// one line per pair, a square PHYLIP matrix or JSON.
#include "dovel_parser/sequences/distance.h"

#include <functional>
#include <iostream>
#include <string>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/number_text.h"
#include "dovel_parser/cli/command.h"
#include "dovel_parser/cli/parse_options.h"
#include "dovel_parser/cli/sequence_options.h"
#include "dovel_parser/forms/json.h"
#include "dovel_parser/sequences/alignment.h"

namespace dovel::cli {

namespace {

// Where the text goes: a file replaced once it is complete, or standard output.
class Output {
 public:
  // No path and "-" both leave the file unset, and that is what the other methods test to choose
  // standard output.
  explicit Output(const std::optional<std::string>& path) {
    if (path && *path != "-") file_.emplace(*path);
  }
  // The text is the caller's own buffer. Below 1,048,576 bytes (1u << 20) the call does nothing
  // and the buffer goes on growing; from that size on it is written out and emptied, so a caller
  // can append row after row to one string and call this after each.
  void write(std::string& text) {
    if (text.size() < (1u << 20)) return;
    flush(text);
  }
  // Has to be called once, after the last row: it writes what stayed below the limit, and without
  // its commit the file would not be replaced.
  void finish(std::string& text) {
    flush(text);
    if (file_) {
      file_->commit();
    } else {
      std::cout.flush();
      // The stream is tested only here. That is enough for the earlier writes as well, since a
      // stream that has failed stays failed until it is cleared.
      if (!std::cout) throw FileError("standard output: cannot write the distances");
    }
  }

 private:
  void flush(std::string& text) {
    if (file_) {
      file_->write(text);
    } else {
      std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    // Emptied because the callers go on appending to the same string; otherwise rows would be
    // written twice.
    text.clear();
  }
  std::optional<AtomicFileWriter> file_;
};

// NaN marks a distance that could not be computed. The caller names the word for it, because JSON
// has no NaN and needs null.
void appendDistance(std::string& out, double value, const char* none) {
  if (std::isnan(value)) {
    out += none;
  } else {
    appendReal(out, value);
  }
}

// Goes through a Value so that quoting and escaping are left to the JSON writer.
void appendJsonText(std::string& out, const std::string& text) {
  appendJson(out, Value(Text(text)));
}

// The rows of the matrix, handed out one by one as they are computed.
using Rows = std::function<void(
    bool fullRows,
    const std::function<void(std::size_t row, const double* values, std::size_t count)>&)>;

void writeTsv(const Alignment& alignment, const Rows& rows, Output& output) {
  std::string text = "label_i\tlabel_j\tdistance\n";
  // Asks for the lower triangle only, so each pair appears once and no sequence is paired with
  // itself. Row 2 has a count of 2 and gives the lines for the pairs (2, 0) and (2, 1).
  rows(false, [&](std::size_t i, const double* values, std::size_t count) {
    for (std::size_t j = 0; j < count; ++j) {
      text += alignment.ids[i];
      text += '\t';
      text += alignment.ids[j];
      text += '\t';
      appendDistance(text, values[j], "NaN");
      text += '\n';
    }
    output.write(text);
  });
  output.finish(text);
}

void writePhylip(const Alignment& alignment, const Rows& rows, Output& output) {
  std::string text = std::to_string(alignment.size()) + '\n';
  // Asks for full rows, as the square matrix needs, so each distance appears on both sides of the
  // diagonal.
  rows(true, [&](std::size_t i, const double* values, std::size_t count) {
    text += alignment.ids[i];
    for (std::size_t j = 0; j < count; ++j) {
      text += ' ';
      appendDistance(text, values[j], "NaN");
    }
    text += '\n';
    output.write(text);
  });
  output.finish(text);
}

// The JSON is put together piece by piece instead of as one Value, so that rows can leave through
// the output while later ones are still to be computed.
void writeJson(const Alignment& alignment, const Rows& rows, const DistanceSettings& settings,
               Output& output) {
  std::string text = "{\"model\":";
  appendJsonText(text, distanceModelName(settings.model));
  text += ",\"deletion\":";
  appendJsonText(text, settings.completeDeletion ? "complete" : "pairwise");
  text += ",\"ids\":[";
  for (std::size_t i = 0; i < alignment.size(); ++i) {
    if (i > 0) text += ',';
    appendJsonText(text, alignment.ids[i]);
  }
  text += "],\"rows\":[";
  rows(true, [&](std::size_t i, const double* values, std::size_t count) {
    // The rows carry no label and are matched to "ids" by position alone, so they must arrive in
    // the alignment's order; the comma also relies on row 0 being the first.
    text += i > 0 ? ",[" : "[";
    for (std::size_t j = 0; j < count; ++j) {
      if (j > 0) text += ',';
      appendDistance(text, values[j], "null");
    }
    text += ']';
    output.write(text);
  });
  // The closing brackets must be in the text before finish, which writes the rest and commits.
  text += "]}\n";
  output.finish(text);
}

// The collapsed sequences as the report lists them: "ID: ID2, ID3" for each haplotype of several.
std::string haplotypeReport(const Alignment& alignment, const Haplotypes& haplotypes) {
  std::string text = messageLine(alignment.name) + ": " + std::to_string(alignment.size()) +
                     " sequences, " + std::to_string(haplotypes.size()) + " haplotypes\n";
  // Turns the map from sequence to haplotype around into a list of sequences per haplotype. For
  // ids a, b, c with haplotypeOf 0, 1, 0 the lists are {a, c} and {b}, and the report has the one
  // line "a stands for c". Sequences are added in ascending order, so the first of a list is the
  // earliest in the alignment.
  std::vector<std::vector<std::uint32_t>> members(haplotypes.size());
  for (std::uint32_t s = 0; s < alignment.size(); ++s) {
    members[haplotypes.haplotypeOf[s]].push_back(s);
  }
  for (const std::vector<std::uint32_t>& haplotype : members) {
    // A haplotype of one sequence stands for no other and is only counted in the heading.
    if (haplotype.size() < 2) continue;
    std::string line = alignment.ids[haplotype.front()] + " stands for";
    for (std::size_t k = 1; k < haplotype.size(); ++k) {
      line += (k > 1 ? ", " : " ") + alignment.ids[haplotype[k]];
    }
    text += "  " + messageLine(line) + '\n';
  }
  return text;
}

int runDistance(const Arguments& arguments) {
  const DistanceSettings settings = distanceSettingsOf(arguments);
  const std::string form = arguments.value("to").value_or("tsv");
  const Alignment alignment = readAlignmentFile(arguments.operands().at(0));
  const DistanceCalculator calculator(alignment, settings);
  const bool collapse = arguments.has("haplotypes");
  // Without --haplotypes each sequence forms its own group, so the same row code serves both
  // cases.
  const Haplotypes haplotypes =
      collapse ? findHaplotypes(alignment) : eachSequenceAlone(alignment.size());
  // The rows are written as they come: the matrix is never held whole.
  const Rows rows = [&](bool fullRows, const auto& consumer) {
    forEachDistanceRow(calculator, haplotypes, fullRows, consumer);
  };
  // Made after the alignment is read and the calculator set up, so that an unreadable input fails
  // before an output file is opened.
  Output output(arguments.value("output"));
  if (form == "phylip") {
    writePhylip(alignment, rows, output);
  } else if (form == "json") {
    writeJson(alignment, rows, settings, output);
  } else {
    writeTsv(alignment, rows, output);
  }
  // Listed only after the distances are completely written, and on standard error, so that it
  // never mixes with the data on standard output.
  if (collapse) std::cerr << haplotypeReport(alignment, haplotypes);
  return 0;
}

}  // namespace

// The extern declaration makes the const object visible to other files.
extern const Command distanceCommand;
const Command distanceCommand = {
    "distance",
    "the pairwise distances of an alignment (raw, JC69, K80, TN93) as ape's dist.dna gives them",
    "ALN",
    1,
    1,
    {
        {"model", 0, "raw|JC69|K80|TN93", kModelHelp},
        {"complete-deletion", 0, nullptr, kDeletionHelp},
        {"haplotypes", 0, nullptr,
         "compare identical sequences once (the same bases, and no base at the same sites) and "
         "list them on standard error; the distances stay the same"},
        {"to", 0, "tsv|phylip|json",
         "tsv: one line per pair of the lower triangle (the default); phylip: the square matrix "
         "with full names; json: the ids and the rows"},
        {"output", 'o', "OUT", "write to OUT instead of standard output"},
    },
    "ALN is a FASTA or PHYLIP (relaxed, sequential or interleaved) alignment, told from its\n"
    "content. Only sites where both sequences have A, C, G or T are compared. A distance that\n"
    "cannot be computed (no site compared, or a correction past saturation) is NaN in TSV and\n"
    "PHYLIP and null in JSON.",
    runDistance,
    nullptr,
    "*",
};

}  // namespace dovel::cli
