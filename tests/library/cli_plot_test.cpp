// `dovel plot` as a user runs it: help, wrong calls, the picture written whole, and PNG only from
// a program built with the desktop parts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dovel_parser/base/file_io.h"
#include "tests/library/files_and_texts.h"
#include "tests/library/run_program.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

using Outcome = ProcessOutcome;

// The tests run the program inside a temporary folder, so this has to be an absolute path: a
// relative one would be looked up in that folder and not found.
const fs::path kExamples = DOVEL_EXAMPLES;
const fs::path kFixtures = fs::path(DOVEL_TEST_DATA) / "picture";

TEST(CliPlot, HelpNamesTheCallAndTheOverviewListsIt) {
  TempFolder folder;
  const Outcome help = runDovel({"plot", "--help"}, folder.path());
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can match nowhere but at the start, so a result of 0 means the help
  // begins with this usage; whatever follows it is free to change.
  EXPECT_EQ(
      help.out.rfind(
          "usage: dovel plot FILE OUT [--order-by LABEL] [--width N] [--title TEXT] "
          "[--dpi N]\n"
          "                           [--tree TREE] [--ladderize] [--no-lengths] "
          "[--support MIN]\n"
          "                           [--match exact|loose] [--outgroup TIP,...] [--midpoint]\n",
          0),
      0u);
  EXPECT_NE(runDovel({"--help"}, folder.path()).out.find("  plot FILE OUT"), std::string::npos);
}

TEST(CliPlot, WrongCallsExitTwoWithOneLine) {
  TempFolder folder;
  const std::string study = (kExamples / "frogs.dovel").string();
  // The calls go from missing and surplus arguments, through endings that are not a picture's, to
  // options without a value, with a refused value or unknown. --dpi 300 is a fine number but is
  // refused beside an .svg. The first element spells out its type because the list's element type
  // cannot be deduced from bare braces.
  for (const std::vector<std::string>& call : {std::vector<std::string>{"plot"},
                                               {"plot", study},
                                               {"plot", study, "out.svg", "more.svg"},
                                               {"plot", study, "out.pdf"},
                                               {"plot", study, "out"},
                                               {"plot", study, "out.svg", "--width"},
                                               {"plot", study, "out.svg", "--width", "99"},
                                               {"plot", study, "out.svg", "--width", "8e2"},
                                               {"plot", study, "out.svg", "--width=-300"},
                                               {"plot", study, "out.svg", "--order-by"},
                                               {"plot", study, "out.svg", "--dpi", "300"},
                                               {"plot", study, "out.png", "--dpi", "23"},
                                               {"plot", study, "out.png", "--dpi", "150.5"},
                                               {"plot", study, "out.svg", "--title"},
                                               {"plot", study, "out.svg", "--to", "png"}}) {
    const Outcome outcome = runDovel(call, folder.path());
    // The last argument is printed on failure, as it is what tells most of these calls apart.
    EXPECT_EQ(outcome.status, 2) << call.back();
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err.rfind("dovel: ", 0), 0u) << outcome.err;
    EXPECT_EQ(occurrences(outcome.err, "\n"), 1u) << outcome.err;
  }
  // The folder started empty and no call is meant to write, so one count after the loop covers
  // them all.
  EXPECT_EQ(filesIn(folder.path()), 0u);
}

TEST(CliPlot, WritesThePictureOfTheLibrary) {
  TempFolder folder;
  const Outcome outcome =
      runDovel({"plot", (kFixtures / "small.xml").string(), "small.svg"}, folder.path());
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  // The comparison is byte for byte, so any change to how pictures are drawn needs the fixture
  // written anew along with it.
  EXPECT_EQ(readWholeFile(folder / "small.svg"), readWholeFile(kFixtures / "small.svg"));
}

TEST(CliPlot, OrderByAndWidthShapeThePicture) {
  TempFolder folder;
  const std::string study = (kExamples / "frogs.dovel").string();
  // One option takes its value as the next argument and the other after an equals sign, so both
  // spellings are tried. The test stops here on failure, since the checks below read a.svg.
  ASSERT_EQ(
      runDovel({"plot", study, "a.svg", "--order-by", "mtDNA COI", "--width=900"}, folder.path())
          .status,
      0);
  const std::string svg = readWholeFile(folder / "a.svg");
  EXPECT_NE(svg.find("width=\"900\""), std::string::npos);
  EXPECT_NE(svg.find("ordered by mtDNA COI"), std::string::npos);

  // A label the study lacks is a wrong call: status 2, the labels there are, and plot's own help.
  const Outcome unknown =
      runDovel({"plot", study, "b.svg", "--order-by", "allozymes"}, folder.path());
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err,
            "dovel: no dovelition is labelled \"allozymes\"; the dovelitions are \"morphology\", "
            "\"mtDNA COI\", \"nuclear SNPs\" (see dovel plot --help)\n");
  // The label is checked against the study before anything is written, so no empty or partial
  // b.svg may remain.
  EXPECT_FALSE(fs::exists(folder / "b.svg"));
}

// The title is the project's name unless --title gives another, or none.
TEST(CliPlot, TitleIsTheProjectsNameOrTheOneGiven) {
  TempFolder folder;
  const std::string study = (kExamples / "frogs.dovel").string();
  // Plots with the given options and returns the slice from the bold text's attributes up to its
  // closing tag, or an empty string when the picture has no such text. The slice still starts with
  // the attributes, so callers search in it instead of comparing it whole. Each call overwrites
  // the same t.svg.
  const auto titleLine = [&](const std::vector<std::string>& options) {
    std::vector<std::string> call{"plot", study, "t.svg"};
    call.insert(call.end(), options.begin(), options.end());
    // EXPECT and not ASSERT: an ASSERT returns without a value, which a lambda returning a string
    // does not allow.
    EXPECT_EQ(runDovel(call, folder.path()).status, 0);
    const std::string svg = readWholeFile(folder / "t.svg");
    // The attributes must stand in exactly this order and with this colour; if the writer changes
    // them, every title reads as empty here.
    const std::size_t bold = svg.find("font-weight=\"bold\" fill=\"#333333\">");
    return bold == std::string::npos ? std::string()
                                     : svg.substr(bold, svg.find("</text>", bold) - bold);
  };
  EXPECT_NE(titleLine({}).find("Common frogs of the Aare and Emme valleys"), std::string::npos);
  // A bare & is not allowed in XML text, so it must arrive as &amp;. The leading > ties the match
  // to the start of the text.
  EXPECT_NE(titleLine({"--title", "Rana & friends"}).find(">Rana &amp; friends"),
            std::string::npos);
  // An empty value after the equals sign is valid and drops the title, whereas --title with
  // nothing after it is a wrong call.
  EXPECT_EQ(titleLine({"--title="}), "");
}

// A failure on the way leaves the picture already there as it was.
TEST(CliPlot, FailureLeavesTheTargetAlone) {
  TempFolder folder;
  put(folder / "old.svg", "the old picture");
  const Outcome missing = runDovel({"plot", "missing.dovel", "old.svg"}, folder.path());
  EXPECT_EQ(missing.status, 1);
  // The json command meets the same unreadable file, so both must report it in the same words.
  EXPECT_EQ(missing.err, runDovel({"json", "missing.dovel"}, folder.path()).err);
  // This study can be read, so the failure comes from the target: its folder does not exist and is
  // not created.
  const Outcome noFolder =
      runDovel({"plot", (kExamples / "frogs.dovel").string(), "nowhere/p.svg"}, folder.path());
  EXPECT_EQ(noFolder.status, 1);
  EXPECT_NE(noFolder.err.find("nowhere/p.svg"), std::string::npos) << noFolder.err;
  EXPECT_EQ(readWholeFile(folder / "old.svg"), "the old picture");
  // One file means that old.svg is alone, with no half-written picture left beside it.
  EXPECT_EQ(filesIn(folder.path()), 1u);
}

#ifdef DOVEL_CLI_PNG
// Big-endian 32-bit number at a position of the PNG header.
std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
  // Each step moves the earlier bytes up by eight bits and adds the next one: 00 00 01 D2 gives 0,
  // 0, 1 and then 1 * 256 + 210 = 466. The caller makes sure that four bytes are there.
  std::uint32_t value = 0;
  // The cast matters where char is signed: D2 would otherwise widen to a negative number and set
  // all the higher bits.
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The PNG's size and recorded resolution: the picture's own size at 96 dots per inch, scaled to
// 150 by default and to those --dpi asks.
TEST(CliPlot, PngIsDrawnAtTheResolutionAsked) {
  TempFolder folder;
  const std::string study = (kFixtures / "small.xml").string();
  struct Case {
    std::vector<std::string> options;
    // Sizes round up: 298 * 150 / 96 = 465.6 gives 466, and 298 * 300 / 96 = 931.25 gives 932.
    // Dots per metre round to the nearest: 150 / 0.0254 = 5905.5 gives 5906, and 300 / 0.0254 =
    // 11811.02 gives 11811.
    std::uint32_t width, height, dotsPerMetre;
  };
  // The fixture's picture is 298 by 176 pixels at 96 dots per inch.
  for (const Case& c : {Case{{}, 466, 275, 5906}, Case{{"--dpi", "96"}, 298, 176, 3780},
                        Case{{"--dpi=300"}, 932, 550, 11811}}) {
    // The ending is in capitals on purpose: it must be taken as PNG all the same.
    std::vector<std::string> call{"plot", study, "small.PNG"};
    call.insert(call.end(), c.options.begin(), c.options.end());
    const Outcome outcome = runDovel(call, folder.path());
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    const std::string png = readWholeFile(folder / "small.PNG");
    // The signature takes 8 bytes and the first chunk's length and type 8 more, so width sits at
    // 16 and height at 20, ending at byte 24.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(bigEndian(png, 16), c.width);
    EXPECT_EQ(bigEndian(png, 20), c.height);
    const std::size_t physical = png.find("pHYs");
    ASSERT_NE(physical, std::string::npos);
    // The four letters of the chunk's type come first, then the horizontal and the vertical
    // resolution, four bytes each.
    EXPECT_EQ(bigEndian(png, physical + 4), c.dotsPerMetre);
    EXPECT_EQ(bigEndian(png, physical + 8), c.dotsPerMetre);
  }
}
#else
TEST(CliPlot, PngNeedsTheDesktopParts) {
  TempFolder folder;
  const Outcome outcome =
      runDovel({"plot", (kFixtures / "small.xml").string(), "small.png"}, folder.path());
  // The input is readable and the call well formed, yet this counts as a wrong call, not a data
  // error, because this build cannot write the form asked for.
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err,
            "dovel: this dovel was built without the desktop parts and cannot write PNG; name OUT "
            ".svg (see dovel plot --help)\n");
  EXPECT_EQ(filesIn(folder.path()), 0u);
}
#endif

}  // namespace
}  // namespace dovel
