// The report page as text: what each section says of a small study, that nothing in it comes from
// outside, that labels stay text, and that a failed report writes nothing. The page in a browser
// is tested by tests/report/check_report_pages.
#include "dovel_parser/tools/report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/sha256.h"
#include "tests/library/files_and_texts.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = DOVEL_EXAMPLES;
const fs::path kTrees = fs::path(DOVEL_EXAMPLES).parent_path() / "example-trees";
const fs::path kHostile = fs::path(DOVEL_TEST_DATA) / "report" / "hostile_labels.xml";

// Five specimens: "reference" holds {a, b} and {c, d}; "finer" splits the first and leaves e
// unplaced; "coarser" lumps everything. Scores and their type stand on "finer".
const char* const kSmallStudy = R"(<?xml version='1.0' encoding='UTF-8'?>
<Study>
  <Project_Name>Small study</Project_Name>
  <Date>2026-01-02</Date>
  <Individuals><Individual ID='a'/><Individual ID='b'/><Individual ID='c'/><Individual ID='d'/>
    <Individual ID='e'/></Individuals>
  <Dovelitions>
    <Dovelition label='reference'><Subsets>
      <Subset label='1'><Individual ref='a'/><Individual ref='b'/></Subset>
      <Subset label='2'><Individual ref='c'/><Individual ref='d'/><Individual ref='e'/></Subset>
    </Subsets></Dovelition>
    <Dovelition label='finer' dovelitionScore='0.75' dovelitionScoreType='silhouette'><Subsets>
      <Subset label='1'><Individual ref='a'/></Subset>
      <Subset label='2'><Individual ref='b'/></Subset>
      <Subset label='3'><Individual ref='c'/><Individual ref='d'/></Subset>
    </Subsets></Dovelition>
    <Dovelition label='coarser'><Subsets>
      <Subset label='1'><Individual ref='a'/><Individual ref='b'/><Individual ref='c'/>
        <Individual ref='d'/><Individual ref='e'/></Subset>
    </Subsets></Dovelition>
  </Dovelitions>
</Study>)";

std::string pageOf(std::string_view text, const ReportOptions& options = {},
                   const PhyloTree* tree = nullptr) {
  ReadOptions read;
  read.positions = true;
  const ReadStudy study = dovel::read(Source::text(text, "small.xml"), read);
  return reportHtml(study, tree, options);
}

std::string between(const std::string& text, const std::string& from, const std::string& to,
                    std::size_t start = 0) {
  const std::size_t begin = text.find(from, start);
  if (begin == std::string::npos) return {};
  const std::size_t end = text.find(to, begin + from.size());
  return text.substr(begin + from.size(), end - begin - from.size());
}

TEST(ReportPage, SectionsStandInTheirOrder) {
  const std::string page = pageOf(kSmallStudy);
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">", 0), 0u);
  std::size_t last = 0;
  for (const char* id :
       {"study", "summary", "figure", "agreement", "consensus", "reproducibility"}) {
    const std::size_t at = page.find("id=\"" + std::string(id) + "\"");
    ASSERT_NE(at, std::string::npos) << id;
    EXPECT_GT(at, last) << id;
    last = at;
  }
  EXPECT_EQ(page.substr(page.size() - 16), "</body>\n</html>\n");
}

// Sequences of the small study whose gaps are worked out by hand (raw distances over 10 sites):
// a-b 0.1, b-c 0.2, a-c 0.3, c-d 0.3, d-e 0.1, c-e 0.2. In "reference", {a, b} has a gap
// (nearest outside b-c 0.2 against 0.1 inside) and {c, d, e} none (b-c 0.2 against c-d 0.3).
const char* const kSmallAlignment =
    ">a\nAAAAAAAAAA\n>b\nAAAAAAAAAC\n>c\nAAAAAAACCC\n>d\nAAAACCCCCC\n>e\nAAAAACCCCC\n";

std::string pageWithGap(const ReportOptions& options = {}) {
  ReadOptions read;
  read.positions = true;
  const ReadStudy study = dovel::read(Source::text(kSmallStudy, "small.xml"), read);
  const Alignment alignment = readAlignment(kSmallAlignment, "small.fasta");
  return reportHtml(study, nullptr, &alignment, options);
}

std::vector<std::string> firstCells(const std::string& table) {
  std::vector<std::string> cells;
  for (std::size_t at = table.find("<tr"); at != std::string::npos;
       at = table.find("<tr", at + 1)) {
    if (table.compare(at, 7, "<tr><th") == 0) continue;
    cells.push_back(between(table, "<td>", "</td>", at));
  }
  return cells;
}

TEST(ReportPage, BarcodeGapSectionOnlyWithAnAlignment) {
  EXPECT_EQ(pageOf(kSmallStudy).find("id=\"gap"), std::string::npos);
  EXPECT_EQ(pageOf(kSmallStudy).find("#gap"), std::string::npos);
  const std::string page = pageWithGap();
  const std::size_t gap = page.find("<section id=\"gap\">");
  ASSERT_NE(gap, std::string::npos);
  EXPECT_GT(gap, page.find("<section id=\"consensus\">"));
  EXPECT_LT(gap, page.find("id=\"reproducibility\""));
  EXPECT_NE(page.find("<a href=\"#gap\">Barcode gap</a>"), std::string::npos);
  const std::string section = between(page, "<section id=\"gap\">", "</section>");
  EXPECT_NE(section.find("raw distances between the 5 sequences of small.fasta"), std::string::npos)
      << section;
  // The plot inline, inside the section.
  EXPECT_EQ(between(section, "<div class=\"plot wide\">", "</div>").rfind("<svg", 0), 0u);
}

TEST(ReportPage, BarcodeGapSharePerDovelitionAndTableOfTheFirst) {
  const std::string section = between(pageWithGap(), "<section id=\"gap\">", "</section>");
  const std::string summary = between(section, "id=\"gap-summary\"", "</table>");
  // With a gap, without, not computable, share.
  for (const char* row :
       {"<tr><td>reference</td><td class=\"num\">1</td><td class=\"num\">1</td><td "
        "class=\"num\">0</td><td class=\"num\">0.500</td></tr>",
        "<tr><td>finer</td><td class=\"num\">0</td><td class=\"num\">1</td><td "
        "class=\"num\">2</td><td class=\"num\">0.000</td></tr>",
        "<tr><td>coarser</td><td class=\"num\">0</td><td class=\"num\">0</td><td "
        "class=\"num\">1</td><td class=\"num\">-</td></tr>"}) {
    EXPECT_NE(summary.find(row), std::string::npos) << row << "\nin\n" << summary;
  }
  // The first dovelition's subsets, one row each, the one without a gap first.
  const std::string table = between(section, "id=\"gap-table\"", "</table>");
  EXPECT_EQ(firstCells(table), (std::vector<std::string>{"2", "1"})) << table;
  EXPECT_NE(table.find("<tr class=\"no-gap\"><td>2</td><td class=\"num\">3</td><td "
                       "class=\"num\">0</td><td class=\"num\">0.3000</td><td "
                       "class=\"num\">0.2000</td><td class=\"num\">-0.1000</td><td>c \xe2\x80\x93 "
                       "b</td><td class=\"members\">c, d, e</td></tr>"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("<tr class=\"has-gap\"><td>1</td>"), std::string::npos) << table;
  EXPECT_NE(section.find("1 of the 2 subsets whose gap can be computed have one (share 0.500)"),
            std::string::npos)
      << section;
}

TEST(ReportPage, BarcodeGapTableFollowsTheReference) {
  ReportOptions options;
  options.reference = "finer";
  const std::string section = between(pageWithGap(options), "<section id=\"gap\">", "</section>");
  EXPECT_NE(section.find("<h3>The subsets of "), std::string::npos);
  const std::string table = between(section, "id=\"gap-table\"", "</table>");
  // {c, d} without a gap first, then the singletons, whose gap cannot be computed.
  EXPECT_EQ(firstCells(table), (std::vector<std::string>{"3", "1", "2"})) << table;
  EXPECT_NE(section.find("The reference: 0 of the 1 subset"), std::string::npos) << section;
}

TEST(ReportPage, AnAlignmentNamingNobodyIsRefused) {
  const ReadStudy study = dovel::read(Source::text(kSmallStudy, "small.xml"));
  const Alignment strangers = readAlignment(">x\nACGT\n>y\nACGA\n", "strangers.fasta");
  try {
    reportHtml(study, nullptr, &strangers, {});
    ADD_FAILURE() << "no error";
  } catch (const LookupError& error) {
    const std::string message = error.what();
    EXPECT_EQ(message.rfind("strangers.fasta: ", 0), 0u) << message;
  }
}

TEST(ReportPage, SummaryCountsEachDovelition) {
  const std::string page = pageOf(kSmallStudy);
  const std::string summary = between(page, "<section id=\"summary\">", "</section>");
  // Subsets, singletons, largest, placed, unplaced, score, score type.
  for (const char* row :
       {"<tr><td>reference</td><td class=\"num\">2</td><td class=\"num\">0</td><td "
        "class=\"num\">3</td><td class=\"num\">5</td><td class=\"num\">0</td><td "
        "class=\"num\">-</td><td></td></tr>",
        "<tr><td>finer</td><td class=\"num\">3</td><td class=\"num\">2</td><td "
        "class=\"num\">2</td><td class=\"num\">4</td><td class=\"num\">1</td><td "
        "class=\"num\">0.75</td><td>silhouette</td></tr>",
        "<tr><td>coarser</td><td class=\"num\">1</td><td class=\"num\">0</td><td "
        "class=\"num\">5</td><td class=\"num\">5</td><td class=\"num\">0</td><td "
        "class=\"num\">-</td><td></td></tr>"}) {
    EXPECT_NE(summary.find(row), std::string::npos) << row << "\nin\n" << summary;
  }
}

TEST(ReportPage, StudySectionShowsWhatTheDovelitionsRecord) {
  const std::string small = pageOf(kSmallStudy);
  const std::string study = between(small, "<section id=\"study\">", "</section>");
  EXPECT_NE(study.find("The study records no program or remark for its dovelitions."),
            std::string::npos);
  EXPECT_EQ(study.find("Made by"), std::string::npos);
  EXPECT_EQ(study.find("Subset scores"), std::string::npos);
  // The frogs' dovelitions name their score types; none names where it came from.
  const std::string frogs = between(pageOf(readWholeFile(kExamples / "frogs.dovel")),
                                    "<section id=\"study\">", "</section>");
  EXPECT_NE(frogs.find("<th>Subset scores</th><th>Individual scores</th>"), std::string::npos);
  EXPECT_NE(frogs.find("<td>bootstrap</td><td>assignment probability</td>"), std::string::npos)
      << frogs;
  EXPECT_NE(frogs.find("<dt>Project</dt><dd>Common frogs of the Aare and Emme valleys</dd>"),
            std::string::npos);
}

TEST(ReportPage, ReferenceSectionTellsSplitsAndLumps) {
  ReportOptions options;
  options.reference = "reference";
  const std::string page = pageOf(kSmallStudy, options);
  const std::string against = between(page, "Against the reference reference", "</table>");
  // finer: 4 compared, {c, d} kept as its 3, {a, b} split; coarser lumps both subsets.
  EXPECT_NE(against.find("<td>finer</td><td class=\"num\">4</td><td class=\"num\">1</td><td "
                         "class=\"num\">1</td><td class=\"num\">0</td><td>2 as 3</td><td>1 split "
                         "into 1, 2</td>"),
            std::string::npos)
      << against;
  EXPECT_NE(against.find("<td>coarser</td><td class=\"num\">5</td><td class=\"num\">0</td><td "
                         "class=\"num\">0</td><td class=\"num\">2</td><td>none</td><td>1 lumped "
                         "into 1 with 2; 2 lumped into 1 with 1</td>"),
            std::string::npos)
      << against;
  // The figure's rows follow the reference's subsets, as `dovel plot --order-by` orders them.
  EXPECT_NE(page.find("ordered by reference"), std::string::npos);
  options.reference = "coarser";
  EXPECT_NE(pageOf(kSmallStudy, options).find("ordered by coarser"), std::string::npos);
  options.reference = "no such";
  EXPECT_THROW(pageOf(kSmallStudy, options), LookupError);
}

TEST(ReportPage, ConsensusAndUnstableIndividuals) {
  const std::string page = pageOf(kSmallStudy);
  const std::string consensus = between(page, "<section id=\"consensus\">", "</section>");
  // No subset occurs alike in two of the three dovelitions: the consensus holds none, all five
  // individuals stay unplaced, and each changes companions between every pair.
  EXPECT_NE(consensus.find("at least 2 of the 3 dovelitions"), std::string::npos) << consensus;
  EXPECT_NE(consensus.find("5 individuals stand in no consensus subset"), std::string::npos);
  EXPECT_NE(consensus.find("No subset is held with the same members by a majority"),
            std::string::npos);
  EXPECT_EQ(consensus.find("consensus-table"), std::string::npos);
  // SK01 to SK08 stand alone in four of the skinks' six columns (morphology lumps them with
  // SK09 to SK15, GMYC splits them): support 4/6.
  const std::string skinks = between(pageOf(readWholeFile(kTrees / "skinks.dovel")),
                                     "<section id=\"consensus\">", "</section>");
  EXPECT_NE(
      skinks.find("<td class=\"num\">1</td><td class=\"num\">0.667</td><td class=\"num\">4</td><td "
                  "class=\"num\">8</td><td class=\"members\">SK01, SK02, SK03, SK04, SK05, "
                  "SK06, SK07, SK08</td>"),
      std::string::npos)
      << skinks;
  EXPECT_NE(consensus.find("<td>a</td><td class=\"num\">0.000</td>"), std::string::npos)
      << consensus;
}

TEST(ReportPage, FigureHasOneBlockPerSubsetAndColumnLinkedByMemberSet) {
  const std::string page = pageOf(kSmallStudy);
  EXPECT_EQ(occurrences(page, "<path class=\"blk\""), 6u);  // 2 + 3 + 1 subsets
  // {c, d} of "finer" is a set of its own; {a, b, c, d, e} only in "coarser": six sets, each
  // block naming its own.
  for (const char* block : {"data-col=\"0\" data-subset=\"1\"", "data-col=\"1\" data-subset=\"3\"",
                            "data-col=\"2\" data-subset=\"1\""}) {
    EXPECT_NE(page.find(block), std::string::npos) << block;
  }
  const std::string skinks = readWholeFile(kTrees / "skinks.dovel");
  const PhyloTree tree = readFirstTree(kTrees / "skinks.nwk");
  const std::string withTree = pageOf(skinks, {}, &tree);
  EXPECT_EQ(occurrences(withTree, "<path class=\"blk\""), 3u + 5 + 6 + 4 + 4 + 3);
  // The same members in several columns share one set: morphology's 3 and mtDNA's 5 hold SK24
  // to SK30, and the consensus's 1 is mtDNA's 1; morphology's 1 is no other column's subset.
  const auto setOf = [&](int column, const char* subset) {
    const std::size_t at =
        withTree.find("data-col=\"" + std::to_string(column) + "\" data-subset=\"" + subset + "\"");
    const std::size_t set = withTree.rfind("data-set=\"", at);
    return withTree.substr(set, at - set);
  };
  EXPECT_EQ(setOf(0, "3"), setOf(1, "5"));
  EXPECT_EQ(setOf(1, "1"), setOf(5, "1"));
  for (int column = 1; column < 6; ++column) {
    for (const char* subset : {"1", "2", "3", "4", "5", "6"}) {
      if (withTree.find("data-col=\"" + std::to_string(column) + "\" data-subset=\"" + subset) ==
          std::string::npos) {
        continue;
      }
      EXPECT_NE(setOf(0, "1"), setOf(column, subset)) << column << " " << subset;
    }
  }
  EXPECT_NE(withTree.find("data-clades=\"2\""), std::string::npos);  // bPTP's subset 3
  EXPECT_EQ(occurrences(withTree, "<svg "), 1u);
}

TEST(ReportPage, NothingComesFromOutsideThePage) {
  const std::string page = pageOf(kSmallStudy);
  const std::string policy =
      between(page, "http-equiv=\"Content-Security-Policy\" content=\"", "\"");
  const std::string style = between(page, "<style>", "</style>");
  std::size_t scriptAt = page.rfind("<script>");
  const std::string script = between(page, "<script>", "</script>", scriptAt);
  ASSERT_FALSE(style.empty());
  ASSERT_FALSE(script.empty());
  EXPECT_EQ(policy, "default-src 'none'; style-src 'sha256-" + sha256Base64(style) +
                        "'; script-src 'sha256-" + sha256Base64(script) +
                        "'; img-src 'none'; base-uri 'none'; form-action 'none'");
  // The only address in the page is the SVG namespace; nothing is linked or sourced.
  EXPECT_EQ(occurrences(page, "http"),
            occurrences(page, "http-equiv") + occurrences(page, "http://www.w3.org/2000/svg"));
  for (const char* reference : {" src=", "<link", "@import", "url(", "<iframe", "<img"}) {
    EXPECT_EQ(page.find(reference), std::string::npos) << reference;
  }
}

TEST(ReportPage, LabelsFromTheFileStayText) {
  const std::string text = readWholeFile(kHostile);
  ReportOptions options;
  options.title = "A title & <i>more</i>";
  const std::string page = pageOf(text, options);
  EXPECT_EQ(occurrences(page, "<script"), 2u);  // the data and the page's own script
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
  EXPECT_EQ(page.find("<b>x"), std::string::npos);
  EXPECT_EQ(page.find("<i>more"), std::string::npos);
  EXPECT_NE(page.find("<h1>A title &amp; &lt;i&gt;more&lt;/i&gt;</h1>"), std::string::npos);
  EXPECT_NE(page.find("<td>&lt;b&gt;x&lt;/b&gt;</td>"), std::string::npos);
  EXPECT_NE(page.find("<td>Ωμέγα &amp; \"q\"</td>"), std::string::npos);
  EXPECT_NE(page.find("data-subset=\"O'Brien &lt;&gt;\""), std::string::npos);
  // In the page's data, no "<" can close the script element early.
  const std::string data = between(page, "id=\"report-data\">", "</script>");
  EXPECT_EQ(data.find('<'), std::string::npos);
  EXPECT_NE(data.find("\"\\u003cb>x\\u003c/b>\""), std::string::npos) << data.substr(0, 200);
}

TEST(ReportPage, CharactersNoPageCanHoldStandAsReplacementCharacters) {
  // A control character in a label would make the page unreadable to an XML tool and is a parse
  // error of HTML: the page shows U+FFFD in its place, and everything else as written.
  const std::string text =
      "begin dovel;\n\nproject_name = Small\x01study;\n\ndate = 2020-01-01;\n\n"
      "n_dovelitions = 1 : fi\x02ner;\n\nn_individuals = 2;\n\nn_subsets = 1: ?;\n\n"
      "individual_assignment = \nX1 : 1\nX2 : 1 ;\n\nend;\n";
  const std::string page = pageOf(text);
  EXPECT_NE(page.find("<h1>Small\xef\xbf\xbdstudy</h1>"), std::string::npos);
  EXPECT_NE(page.find("<td>fi\xef\xbf\xbdner</td>"), std::string::npos);
  EXPECT_EQ(page.find('\x01'), std::string::npos);
  EXPECT_EQ(page.find('\x02'), std::string::npos);
}

TEST(WriteReport, FooterNamesEachInputWithSizeAndDigest) {
  TempFolder folder;
  ReportRequest request;
  request.study = kTrees / "skinks.dovel";
  request.tree = kTrees / "skinks.nwk";
  request.command = "dovel report skinks.dovel --tree skinks.nwk -o page.html";
  writeReport(request, folder / "page.html");
  const std::string page = readWholeFile(folder / "page.html");
  const std::string footer = between(page, "<footer", "</footer>");
  for (const fs::path& input : {*request.tree, request.study}) {
    const std::string content = readWholeFile(input);
    EXPECT_NE(footer.find("<td>" + input.string() + "</td><td class=\"num\">" +
                          std::to_string(content.size()) + "</td><td><code>" + sha256Hex(content) +
                          "</code></td>"),
              std::string::npos)
        << input;
  }
  EXPECT_NE(footer.find("<code>dovel report skinks.dovel --tree skinks.nwk -o page.html</code>"),
            std::string::npos);
  // Nothing of the moment it was made: the same files and call give the same page.
  writeReport(request, folder / "again.html");
  EXPECT_EQ(readWholeFile(folder / "again.html"), page);
}

TEST(WriteReport, AFailedReportWritesNothing) {
  TempFolder folder;
  put(folder / "old.html", "the page before");
  put(folder / "empty.nwk", "(x,y);");
  put(folder / "strangers.fasta", ">x\nACGT\n>y\nACGA\n");
  struct Case {
    const char* what;
    ReportRequest request;
    const char* message;  // the start of the message
  };
  const auto request = [](fs::path study) {
    ReportRequest r;
    r.study = std::move(study);
    return r;
  };
  std::vector<Case> cases;
  cases.push_back({"missing study", request(folder / "none.dovel"), ""});
  cases.push_back({"missing tree", request(kTrees / "skinks.dovel"), ""});
  cases.back().request.tree = folder / "none.nwk";
  cases.push_back({"tree naming nobody", request(kTrees / "skinks.dovel"), ""});
  cases.back().request.tree = folder / "empty.nwk";
  cases.push_back({"unknown reference", request(kTrees / "skinks.dovel"), ""});
  cases.back().request.reference = "99";
  cases.push_back({"missing alignment", request(kTrees / "skinks.dovel"), ""});
  cases.back().request.alignment = folder / "seqs.fasta";
  cases.push_back({"alignment naming nobody", request(kTrees / "skinks.dovel"), ""});
  cases.back().request.alignment = folder / "strangers.fasta";
  for (const Case& c : cases) {
    for (const char* target : {"new.html", "old.html"}) {
      try {
        writeReport(c.request, folder / target);
        ADD_FAILURE() << c.what << ": no error";
      } catch (const Error& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        if (std::string(c.what) != "unknown reference") {
          // The file at fault is named.
          const fs::path named = c.request.alignment ? *c.request.alignment
                                 : c.request.tree    ? *c.request.tree
                                                     : c.request.study;
          EXPECT_NE(message.find(named.string()), std::string::npos) << c.what << ": " << message;
        }
      }
    }
    EXPECT_FALSE(fs::exists(folder / "new.html")) << c.what;
    EXPECT_EQ(readWholeFile(folder / "old.html"), "the page before") << c.what;
    EXPECT_EQ(filesIn(folder.path()), 3u) << c.what;
  }
}

}  // namespace
}  // namespace dovel
