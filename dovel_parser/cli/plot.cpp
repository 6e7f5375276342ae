// `dovel plot FILE OUT`: the picture of a study's partitions, SVG or PNG.
#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/cli/command.h"
#include "dovel_parser/cli/plot_tree.h"
#include "dovel_parser/cli/png_render.h"
#include "dovel_parser/cli/study_input.h"
#include "dovel_parser/document/dovelition_name.h"
#include "dovel_parser/document/layout.h"
#include "dovel_parser/document/placement.h"
#include "dovel_parser/tools/picture.h"

namespace dovel::cli {

namespace {

namespace fs = std::filesystem;

// A whole number from `least` to `most` given to an option; anything else is a usage error that
// says what the option takes (`what`: "pixels", "dots per inch").
double wholeNumberFrom(const std::string& text, const char* option, const char* what, long least,
                       long most) {
  // std::stol stores here how many characters it used, which is what shows trailing text: "300px"
  // converts to 300 but uses 3 of 5 characters, so it is refused below.
  std::size_t used = 0;
  long value = 0;
  try {
    value = std::stol(text, &used);
  } catch (const std::exception&) {
    // Reached for text with no number in it and for one too large for a long. A count of zero
    // never equals the length of non-empty text, so both fall into the same error below.
    used = 0;
  }
  // Empty text would pass the length test, 0 against 0, so it is refused by itself, and that has
  // to come before text[0] is looked at. The digit test is needed because std::stol skips leading
  // spaces and takes a sign: " 300" and "+300" would otherwise pass. The cast keeps std::isdigit
  // defined for bytes above 127.
  if (used != text.size() || text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) ||
      value < least || value > most) {
    throw UsageError(std::string("--") + option + " takes a whole number of " + what + " from " +
                     std::to_string(least) + " to " + std::to_string(most) + ", not \"" + text +
                     "\"");
  }
  return static_cast<double>(value);
}

// The range stands again in the help text of --width in the option table; the two must change
// together.
double widthFrom(const std::string& text) {
  return wholeNumberFrom(text, "width", "pixels", 100, 100000);
}

// Used when no --dpi is given. The help text of --dpi and the closing paragraph of the command's
// help repeat the number.
constexpr double kDefaultDpi = 150;

double dpiFrom(const std::string& text) {
  return wholeNumberFrom(text, "dpi", "dots per inch", 24, 2400);
}

// Checks everything the arguments alone can show, then reads the study, then draws, and touches
// OUT last. The label of --order-by is the one argument that has to wait for the study.
int runPlot(const Arguments& arguments) {
  // Stays empty without --width, which is how the drawing code learns to choose the width itself.
  std::optional<double> width;
  // Every --width and --dpi given is checked, as each was read.
  for (const std::string& given : arguments.values("width")) width = widthFrom(given);
  double dpi = kDefaultDpi;
  // The last value wins, but an earlier bad one still ends the call: `--dpi 10 --dpi 300` is
  // refused for the 10.
  for (const std::string& given : arguments.values("dpi")) dpi = dpiFrom(given);
  // Index 1 exists because the command's table asks for exactly two operands and the parser holds
  // the call to that.
  const fs::path out = arguments.operands()[1];
  std::string extension = out.extension().string();
  // Only this copy is lowercased, so that OUT.PNG counts as PNG while the file keeps the name as
  // it was typed.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // A name without a dot ends here too, since its extension is empty; so does a file named just
  // ".svg", which std::filesystem takes for a stem with no extension.
  if (extension != ".svg" && extension != ".png") {
    throw UsageError("cannot tell the picture's form from \"" + out.string() +
                     "\": name it .svg or .png");
  }
  // Asks whether --dpi was given instead of comparing the value with the default, so `--dpi 150`
  // with an SVG is refused as well.
  if (arguments.has("dpi") && extension != ".png") {
    throw UsageError("--dpi is the resolution of a PNG picture: name OUT .png");
  }
  // renderPng would raise an error in such a build too, but only after the study had been read and
  // drawn.
  if (extension == ".png" && !::cli::pngRenderingAvailable()) {
    throw UsageError(
        "this dovel was built without the desktop parts and cannot write PNG; name "
        "OUT .svg");
  }
  // The tree's options are checked before the study is read: a wrong call reads nothing.
  treePictureOptions(arguments);
  // The reference points into storage kept until the process ends, so `document` below stays valid
  // for the whole run.
  const ReadStudy& study = readStudy(arguments.operands()[0]);
  const Map& document = study.dovel.dovelDict();
  const Placements placements = placeIndividuals(document);
  PictureOptions options;
  options.width = width;
  if (const std::optional<std::string> orderBy = arguments.value("order-by")) {
    // A label the study lacks is a wrong call, told with the labels there are.
    try {
      // Accepts a label or a number and raises LookupError for neither; turned into a UsageError,
      // it is reported like the other mistakes in the call. Without --order-by the reference keeps
      // its default.
      options.reference = resolveDovelition(placements, *orderBy);
    } catch (const LookupError& error) {
      throw UsageError(error.what());
    }
  }
  std::string title;
  // A given title wins even when it is empty, so `--title ''` draws none instead of falling back
  // to the project's name. That name is used only when it is present and is text.
  if (const std::optional<std::string> given = arguments.value("title")) {
    title = *given;
  } else if (const Value* name = document.find(keys::projectName); name && name->isText()) {
    title = name->textView();
  }
  // Only the chosen branch is evaluated, so moving the title into the tree figure takes nothing
  // from the other one.
  const std::string svg = arguments.has("tree")
                              ? treeFigureSvg(arguments, placements, std::move(title), width)
                              : pictureSvg(drawPicture(placements, options, title), placements);
  // The PNG is rendered in full before writeFileAtomically is entered, so a failed rendering
  // leaves an existing OUT as it was. The resolution scales the SVG's pixels by dpi / 96: a
  // picture 960 pixels wide becomes 1500 at 150 dpi.
  writeFileAtomically(out, extension == ".svg" ? svg : ::cli::renderPng(svg, dpi));
  return 0;
}

}  // namespace

// A const at namespace scope is private to its source file by default; this declaration gives it
// external linkage so that other files can refer to it.
extern const Command plotCommand;
// The two 2s are the least and the most operands, which runPlot relies on when it indexes them.
// The tree's options are appended to the command's own.
const Command plotCommand{
    "plot",
    "draw the partitions of FILE as a picture, SVG or PNG by OUT's extension",
    "FILE OUT",
    2,
    2,
    withOptions(
        {
            {"order-by", 0, "LABEL", "the reference dovelition, by its label (or its number)"},
            {"width", 0, "N",
             "the width of the picture in pixels, 100 to 100000; the columns\n"
             "share what the ids leave (at least 4 pixels each, 10 under turned\n"
             "headings), and with --tree the tree takes a third of it (80 to 260\n"
             "pixels). Without it the columns are as wide as their labels need"},
            {"title", 0, "TEXT",
             "the title over the picture (the project's name by default;\n"
             "--title '' for none)"},
            {"dpi", 0, "N",
             "the resolution of a PNG picture in dots per inch, 24 to 2400\n"
             "(150 by default; 300 for a journal); the SVG's pixel is a 96th of an\n"
             "inch"},
        },
        plotTreeOptions()),
    "Draws the partitions of the study of FILE (either form) as one picture: the individuals\n"
    "down the side, one column per dovelition in document order headed by its label, each\n"
    "subset as a coloured bar with its label on it where there is room. The individuals are\n"
    "ordered by their subsets in the reference dovelition (the first, or the one of\n"
    "--order-by), then in the next dovelition, and so on, so that subsets stay together\n"
    "wherever the partitions allow. Subsets with the same members have the same colour in\n"
    "every column, so agreement shows as colour running unbroken across a row; no two\n"
    "subsets drawn one right below the other share a colour; a subset that holds most of the\n"
    "members of a subset of a column before it takes that colour where it is free; the\n"
    "colours stay apart for colour-blind readers.\n"
    "An individual that a dovelition leaves out shows as an empty cell, and one it places in\n"
    "several subsets shows in the first. Under each column stands its adjusted Rand index\n"
    "with the reference. The ids of the individuals are written while the rows are tall\n"
    "enough to read; past 4,000 individuals each row of pixels shows the subset most of the\n"
    "individuals it stands for share, so the picture stays at most 4,000 pixels high.\n"
    "\n"
    "With --tree, the tree of TREE (Newick, or the first tree of a NEXUS trees block) is drawn\n"
    "on the left, its tips matched to the individuals' ids, and the rows follow its tips:\n"
    "a phylogram with a scale bar (a cladogram with --no-lengths), one column per dovelition\n"
    "beside it, the individuals the tree leaves out listed below it, tips outside the study\n"
    "grey, the same colours as without a tree, a dovelition labelled\n"
    "consensus last, and a dashed outline on each subset whose members fall into several\n"
    "clades of the tree.\n"
    "\n"
    "The title, the note under it and the legend are broken into lines within the picture's\n"
    "width, never cut.\n"
    "\n"
    "OUT ending in .svg gets SVG text; OUT ending in .png gets a PNG image drawn from it, at\n"
    "150 dots per inch or those of --dpi, when dovel was built with the desktop parts. OUT is\n"
    "replaced only when the whole picture was written.",
    runPlot,
    nullptr,
    // A study to read, then a picture to write.
    "dovel|xml svg|png",
};

}  // namespace dovel::cli
