// `dovel gap STUDY --alignment ALN`: the barcode gap of each subset of one dovelition, from the
// distances of the specimens' aligned sequences, as a table and optionally as a picture.
#include <filesystem>
#include <iostream>
#include <string>

#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/pending_writes.h"
#include "dovel_parser/cli/command.h"
#include "dovel_parser/cli/png_render.h"
#include "dovel_parser/cli/sequence_options.h"
#include "dovel_parser/cli/study_input.h"
#include "dovel_parser/cli/study_output.h"
#include "dovel_parser/document/dovelition_name.h"
#include "dovel_parser/document/placement.h"
#include "dovel_parser/tools/barcode_gap.h"
#include "dovel_parser/tools/compare.h"

namespace dovel::cli {

namespace {

// Checks the options first, then reads the study and the alignment, computes the table, makes
// every text and picture in memory, and only then writes. Keep that order when adding a step that
// can fail, so that it fails before any output.
int runGap(const Arguments& arguments) {
  const std::optional<std::string> alignmentPath = arguments.value("alignment");
  // The alignment is an option and not an operand, so the operand count of the command does not
  // enforce it; this test does.
  if (!alignmentPath) throw UsageError("gap needs the sequences: --alignment ALN");
  BarcodeGapSettings settings;
  settings.distance = distanceSettingsOf(arguments);
  if (const auto match = arguments.value("match")) {
    const std::optional<IdMatch> parsed = idMatchFromName(*match);
    if (!parsed) throw UsageError("--match takes exact or loose, not " + escapeForMessage(*match));
    settings.match = *parsed;
  }
  const std::optional<std::string> plot = arguments.value("plot");
  std::string extension;
  if (plot) {
    extension = std::filesystem::path(*plot).extension().string();
    // The extension includes its dot and is compared as written, so "OUT.SVG" is refused. So is a
    // bare ".svg", which the filesystem library takes for a name without an extension.
    if (extension != ".svg" && extension != ".png") {
      throw UsageError("--plot writes OUT.svg or OUT.png, not " + escapeForMessage(*plot));
    }
    // Tested before the study is read, so that a build without the renderer says so at once. SVG
    // is plain text and needs no renderer.
    if (extension == ".png" && !::cli::pngRenderingAvailable()) {
      throw UsageError("this dovel was built without the desktop parts and draws no PNG: use .svg");
    }
  }
  const std::string form = arguments.value("to").value_or("text");

  const ReadStudy& study = readStudy(arguments.operands().at(0));
  const Placements placements = placeIndividuals(study.dovel.dovelDict());
  // Must come before the choice below, whose default of 0 is an index into this list and would
  // name nothing in an empty one.
  if (placements.dovelitions.empty()) {
    throw LookupError(study.name + ": the study holds no dovelition");
  }
  // An index counted from 0. A number or label given by the user is turned into one by
  // resolveDovelition; without the option the first dovelition is taken.
  const std::size_t dovelition =
      arguments.has("dovelition")
          ? resolveDovelition(placements, *arguments.value("dovelition"), study.name)
          : 0;
  // Read only after the dovelition is settled, so that a wrong name does not cost the reading of
  // the alignment.
  const Alignment alignment = readAlignmentFile(*alignmentPath);
  const BarcodeGapTable table = barcodeGap(placements, dovelition, alignment, settings, study.name);

  // Everything is made before anything is written.
  std::string report;
  if (form == "json") {
    // Only the JSON text is given a line end here; the other two forms are passed on as they are
    // made.
    report = barcodeGapJson(table) + '\n';
  } else if (form == "tsv") {
    report = barcodeGapTsv(table);
  } else {
    report = barcodeGapText(table);
  }
  // The picture replaces its file only once the table has reached standard output.
  PendingWrites outputs;
  if (plot) {
    // The picture is always drawn as SVG, and a PNG is rendered from that same text, so both show
    // the same drawing. Both steps run before the table is written, so a failure to draw leaves
    // standard output empty.
    const std::string svg = barcodeGapSvg(table);
    outputs.add(*plot, extension == ".svg" ? svg : ::cli::renderPng(svg));
  }
  writeStandardOutput(report, "table");
  outputs.commitAll();
  // Each sequence id that was matched loosely is named, in the form "FILE:LINE: ID taken for
  // MATCHED", so that the user can check the pairing. The lines go to standard error to keep the
  // table on standard output readable by other programs.
  for (const LooseMatch& match : table.looseMatches) {
    std::cerr << messageLine(match.file + ':' + std::to_string(match.line) + ": " + match.id +
                             " taken for " + match.matched)
              << '\n';
  }
  return 0;
}

}  // namespace

// Declared extern first because a const object would otherwise be private to this file.
extern const Command gapCommand;
const Command gapCommand = {
    "gap",
    "the barcode gap of each subset of a dovelition, from the specimens' aligned sequences",
    "STUDY",
    1,
    1,
    {
        {"alignment", 0, "ALN", "the aligned sequences (FASTA or PHYLIP) of the individuals"},
        {"dovelition", 0, "D", "the dovelition, by number or label (the first by default)"},
        {"model", 0, "raw|JC69|K80|TN93", kModelHelp},
        {"complete-deletion", 0, nullptr, kDeletionHelp},
        {"match", 0, "exact|loose",
         "match sequence ids to individuals as written (exact, the default), or also across letter "
         "case and the separators _, space and | (loose)"},
        {"to", 0, "text|tsv|json", "the table's form (text by default)"},
        {"plot", 0, "OUT",
         "also draw OUT.svg or OUT.png: the distances inside subsets against those between them, "
         "and each subset's largest inside against nearest outside"},
    },
    "For each subset: its members with a sequence, the largest distance between two of them, the\n"
    "smallest distance from one of them to an individual outside the subset (and which pair), and\n"
    "the gap, nearest outside less largest inside; the subset has a gap when it is above 0.\n"
    "Subsets without a gap come first; a subset of one sequence has no gap to compute. "
    "Individuals\n"
    "without a sequence take no part; sequences that name no individual are left out.",
    runGap,
    nullptr,
    "dovel|xml",
};

}  // namespace dovel::cli
