// `dovel table FILE`: a study as one table for spreadsheets, R and pandas.
#include "dovel_parser/tools/table.h"

#include <iostream>
#include <optional>
#include <string>

#include "dovel_parser/base/file_io.h"
#include "dovel_parser/cli/command.h"
#include "dovel_parser/cli/parse_options.h"
#include "dovel_parser/cli/study_input.h"
#include "dovel_parser/cli/table_dwc.h"
#include "dovel_parser/cli/table_itol.h"
#include "dovel_parser/document/placement.h"

namespace dovel::cli {

namespace {

// The table into the file -o names, replaced only once it is whole, or to standard output.
void writeTable(const Arguments& arguments, const std::string& table) {
  // Both branches get a finished table, so an error while it is being made leaves neither half a
  // file nor half a listing.
  if (const std::optional<std::string> out = arguments.value("output")) {
    writeFileAtomically(*out, table);
  } else {
    std::cout << table;
  }
}

int runTable(const Arguments& arguments) {
  // Handled first because this form writes a folder of files and not one table, and because it
  // accepts the tree options that are refused further down.
  if (wantsItol(arguments)) {
    // Comes before the study is read, so a wrong call costs no reading.
    refuseDarwinCoreOptions(arguments);
    const ReadStudy& study = readStudy(arguments.operands()[0]);
    // The placements are a temporary that lives until the call returns, which is long enough for
    // the writer to use them.
    writeItolDatasets(arguments, placeIndividuals(study.dovel.dovelDict()));
    return 0;
  }
  // Past the itol branch no form draws on a tree, so these options are refused instead of being
  // silently dropped; the root options below follow the same rule.
  if (arguments.has("tree") || arguments.has("match")) {
    throw UsageError("--tree and --match give the tips of --to itol: give them with it");
  }
  if (arguments.has("outgroup") || arguments.has("midpoint")) {
    throw UsageError("--outgroup and --midpoint root the tree of --to itol: give them with it");
  }
  // The last form given wins: `--to csv --json` yields json, `--json --to csv` yields csv, and a
  // call with neither gets tsv.
  const std::string formName = chosenForm(arguments, "tsv");
  // Must stand before the refusal that follows, since this is the one form that takes the Darwin
  // Core options.
  if (formName == "dwc") {
    writeTable(arguments, darwinCoreTable(arguments, readStudy(arguments.operands()[0])));
    return 0;
  }
  refuseDarwinCoreOptions(arguments);
  // TSV is what remains, not a name that is tested. That holds because the parser has refused
  // words outside the choices of --to, and itol and dwc have returned by now.
  const TableForm form = formName == "csv"    ? TableForm::Csv
                         : formName == "json" ? TableForm::Json
                                              : TableForm::Tsv;
  TableOptions options;
  options.scores = arguments.has("scores");
  options.attributes = arguments.has("attributes");
  const ReadStudy& study = readStudy(arguments.operands()[0]);
  std::string table = renderTable(study.dovel.dovelDict(), options, form);
  // The JSON text gets its closing line break here; CSV and TSV go out just as renderTable made
  // them.
  if (form == TableForm::Json) table += '\n';
  writeTable(arguments, table);
  return 0;
}

}  // namespace

// Without this declaration the const below would be private to this file and could not be linked
// from another.
extern const Command tableCommand;
// The one operand is both the least and the most, which runTable relies on. The parser checks --to
// against the list in its table entry, so a form added there also needs its own branch in
// runTable; otherwise it would come out as TSV. The options for the tree and its tips are joined
// on at the end.
const Command tableCommand{
    "table",
    "print the study as one table, a row per individual",
    "FILE",
    1,
    1,
    withOptions(
        {
            {"to", 0, "tsv|csv|json|dwc|itol",
             "the form: TSV, the default (a tab, line break or backslash in a\n"
             "cell is written \\t, \\n, \\r or \\\\); CSV quoted as RFC 4180\n"
             "says (CRLF line ends); JSON (columns, then rows of values); or\n"
             "itol: one colour-strip dataset per dovelition for tree viewers,\n"
             "written into the folder of -o"},
            {"json", 0, nullptr, "the same as --to json"},
            {"scores", 0, nullptr, "beside each dovelition, a column with the membership's score"},
            {"attributes", 0, nullptr,
             "the individuals' own attributes (locality, voucher, ...) as\n"
             "further columns, in the order they are first met"},
            {"basis-of-record", 0, "TERM",
             "with --to dwc: every row's basisOfRecord (PreservedSpecimen by\n"
             "default; MaterialSample, HumanObservation, ...)"},
            {"name-from", 0, "D",
             "with --to dwc: a scientificName column, the label of each\n"
             "individual's subset in dovelition D (its label or number)"},
            {"output", 'o', "OUT",
             "write to OUT instead of standard output; OUT is replaced only\n"
             "when the whole table was written (with --to itol: the folder)"},
        },
        tableItolOptions()),
    "Prints the study of FILE (either form) as one table for spreadsheets, R and pandas: one\n"
    "row per individual in document order, the first column its id, then one column per\n"
    "dovelition, headed by its label (followed by its number in parentheses where labels\n"
    "repeat), holding the label of the individual's subset. A cell is empty where the\n"
    "dovelition does not place the individual, and lists every subset, separated by \";\",\n"
    "where it places it in more than one. Members that the individuals leave out get rows\n"
    "after them. Text is written as UTF-8.\n"
    "\n"
    "With --to dwc, a Darwin Core occurrence table (CSV, one row per individual): occurrenceID,\n"
    "basisOfRecord (--basis-of-record), scientificName (with --name-from D: the label of the\n"
    "individual's subset in D), catalogNumber (the voucher), locality, decimalLatitude, "
    "decimalLongitude, geodeticDatum\n"
    "(WGS84 where coordinates are given), minimumElevationInMeters and\n"
    "maximumElevationInMeters, typeStatus from the type records, and identificationRemarks\n"
    "naming each dovelition's subset.\n"
    "\n"
    "With --to itol, one file per dovelition goes into the folder of -o: a colour-strip\n"
    "dataset (a DATASET_COLORSTRIP header, then a DATA line per individual with its colour\n"
    "and its subset's label) in the colours of dovel plot, keyed by the tips of the tree of\n"
    "--tree when one is given. The files are numbered so that they sort (colorstrip_01_...)\n"
    "and written all or none; a folder that holds any other file is refused, so that a tree\n"
    "viewer given the folder shows this study's strips alone.",
    runTable,
};

}  // namespace dovel::cli
