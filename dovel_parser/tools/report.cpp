/*
 * Turns a study, with an optional tree and an optional alignment, into one HTML page that carries
 * its own style, script and data. writeReport reads and fingerprints the inputs, reportHtml checks
 * tree, alignment and reference before it builds a section, and writeReportPage saves the result.
 * The sections append to one Page and read one shared Context, so the order of the calls is the
 * order on the page. figureSection also fills the JSON for the script, which refers to the same
 * set, column and individual numbers as the markup.
 */
#include "dovel_parser/tools/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/sha256.h"
#include "dovel_parser/base/unicode.h"
#include "dovel_parser/document/layout.h"
#include "dovel_parser/document/placement.h"
#include "dovel_parser/forms/json.h"
#include "dovel_parser/forms/xml_emitter.h"
#include "dovel_parser/tools/check.h"
#include "dovel_parser/tools/compare.h"
#include "dovel_parser/tools/consensus.h"
#include "dovel_parser/tools/picture.h"
#include "dovel_parser/tools/report_assets.h"
#include "dovel_parser/tools/table.h"
#include "dovel_parser/version.h"

namespace dovel {

namespace {

// A text as the page can show it: a character that no HTML or XML text may hold (a control
// character, U+FFFE, U+FFFF, or bytes that are not UTF-8) stands as U+FFFD, so that one odd
// label does not keep the whole page from being written. Most texts hold none and pass as they
// are.
std::string_view displayable(std::string_view text, std::string& buffer) {
  // The result views either the text itself or the buffer, so both must outlive it. The buffer is
  // touched only when something has to be replaced.
  const auto acceptable = [](char32_t c) {
    return c != unicode::kInvalidCodePoint && c != 0xFFFE && c != 0xFFFF &&
           (c >= 0x20 || c == '\t' || c == '\n' || c == '\r');
  };
  std::size_t pos = 0;
  bool clean = true;
  while (clean && pos < text.size()) {
    const std::size_t at = pos;
    // ASCII bytes are taken directly and only the others go through the decoder, which keeps the
    // common case short.
    const char32_t c = static_cast<unsigned char>(text[at]) < 0x80
                           ? static_cast<unsigned char>(text[pos++])
                           : unicode::decodeUtf8(text, pos);
    clean = acceptable(c);
    // A decoder that did not move would hold the loop on the same byte, so at least one byte is
    // passed.
    if (pos == at) ++pos;
  }
  if (clean) return text;
  // The second pass repeats the same steps from the start, now copying acceptable characters byte
  // for byte and putting U+FFFD in place of the others.
  buffer.clear();
  pos = 0;
  while (pos < text.size()) {
    const std::size_t at = pos;
    const char32_t c = static_cast<unsigned char>(text[at]) < 0x80
                           ? static_cast<unsigned char>(text[pos++])
                           : unicode::decodeUtf8(text, pos);
    if (pos == at) ++pos;
    if (acceptable(c)) {
      buffer.append(text, at, pos - at);
    } else {
      unicode::appendUtf8(buffer, 0xFFFD);
    }
  }
  return buffer;
}

void appendText(std::string& out, std::string_view text) {
  // The buffer is declared here because the view from displayable may point into it while the text
  // is being escaped.
  std::string buffer;
  appendEscapedText(out, displayable(text, buffer));
}

void appendAttribute(std::string& out, std::string_view value) {
  std::string buffer;
  appendQuotedAttribute(out, displayable(value, buffer));
}

// The page as it is written: every text from a file goes through the XML escapes, which HTML
// reads alike.
class Page {
 public:
  // Open to the callers, which also append to it directly; reportHtml puts the body's text into
  // the page and moves the finished page out.
  std::string out;

  // Nothing is escaped here, so this is for finished markup only. Text that comes from the study
  // belongs in text, element or an attribute of open.
  Page& raw(std::string_view text) {
    out += text;
    return *this;
  }
  Page& text(std::string_view text) {
    appendText(out, text);
    return *this;
  }
  // Only the attribute values are escaped; the tag and the attribute names go out as given. No
  // quotes are added here, since they come with the value from appendAttribute.
  Page& open(std::string_view tag,
             std::initializer_list<std::pair<std::string_view, std::string_view>> attributes = {}) {
    out += '<';
    out += tag;
    for (const auto& [name, value] : attributes) {
      out += ' ';
      out += name;
      out += '=';
      appendAttribute(out, value);
    }
    out += '>';
    return *this;
  }
  Page& close(std::string_view tag) {
    out += "</";
    out += tag;
    out += '>';
    return *this;
  }
  // The content is escaped as text, so markup cannot be nested through it; for that, open and
  // close are called around the inner elements.
  Page& element(
      std::string_view tag, std::string_view content,
      std::initializer_list<std::pair<std::string_view, std::string_view>> attributes = {}) {
    open(tag, attributes);
    text(content);
    return close(tag);
  }
};

// Rounds through printf to a fixed count of digits and drops the sign when only zeros remain, so
// -0.0002 prints as 0.000 while -0.002 keeps its sign.
std::string fixed(double value, int digits = 3) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", digits, value);
  std::string text = buffer;
  // -0.000 is 0.000 to a reader.
  if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string optionalText(const std::optional<double>& value) {
  return value ? fixed(*value) : std::string("-");
}

// Only a count of exactly one takes the singular: 1 tip, but 0 tips and 2 tips.
std::string countText(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// Goes through the cell text of the table output, so a value reads the same on the page as in a
// table.
std::string valueText(const Value& value) {
  std::string text;
  appendCellText(text, value);
  return text;
}

// Finds the study's own record for a column by the dovelition's number. The result is null when
// the study has no map of dovelitions or none under that number; recordText accepts the null, so
// callers pass it straight on.
const Map* dovelitionRecord(const Map& document, const DovelitionColumn& column) {
  const Value* all = document.find(keys::dovelitions);
  if (!all || !all->isMap()) return nullptr;
  const Value* record = all->asMap().find(column.number);
  return record ? record->mapOrNull() : nullptr;
}

// A missing record, a missing key and a null value all give the empty text, which callers test to
// leave a column out or to print a dash.
std::string recordText(const Map* record, const Key& key) {
  if (!record) return {};
  const Value* value = record->find(key.view());
  return value && !value->isNull() ? valueText(*value) : std::string();
}

// A table that the script sorts and filters. Headings of numeric columns carry "num".
void openTable(Page& page, std::string_view label,
               const std::vector<std::pair<std::string, bool>>& heads, std::string_view id = {},
               bool scroll = false) {
  // The wrapper opened here is closed only by a closeTable given the same scroll value; a mismatch
  // would leave the div unbalanced.
  if (scroll) page.open("div", {{"class", "scroll"}});
  // Without an id the attribute is left out altogether, as several tables would otherwise share an
  // empty one.
  if (id.empty()) {
    page.open("table", {{"class", "sortable"}, {"aria-label", label}});
  } else {
    page.open("table", {{"class", "sortable"}, {"aria-label", label}, {"id", id}});
  }
  page.raw("<thead><tr>");
  // The rows that follow must write their cells in the order of these headings, since nothing ties
  // a cell to its column but its position.
  for (const auto& [head, numeric] : heads) {
    if (numeric) {
      page.element("th", head, {{"class", "num"}});
    } else {
      page.element("th", head);
    }
  }
  page.raw("</tr></thead><tbody>");
}

void closeTable(Page& page, bool scroll = false) {
  page.raw("</tbody></table>");
  if (scroll) page.close("div");
}

void cell(Page& page, std::string_view content) {
  page.element("td", content);
}
// The class is the one openTable gives to the headings of numeric columns, so a heading and its
// cells are marked alike.
void numberCell(Page& page, std::string_view content) {
  page.element("td", content, {{"class", "num"}});
}

// ---- What the page is made of ----

struct Sizes {
  // The counts leave empty subsets out: subsets and singletons count those with members, placed
  // counts individuals.
  std::size_t subsets = 0, singletons = 0, largest = 0, placed = 0;
};

Sizes sizesOf(const DovelitionColumn& column) {
  // One counter per label, indexed by the subset number. For labels A, B, C and subsetOf 0, 0, 1,
  // kUnplaced the counters end as 2, 1, 0, which gives two subsets, one singleton, a largest of 2
  // and three placed.
  std::vector<std::size_t> members(column.subsetLabels.size(), 0);
  Sizes sizes;
  for (const std::uint32_t subset : column.subsetOf) {
    // kUnplaced is a marker and no index, so it must be skipped before the counter is reached.
    if (subset == kUnplaced) continue;
    ++members[subset];
    ++sizes.placed;
  }
  for (const std::size_t count : members) {
    // A label that no individual carries is no subset here, and would otherwise raise the count.
    if (count == 0) continue;
    ++sizes.subsets;
    sizes.singletons += count == 1;
    sizes.largest = std::max(sizes.largest, count);
  }
  return sizes;
}

// Holds references and plain pointers only, so what it names must outlive it. A null tree or
// alignment means that none was given. reportHtml fills the members by position, so their order
// here matters.
struct Context {
  const ReadStudy& study;
  const Map& document;
  const Placements& placements;
  const PhyloTree* tree;
  const ReportOptions& options;
  const Alignment* alignment = nullptr;
};

void studySection(Page& page, const Context& c) {
  page.raw("<section id=\"study\">");
  page.element("h2", "The study");
  page.raw("<dl class=\"facts\">");
  // Writes one name and value pair of the list; both are escaped by element.
  const auto fact = [&](std::string_view name, std::string_view value) {
    page.element("dt", name).element("dd", value);
  };
  const Value* project = c.document.find(keys::projectName);
  // A record that is absent and one that is present but null are treated alike, so the fact is
  // shown in words and not left blank.
  fact("Project", project && !project->isNull() ? valueText(*project) : "not named");
  const Value* date = c.document.find(keys::date);
  fact("Date", date && !date->isNull() ? valueText(*date) : "not given");
  fact("File", c.study.name);
  fact("Form", formName(c.study.form));
  fact("Individuals", std::to_string(c.placements.individuals.size()));
  fact("Dovelitions", std::to_string(c.placements.dovelitions.size()));
  if (c.tree) {
    fact("Tree", c.options.treeFile + " (" + countText(c.tree->tips().size(), "tip", "tips") + ")");
  }
  page.raw("</dl>");

  page.element("h3", "Dovelitions and where they come from");
  // What the study records of each dovelition: where it came from and what its scores are. A
  // column that no dovelition fills is left out, and said so once.
  struct Origin {
    // The recorded texts of one dovelition, gathered before the table is opened because its
    // headings depend on what the dovelitions hold together.
    std::string origin, subsetScores, individualScores;
  };
  std::vector<Origin> origins;
  bool anyOrigin = false, anySubsetScores = false, anyIndividualScores = false;
  for (const DovelitionColumn& column : c.placements.dovelitions) {
    const Map* record = dovelitionRecord(c.document, column);
    Origin row;
    // The order of the keys is the order of the parts in the cell: the two score sources first,
    // then the remarks.
    for (const Key* key :
         {&keys::subsetScoreSource, &keys::individualScoreSource, &keys::remarks}) {
      const std::string part = recordText(record, *key);
      // A part already contained in the text is not repeated. When both sources read "program A"
      // and the remark is "run twice", the cell holds "program A; run twice".
      if (part.empty() || row.origin.find(part) != std::string::npos) continue;
      if (!row.origin.empty()) row.origin += "; ";
      row.origin += part;
    }
    row.subsetScores = recordText(record, keys::subsetScoreType);
    row.individualScores = recordText(record, keys::individualScoreType);
    // One filled row is enough to keep the column for the whole table.
    anyOrigin = anyOrigin || !row.origin.empty();
    anySubsetScores = anySubsetScores || !row.subsetScores.empty();
    anyIndividualScores = anyIndividualScores || !row.individualScores.empty();
    // Pushed once per dovelition without exception, so that origins[d] belongs to dovelitions[d]
    // in the loop below.
    origins.push_back(std::move(row));
  }
  std::vector<std::pair<std::string, bool>> heads = {{"Number", true}, {"Label", false}};
  // These three conditions are repeated for the cells of each row; a column added here needs its
  // cell there in the same place.
  if (anyOrigin) heads.emplace_back("Made by, as the study records it", false);
  if (anySubsetScores) heads.emplace_back("Subset scores", false);
  if (anyIndividualScores) heads.emplace_back("Individual scores", false);
  if (!anyOrigin) {
    page.element("p", "The study records no program or remark for its dovelitions.",
                 {{"class", "note"}});
  }
  openTable(page, "Dovelitions", heads);
  for (std::size_t d = 0; d < c.placements.dovelitions.size(); ++d) {
    const DovelitionColumn& column = c.placements.dovelitions[d];
    const Origin& row = origins[d];
    page.raw("<tr>");
    numberCell(page, column.number.view());
    // A label that is missing is said to be so, which keeps it apart from a label that is merely
    // empty.
    cell(page, column.label.isNull() ? std::string("(no label)") : column.label.str());
    if (anyOrigin) cell(page, row.origin.empty() ? std::string("not recorded") : row.origin);
    if (anySubsetScores) cell(page, row.subsetScores);
    if (anyIndividualScores) cell(page, row.individualScores);
    page.raw("</tr>");
  }
  closeTable(page);

  // With a tree the check also holds the subsets against it, under the same matching option that
  // the picture of the tree uses.
  const CheckReport report =
      c.tree ? checkStudy(c.study, *c.tree, c.options.match) : checkStudy(c.study);
  page.element("h3", c.tree ? "Check of the study and of its subsets against the tree"
                            : "Check of the study");
  page.element("p",
               countText(report.count(Severity::Error), "error", "errors") + ", " +
                   countText(report.count(Severity::Warning), "warning", "warnings") + ", " +
                   countText(report.count(Severity::Note), "note", "notes") + ".",
               {{"class", "lead"}});
  if (!report.findings.empty()) {
    // More than 20 findings get the scrolling wrapper; the same comparison is passed to
    // closeTable.
    openTable(page, "Findings of the check",
              {{"Line", true},
               {"Severity", false},
               {"Finding", false},
               {"Record", false},
               {"What", false}},
              {}, report.findings.size() > 20);
    for (const Finding& finding : report.findings) {
      page.raw("<tr>");
      // Not every finding has a known place, and its line then shows as a dash.
      numberCell(page, finding.place.known() ? std::to_string(finding.place.line) : "-");
      const std::string severity = severityName(finding.severity);
      // The severity's name serves twice, as the text of the cell and, after "sev-", as its class
      // for the style.
      page.element("td", severity, {{"class", "sev-" + severity}});
      cell(page, finding.code);
      cell(page, finding.record);
      cell(page, finding.message);
      page.raw("</tr>");
    }
    closeTable(page, report.findings.size() > 20);
  }
  page.raw("</section>");
}

void summarySection(Page& page, const Context& c) {
  page.raw("<section id=\"summary\">");
  page.element("h2", "Dovelitions at a glance");
  page.element("p",
               "Per dovelition: the subsets that hold an individual, how many of them hold one "
               "alone, the largest, and the individuals placed and left unplaced.",
               {{"class", "lead"}});
  openTable(page, "Summary per dovelition",
            {{"Dovelition", false},
             {"Subsets", true},
             {"Singletons", true},
             {"Largest subset", true},
             {"Placed", true},
             {"Unplaced", true},
             {"Score", true},
             {"Score type", false}});
  for (const DovelitionColumn& column : c.placements.dovelitions) {
    // The sizes are counted from the placements, while score and score type are read from the
    // study's record and may be missing.
    const Sizes sizes = sizesOf(column);
    const Map* record = dovelitionRecord(c.document, column);
    const std::string score = recordText(record, keys::dovelitionScore);
    page.raw("<tr>");
    cell(page, column.heading);
    numberCell(page, std::to_string(sizes.subsets));
    numberCell(page, std::to_string(sizes.singletons));
    numberCell(page, std::to_string(sizes.largest));
    numberCell(page, std::to_string(sizes.placed));
    // subsetOf has one entry per individual, so placed is at most their number and the unsigned
    // difference cannot wrap.
    numberCell(page, std::to_string(c.placements.individuals.size() - sizes.placed));
    numberCell(page, score.empty() ? "-" : score);
    cell(page, recordText(record, keys::dovelitionScoreType));
    page.raw("</tr>");
  }
  closeTable(page);
  page.raw("</section>");
}

// ---- The figure ----

// What the script needs beside the markup: the ids, the member sets, the rows' tops and who
// stands in them.
struct FigureData {
  // The headings of the drawn columns. A block's data-col is an index into this list, so a column
  // must be pushed in the order in which its blocks are numbered.
  std::vector<std::string> columns;
  std::vector<double> rowTop;        // rows + 1 entries: each row's top, then the bottom
  std::vector<std::int64_t> rowInd;  // per row: its first individual, or -1
  std::vector<std::int64_t> rowOf;   // per individual: its row, or -1
  // The width of the drawing as the picture reports it, in the units of rowTop.
  double width = 0;
};

// Makes one closed rectangle per run and joins them into a single path. With x 10, width 20 and a
// run from 14 to 42 it writes M10.00 14.00h20.00v28.00h-20.00z.
std::string pathOfRuns(double x, double width, const std::vector<std::pair<double, double>>& runs) {
  std::string d;
  for (const auto& [top, bottom] : runs) {
    d += 'M' + fixed(x, 2) + ' ' + fixed(top, 2) + 'h' + fixed(width, 2) + 'v' +
         fixed(bottom - top, 2) + 'h' + fixed(-width, 2) + 'z';
  }
  return d;
}

// Writes one overlay path with its title element. The set number is what links blocks of equal
// members across columns. The path data is made of numbers and goes in as it is, while subset and
// title are escaped.
void appendBlock(std::string& svg, const std::string& d, std::uint32_t set, std::size_t column,
                 std::string_view subset, long clades, std::string_view title) {
  // kUnplaced stands for a subset without a set; it is written as "none" so that the marker's
  // value does not pass for a set number.
  svg += "<path class=\"blk\" d=\"" + d + "\" data-set=\"" +
         (set == kUnplaced ? std::string("none") : std::to_string(set)) + "\" data-col=\"" +
         std::to_string(column) + "\" data-subset=";
  appendAttribute(svg, subset);
  svg += " data-clades=\"" + std::to_string(clades) + "\"><title>";
  appendText(svg, title);
  svg += "</title></path>\n";
}

std::string blockTitle(const std::string& heading, std::string_view subset, std::size_t members) {
  return heading + ": subset " + std::string(subset) + ", " +
         countText(members, "member", "members");
}

// The picture's own SVG with one path over each block, which the script highlights.
std::string figureSvg(const Context& c, const MemberSets& sets, FigureData& data) {
  std::string svg;
  std::string overlay = "<g class=\"blocks\">\n";
  // Individuals that the picture places in no row keep -1. The size is fixed here because the
  // loops below assign by index.
  data.rowOf.assign(c.placements.individuals.size(), -1);
  // The members of set k lie between offsets[k] and offsets[k + 1] in one flat list, so the
  // difference is their number; a subset without a set has none.
  const auto memberCount = [&](std::size_t d, std::uint32_t subset) -> std::size_t {
    const std::uint32_t set = sets.setOf[d][subset];
    return set == kUnplaced ? 0 : sets.offsets[set + 1] - sets.offsets[set];
  };
  if (c.tree) {
    TreePictureOptions options;
    options.match = c.options.match;
    const TreePicture picture = drawTreePicture(c.placements, *c.tree, options, c.options.title);
    // The same options go into the drawing and into its SVG, so both rest on the same settings.
    svg = treePictureSvg(picture, c.placements, *c.tree, options);
    data.width = picture.width;
    for (std::size_t r = 0; r < picture.rows(); ++r) {
      data.rowTop.push_back(picture.rowTop(r));
      std::int64_t first = -1;
      // A row owns the items from rowStart[r] up to rowStart[r + 1] and may hold several
      // individuals, which then share the row number in rowOf.
      for (std::size_t item = picture.rowStart[r]; item < picture.rowStart[r + 1]; ++item) {
        const std::uint32_t individual = picture.itemIndividual[item];
        // An item without an individual has no entry in rowOf and must not be used as an index.
        if (individual == kUnplaced) continue;
        if (first < 0) first = individual;
        data.rowOf[individual] = static_cast<std::int64_t>(r);
      }
      data.rowInd.push_back(first);
    }
    // The last entry is the bottom of the last row. Without rows there is no bottom to give, and
    // rows() - 1 would wrap around.
    if (picture.rows() > 0) {
      data.rowTop.push_back(picture.rowTop(picture.rows() - 1) + picture.rowHeight);
    }
    for (std::size_t k = 0; k < picture.columns.size(); ++k) {
      const TreePicture::Column& column = picture.columns[k];
      // A column of the tree picture names its dovelition by number, so k counts the drawn columns
      // and column.dovelition finds labels and sets.
      const DovelitionColumn& dovelition = c.placements.dovelitions[column.dovelition];
      data.columns.push_back(dovelition.heading);
      for (const TreePicture::Block& block : column.blocks) {
        // Unplaced individuals form no subset and get no overlay block.
        if (block.subset == kUnplaced) continue;
        std::vector<std::pair<double, double>> runs;
        for (const TreePicture::Run& run : block.runs) {
          // A run ends at the bottom of its last row: with firstRow 3 and two rows it reaches from
          // the top of row 3 to the top of row 4 plus one row height.
          runs.emplace_back(picture.rowTop(run.firstRow),
                            picture.rowTop(run.firstRow + run.rows - 1) + picture.rowHeight);
        }
        const std::string_view label = dovelition.subsetLabels[block.subset].view();
        appendBlock(overlay, pathOfRuns(column.x, picture.columnWidth, runs),
                    sets.setOf[column.dovelition][block.subset], k, label,
                    static_cast<long>(block.clades),
                    blockTitle(dovelition.heading, label, block.members));
      }
    }
  } else {
    // Without a tree the rows follow the subsets of the reference, when one is given.
    PictureOptions order;
    // With no reference the order keeps its default.
    if (c.options.reference) order.reference = findDovelition(c.placements, *c.options.reference);
    const Picture picture = drawPicture(c.placements, order, c.options.title);
    svg = pictureSvg(picture, c.placements);
    data.width = picture.width;
    // The loop goes one step past the last row to record the bottom edge, and leaves before that
    // step would read a row that does not exist.
    for (std::size_t r = 0; r <= picture.rows(); ++r) {
      data.rowTop.push_back(picture.headerHeight + static_cast<double>(r) * picture.rowHeight);
      if (r == picture.rows()) break;
      data.rowInd.push_back(
          picture.rowStart[r] < picture.rowStart[r + 1] ? picture.order[picture.rowStart[r]] : -1);
      // The individuals from rowStart[r] to rowStart[r + 1] in the picture's order stand together
      // in row r.
      for (std::size_t i = picture.rowStart[r]; i < picture.rowStart[r + 1]; ++i) {
        data.rowOf[picture.order[i]] = static_cast<std::int64_t>(r);
      }
    }
    for (std::size_t d = 0; d < picture.columns.size(); ++d) {
      const Picture::Column& column = picture.columns[d];
      // Here the columns of the picture and the dovelitions run in parallel, so the one index d
      // serves as column number, for the labels and for the sets.
      const DovelitionColumn& dovelition = c.placements.dovelitions[d];
      data.columns.push_back(dovelition.heading);
      // A subset's bars make one block: one path for all of them, in the order of first bars.
      std::vector<std::uint32_t> firstSeen;
      // The runs are collected per subset number. A subset whose bars lie apart, say rows 0 to 2
      // and 5 to 6, thus ends with two rectangles in one path and is highlighted as a whole.
      std::vector<std::vector<std::pair<double, double>>> runs(dovelition.subsetLabels.size());
      for (const Picture::Bar& bar : column.bars) {
        if (bar.subset == kUnplaced) continue;
        // An empty list means that this is the subset's first bar, so the subset is noted once
        // however many bars follow.
        if (runs[bar.subset].empty()) firstSeen.push_back(bar.subset);
        runs[bar.subset].emplace_back(
            picture.headerHeight + static_cast<double>(bar.firstRow) * picture.rowHeight,
            picture.headerHeight +
                static_cast<double>(bar.firstRow + bar.rows) * picture.rowHeight);
      }
      for (const std::uint32_t subset : firstSeen) {
        const std::string_view label = dovelition.subsetLabels[subset].view();
        // Clades exist only with a tree, so -1 is written in their place.
        appendBlock(overlay, pathOfRuns(column.x, picture.columnWidth, runs[subset]),
                    sets.setOf[d][subset], d, label, -1,
                    blockTitle(dovelition.heading, label, memberCount(d, subset)));
      }
    }
  }
  overlay += "</g>\n";
  // Inline in HTML the SVG needs no XML declaration; the blocks go over everything drawn.
  if (svg.starts_with("<?xml")) svg.erase(0, svg.find('\n') + 1);
  // The last closing tag is that of the outermost element. Inserting before it keeps the overlay
  // inside the SVG, and later elements are painted above earlier ones, so the blocks receive the
  // pointer.
  const std::size_t end = svg.rfind("</svg>");
  if (end == std::string::npos) throw ValueError("the figure's SVG text has no end");
  svg.insert(end, overlay);
  return svg;
}

void appendJsonText(std::string& out, std::string_view text) {
  // JSON inside the page's markup: "<" is written as an escape so that no "</script" can end it.
  std::string json;
  // The replacement of odd characters comes before the JSON quoting, so the script gets the same
  // ids and headings as the markup shows.
  std::string buffer;
  appendJson(json, Value(Text(displayable(text, buffer))));
  // In JSON a "<" can stand only inside a string, where the escape means the same character, so
  // the script reads the text unchanged.
  for (const char ch : json) {
    if (ch == '<') {
      out += "\\u003c";
    } else {
      out += ch;
    }
  }
}

// Floating-point values are pixel positions and get two decimals, whole numbers are written in
// full: 1 and 2.5 as doubles give [1.00,2.50].
template <typename Number>
void appendJsonNumbers(std::string& out, const std::vector<Number>& numbers) {
  out += '[';
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i) out += ',';
    if constexpr (std::is_floating_point_v<Number>) {
      out += fixed(numbers[i], 2);
    } else {
      out += std::to_string(numbers[i]);
    }
  }
  out += ']';
}

// Builds the object by hand. The position in "ids" is the individual's number, and "sets",
// "rowInd" and "rowOf" refer to it, so the ids must be written in the order of the placements.
std::string figureJson(const Context& c, const MemberSets& sets, const FigureData& data) {
  std::string json = "{\"ids\":[";
  for (std::size_t i = 0; i < c.placements.individuals.size(); ++i) {
    if (i) json += ',';
    appendJsonText(json, c.placements.individuals[i].view());
  }
  json += "],\"columns\":[";
  for (std::size_t i = 0; i < data.columns.size(); ++i) {
    if (i) json += ',';
    appendJsonText(json, data.columns[i]);
  }
  json += "],\"sets\":[";
  for (std::size_t k = 0; k < sets.size(); ++k) {
    if (k) json += ',';
    // A set is written as a list of individual numbers and not of ids, so long ids appear only
    // once in the data.
    json += '[';
    for (std::size_t m = sets.offsets[k]; m < sets.offsets[k + 1]; ++m) {
      if (m > sets.offsets[k]) json += ',';
      json += std::to_string(sets.members[m]);
    }
    json += ']';
  }
  json += "],\"rowTop\":";
  appendJsonNumbers(json, data.rowTop);
  // The arrays for rows are indexed by row, the one for individuals by individual; together they
  // lead from a row to who stands in it and back.
  json += ",\"rowInd\":";
  appendJsonNumbers(json, data.rowInd);
  json += ",\"rowOf\":";
  appendJsonNumbers(json, data.rowOf);
  json += ",\"width\":" + fixed(data.width, 2) + "}";
  return json;
}

void figureSection(Page& page, const Context& c, std::string& dataJson) {
  // The sets are formed over all dovelitions, so blocks in different columns can carry the same
  // set number.
  std::vector<std::size_t> all(c.placements.dovelitions.size());
  std::iota(all.begin(), all.end(), std::size_t{0});
  const MemberSets sets = distinctMemberSets(c.placements, all);
  FigureData data;
  const std::string svg = figureSvg(c, sets, data);
  // figureSvg fills data while it draws, so it has to run before this. The JSON goes back to the
  // caller, which writes it after the body.
  dataJson = figureJson(c, sets, data);

  page.raw("<section id=\"figure\">");
  page.element("h2", "The partitions");
  page.element("p",
               c.tree ? "The tree with one column per dovelition; a dashed outline marks a subset "
                        "whose members fall into several clades. Hover a block to see the same "
                        "members in every column; click an individual to find its row."
                      : "One column per dovelition, each subset a coloured bar; a subset with the "
                        "members of one in the reference column shares its colour. Hover a block "
                        "to see the same members in every column; click an individual to find "
                        "its row.",
               {{"class", "lead"}});
  page.raw("<div class=\"figure\">");
  // The drawing is finished markup and must not be escaped again; its texts were escaped when it
  // was made.
  page.raw(svg);
  page.raw("<div id=\"tip\" hidden></div></div>");
  page.raw("<p id=\"picked-line\" class=\"note\"></p>");

  page.element("h3", "Individuals");
  std::vector<std::pair<std::string, bool>> heads = {{"Individual", false}};
  // One column per dovelition in the order of the placements, the same order in which each row
  // writes its cells.
  for (const DovelitionColumn& column : c.placements.dovelitions)
    heads.emplace_back(column.heading, false);
  openTable(page, "Individuals and their subsets", heads, "individuals-table", true);
  for (std::size_t i = 0; i < c.placements.individuals.size(); ++i) {
    // The number in the row's id is the individual's position, as in the JSON, which lets a row be
    // found from a number alone.
    page.out += "<tr id=\"ind-" + std::to_string(i) + "\">";
    cell(page, c.placements.individuals[i].view());
    for (const DovelitionColumn& column : c.placements.dovelitions) {
      const std::uint32_t subset = column.subsetOf[i];
      // The cell is still written when the individual is unplaced, as the following cells would
      // otherwise move one column to the left.
      if (subset == kUnplaced) {
        page.raw("<td></td>");
      } else {
        cell(page, column.subsetLabels[subset].view());
      }
    }
    page.raw("</tr>");
  }
  closeTable(page, true);
  page.raw("</section>");
}

// ---- Agreement ----

std::optional<double> indexValue(const Agreement& a, AgreementIndex index) {
  switch (index) {
    case AgreementIndex::AdjustedRand:
      return a.adjustedRand;
    case AgreementIndex::MatchRatio:
      return a.matchRatio;
    case AgreementIndex::Rand:
      return a.rand;
    case AgreementIndex::Ctax:
      return a.ctax;
    case AgreementIndex::NormalizedMutualInformation:
      return a.normalizedMutualInformation;
    case AgreementIndex::VariationOfInformation:
      return a.variationOfInformation;
  }
  return std::nullopt;
}

// An index added to the list needs a case here as well as in indexValue, or its matrix gets an
// empty heading and no values.
const char* indexTitle(AgreementIndex index) {
  switch (index) {
    case AgreementIndex::AdjustedRand:
      return "Adjusted Rand index";
    case AgreementIndex::MatchRatio:
      return "Match ratio";
    case AgreementIndex::Rand:
      return "Rand index";
    case AgreementIndex::Ctax:
      return "Taxonomic congruence (Ctax)";
    case AgreementIndex::NormalizedMutualInformation:
      return "Normalized mutual information";
    case AgreementIndex::VariationOfInformation:
      return "Variation of information (bits)";
  }
  return "";
}

void agreementSection(Page& page, const Context& c) {
  // Computed once for all pairs; the matrices and the table of means both read it.
  const Comparison comparison = comparePartitions(c.placements);
  page.raw("<section id=\"agreement\">");
  page.element("h2", "Agreement");
  page.element("p",
               "Each pair of dovelitions over the individuals both place; the darker the cell, the "
               "closer the agreement (for the variation of information, the smaller the "
               "distance).",
               {{"class", "lead"}});
  for (const AgreementIndex index : allAgreementIndices()) {
    const bool distance = index == AgreementIndex::VariationOfInformation;
    // The largest value of the whole matrix, counting missing ones as 0. Only the variation of
    // information uses it, as that index is not shaded on a fixed scale from 0 to 1.
    double largest = 0;
    for (const auto& row : comparison.agreements) {
      for (const Agreement& a : row) largest = std::max(largest, indexValue(a, index).value_or(0));
    }
    page.raw("<div class=\"matrix wide\">");
    page.element("h3", indexTitle(index));
    page.raw("<table><thead><tr><th></th>");
    for (const auto& d : comparison.dovelitions) page.element("th", d.heading);
    page.raw("</tr></thead><tbody>");
    for (std::size_t i = 0; i < comparison.dovelitions.size(); ++i) {
      page.raw("<tr>");
      page.element("th", comparison.dovelitions[i].heading);
      for (std::size_t j = 0; j < comparison.dovelitions.size(); ++j) {
        const std::optional<double> value = indexValue(comparison.agreements[i][j], index);
        double shade = 0;
        if (value) {
          // A distance is turned round so that close pairs are dark: with a largest of 2, a value
          // of 0.5 gives 0.75. When the largest is 0 no pair differs, and the shade is full
          // instead of a division by zero.
          shade = distance ? (largest > 0 ? 1 - *value / largest : 1) : *value;
        }
        // Eleven steps, s0 to s10; 0.75 becomes 7.5 and rounds to s8. The clamp sends values below
        // zero, which an adjusted Rand index can take, to s0.
        const long step = std::lround(std::clamp(shade, 0.0, 1.0) * 10);
        // A pair without a value shows a dash and carries no step, which sets it apart from a pair
        // that agrees at 0.
        page.element("td", optionalText(value),
                     {{"class", value ? "cell s" + std::to_string(step) : std::string("cell")}});
      }
      page.raw("</tr>");
    }
    page.raw("</tbody></table></div>");
  }

  page.element("h3", "Mean agreement of each dovelition with the others");
  openTable(page, "Mean agreement",
            {{"Dovelition", false},
             {"Mean adjusted Rand", true},
             {"Mean match ratio", true},
             {"Mean Ctax", true},
             {"Rtax", true}});
  for (const auto& d : comparison.dovelitions) {
    page.raw("<tr>");
    cell(page, d.heading);
    numberCell(page, optionalText(d.meanAdjustedRand));
    numberCell(page, optionalText(d.meanMatchRatio));
    numberCell(page, optionalText(d.meanCtax));
    numberCell(page, optionalText(d.rtax));
    page.raw("</tr>");
  }
  closeTable(page);

  if (c.options.reference) {
    // The option holds what the user named; from here on the comparison works with the
    // dovelition's position.
    const std::size_t reference = findDovelition(c.placements, *c.options.reference);
    const ReferenceComparison against = compareWithReference(c.placements, reference);
    const DovelitionColumn& ref = c.placements.dovelitions[reference];
    page.element("h3", "Against the reference " + ref.heading);
    openTable(page, "Against the reference",
              {{"Dovelition", false},
               {"Compared", true},
               {"Matched", true},
               {"Split", true},
               {"Lumped", true},
               {"Matched subsets of the reference", false},
               {"Split or lumped subsets of the reference", false}});
    for (const auto& other : against.others) {
      const DovelitionColumn& column = c.placements.dovelitions[other.dovelition];
      // The labels are looked up in the dovelition passed as of, because a subset number means
      // something only within its own column.
      const auto labels = [](const std::vector<std::uint32_t>& subsets,
                             const DovelitionColumn& of) {
        std::string text;
        for (std::size_t p = 0; p < subsets.size(); ++p) {
          if (p) text += ", ";
          text += of.subsetLabels[subsets[p]].view();
        }
        return text;
      };
      std::string matched, detail;
      for (const ReferenceSubset& subset : other.subsets) {
        const std::string label = ref.subsetLabels[subset.subset].str();
        using Fate = ReferenceSubset::Fate;
        // Subsets that could not be compared appear in neither list, so the two lists need not
        // name every subset of the reference.
        if (subset.fate == Fate::NotCompared) continue;
        if (subset.fate == Fate::Match) {
          if (!matched.empty()) matched += "; ";
          // Reads as "A as X": the reference's label first, then that of the other dovelition.
          matched += label + " as " + labels(subset.parts, column);
          continue;
        }
        if (!detail.empty()) detail += "; ";
        detail += label;
        // For a subset B in the parts Y and Z this gives "B split into Y, Z"; further subsets
        // follow after a semicolon.
        detail += subset.fate == Fate::Split  ? " split into "
                  : subset.fate == Fate::Lump ? " lumped into "
                                              : " split and lumped into ";
        detail += labels(subset.parts, column);
        // lumpedWith holds further subsets of the reference, so the labels come from ref, while
        // parts belong to the other column.
        if (!subset.lumpedWith.empty()) detail += " with " + labels(subset.lumpedWith, ref);
      }
      page.raw("<tr>");
      cell(page, column.heading);
      numberCell(page, std::to_string(other.compared));
      numberCell(page, std::to_string(other.matches));
      numberCell(page, std::to_string(other.splits));
      numberCell(page, std::to_string(other.lumps));
      cell(page, matched.empty() ? std::string("none") : matched);
      cell(page, detail.empty() ? std::string("none") : detail);
      page.raw("</tr>");
    }
    closeTable(page);
  }
  page.raw("</section>");
}

// ---- Consensus ----

void consensusSection(Page& page, const Context& c) {
  page.raw("<section id=\"consensus\">");
  page.element("h2", "Consensus");
  // Left before consensusOf is called, so no majority is asked of zero dovelitions. The section is
  // still closed here, and the link to it in the navigation keeps its target.
  if (c.placements.dovelitions.empty()) {
    page.element("p", "The study holds no dovelition.", {{"class", "lead"}});
    page.raw("</section>");
    return;
  }
  const Consensus consensus = consensusOf(c.placements);
  page.element("p",
               "The subsets that at least " + std::to_string(consensus.minimum) + " of the " +
                   std::to_string(consensus.dovelitions.size()) +
                   " dovelitions hold with exactly the same members (a majority); support is the "
                   "share of the dovelitions that hold it. " +
                   countText(consensus.unplaced.size(), "individual stands", "individuals stand") +
                   " in no consensus subset.",
               {{"class", "lead"}});
  if (consensus.subsets.empty()) {
    page.element("p", "No subset is held with the same members by a majority of the dovelitions.",
                 {{"class", "note"}});
  } else {
    // More than 30 subsets get the scrolling wrapper, and closeTable must be given the same test.
    openTable(page, "Consensus subsets",
              {{"Subset", true},
               {"Support", true},
               {"Votes", true},
               {"Members", true},
               {"Individuals", false}},
              "consensus-table", consensus.subsets.size() > 30);
    for (std::size_t k = 0; k < consensus.subsets.size(); ++k) {
      const Consensus::Subset& subset = consensus.subsets[k];
      std::string members;
      for (std::size_t m = 0; m < subset.members.size(); ++m) {
        if (m) members += ", ";
        // The members are positions in the list of individuals and are turned into ids only here.
        members += c.placements.individuals[subset.members[m]].view();
      }
      page.raw("<tr>");
      // The subsets are numbered from 1 in the order in which the consensus lists them.
      numberCell(page, std::to_string(k + 1));
      numberCell(page, fixed(subset.support));
      numberCell(page, std::to_string(subset.votes));
      numberCell(page, std::to_string(subset.members.size()));
      page.element("td", members, {{"class", "members"}});
      page.raw("</tr>");
    }
    closeTable(page, consensus.subsets.size() > 30);
  }

  const std::vector<IndividualStability> stability = individualStability(c.placements);
  std::size_t unstable = 0;
  // The comparison counts as 0 or 1. An individual without a share has no pair to judge it by and
  // is not counted as unstable.
  for (const auto& s : stability) unstable += s.share && *s.share < 1;
  page.element("h3", "Unstable individuals");
  page.element("p",
               countText(unstable, "individual changes", "individuals change") +
                   " companions between dovelitions; the share is that of the pairs of "
                   "dovelitions placing it that give it the same companions, lowest first.",
               {{"class", "lead"}});
  if (unstable > 0) {
    openTable(page, "Unstable individuals",
              {{"Individual", false},
               {"Share of pairs alike", true},
               {"Placed by", true},
               {"Pairs", true}},
              "unstable-table", unstable > 30);
    for (const auto& s : stability) {
      // The exact opposite of the test in the count above, so the number in the text and the rows
      // of the table agree.
      if (!s.share || *s.share >= 1) continue;
      page.raw("<tr>");
      cell(page, c.placements.individuals[s.individual].view());
      numberCell(page, fixed(*s.share));
      numberCell(page, std::to_string(s.placedBy));
      numberCell(page, std::to_string(s.pairs));
      page.raw("</tr>");
    }
    closeTable(page, unstable > 30);
  }
  page.raw("</section>");
}

// ---- Barcode gap ----

std::string distanceText(const std::optional<double>& value) {
  return value ? fixed(*value, 4) : std::string("-");
}

std::string shareText(const BarcodeGapTable& table) {
  return table.shareWithGap ? fixed(*table.shareWithGap) : std::string("-");
}

// The gap of every dovelition in one table, then the subsets of one of them (the reference, which
// the reader has chosen to hold the others against, else the first) in the table of `dovel gap`
// and its plot.
void gapSection(Page& page, const Context& c) {
  // The pointer is used without a test, so this section may be built only when an alignment was
  // given, as reportHtml sees to.
  const Alignment& alignment = *c.alignment;
  page.raw("<section id=\"gap\">");
  page.element("h2", "Barcode gap");
  if (c.placements.dovelitions.empty()) {
    page.element("p", "The study holds no dovelition.", {{"class", "lead"}});
    page.raw("</section>");
    return;
  }
  std::vector<BarcodeGapTable> tables;
  tables.reserve(c.placements.dovelitions.size());
  for (std::size_t d = 0; d < c.placements.dovelitions.size(); ++d) {
    // One table per dovelition, in order, so the position of a dovelition is also that of its
    // table.
    tables.push_back(barcodeGap(c.placements, d, alignment, c.options.gap, c.study.name));
  }
  // The short-cut to 0 is valid because the case without dovelitions has already returned.
  const std::size_t chosen =
      c.options.reference ? findDovelition(c.placements, *c.options.reference) : 0;
  const BarcodeGapTable& table = tables[chosen];
  // Model, number of sequences and treatment of gaps are taken from the chosen table; the tables
  // were all made with the same alignment and gap options.
  page.element(
      "p",
      "From the " + std::string(distanceModelName(table.model)) + " distances between the " +
          countText(table.sequences, "sequence", "sequences") + " of " + alignment.name +
          " that name individuals of the study (" +
          (table.completeDeletion ? "sites with a gap or an ambiguity in any sequence left out"
                                  : "sites with a gap or an ambiguity left out pair by pair") +
          "). A subset has a gap when the nearest individual outside it is farther from it than "
          "its two farthest members are from each other; individuals without a sequence take no "
          "part.",
      {{"class", "lead"}});
  // Matches that are not literal are listed, so a reader can see which sequence was taken for
  // which individual.
  if (!table.looseMatches.empty()) {
    std::string taken;
    for (const LooseMatch& match : table.looseMatches) {
      if (!taken.empty()) taken += "; ";
      taken += match.id + " taken for " + match.matched;
    }
    page.element("p", "Ids matched across letter case or separators: " + taken + ".",
                 {{"class", "note"}});
  }

  page.element("h3", "Subsets with a gap, per dovelition");
  openTable(page, "Barcode gap per dovelition",
            {{"Dovelition", false},
             {"With a gap", true},
             {"Without", true},
             {"Not computable", true},
             {"Share with a gap", true}},
            "gap-summary");
  for (const BarcodeGapTable& each : tables) {
    page.raw("<tr>");
    cell(page, each.dovelition);
    numberCell(page, std::to_string(each.withGap));
    numberCell(page, std::to_string(each.withoutGap));
    numberCell(page, std::to_string(each.notComputable));
    numberCell(page, shareText(each));
    page.raw("</tr>");
  }
  closeTable(page);

  page.element("h3", "The subsets of " + table.dovelition);
  page.element("p",
               std::string(c.options.reference ? "The reference" : "The first dovelition") + ": " +
                   std::to_string(table.withGap) + " of the " +
                   countText(table.withGap + table.withoutGap, "subset", "subsets") +
                   " whose gap can be computed have one (share " + shareText(table) + ")" +
                   (table.notComputable > 0
                        ? "; " + countText(table.notComputable, "subset has", "subsets have") +
                              " no gap to compute (fewer than two sequences, or no comparable site)"
                        : std::string()) +
                   ". Subsets without a gap come first, smallest gap first.",
               {{"class", "lead"}, {"id", "gap-share"}});
  // Kept in a variable because openTable and closeTable need the same answer.
  const bool scroll = table.rows.size() > 30;
  openTable(page, "Barcode gap of " + table.dovelition,
            {{"Subset", false},
             {"Sequences", true},
             {"Without sequence", true},
             {"Largest inside", true},
             {"Nearest outside", true},
             {"Gap", true},
             {"Nearest pair", false},
             {"Members", false}},
            "gap-table", scroll);
  for (const BarcodeGapRow& row : table.rows) {
    std::string members;
    for (std::size_t m = 0; m < row.members.size(); ++m) {
      if (m) members += ", ";
      members += row.members[m];
    }
    // Three states: a computed gap that holds, one that does not, and none computed, which gets no
    // class. The gap must be tested first, since hasGap alone does not tell the last two apart on
    // the page.
    page.raw(row.gap ? (row.hasGap() ? "<tr class=\"has-gap\">" : "<tr class=\"no-gap\">")
                     : "<tr>");
    cell(page, row.subset);
    numberCell(page, std::to_string(row.members.size()));
    numberCell(page, std::to_string(row.withoutSequence));
    numberCell(page, distanceText(row.largestInside));
    numberCell(page, distanceText(row.nearestOutside));
    numberCell(page, distanceText(row.gap));
    // The two names are shown only with a nearest outside distance, as there is no pair to name
    // otherwise. The bytes between them are an en dash in UTF-8.
    cell(page, row.nearestOutside ? row.nearestMember + " \xe2\x80\x93 " + row.nearestIndividual
                                  : std::string("-"));
    page.element("td", members, {{"class", "members"}});
    page.raw("</tr>");
  }
  closeTable(page, scroll);

  page.element("h3", "Distances inside subsets and between them");
  page.raw("<div class=\"plot wide\">");
  // Like the figure, the plot is finished SVG and goes in unescaped. It shows the chosen table
  // only.
  page.raw(barcodeGapSvg(table));
  page.raw("</div></section>");
}

void footer(Page& page, const Context& c) {
  // The id is the target of the last link in the navigation.
  page.raw("<footer class=\"page\" id=\"reproducibility\">");
  page.element("h2", "How this page was made");
  page.open("p")
      .text("Made by " + c.options.program + " " + std::string(kVersion) + ".")
      .close("p");
  // The command and the file table are each left out when there is nothing to show, so a caller
  // that sets only the program gets a short footer.
  if (!c.options.command.empty()) {
    page.open("p").text("Command: ").element("code", c.options.command).close("p");
  }
  if (!c.options.files.empty()) {
    page.raw(
        "<table aria-label=\"Input files\"><thead><tr><th>Input</th><th>File</th>"
        "<th class=\"num\">Bytes</th><th>SHA-256</th></tr></thead><tbody>");
    for (const ReportFile& file : c.options.files) {
      page.raw("<tr>");
      cell(page, file.role);
      cell(page, file.name);
      numberCell(page, std::to_string(file.size));
      // Built from open and close because element would escape the inner code tag.
      page.open("td").element("code", file.sha256).close("td");
      page.raw("</tr>");
    }
    page.raw("</tbody></table>");
  }
  page.raw("</footer>");
}

// The title that was asked for wins, then the project's name if it is a text and not empty, and
// last the study's own name.
std::string titleOf(const Context& c) {
  if (!c.options.title.empty()) return c.options.title;
  const Value* project = c.document.find(keys::projectName);
  if (project && project->isText() && !project->textView().empty())
    return std::string(project->textView());
  return c.study.name;
}

}  // namespace

std::string reportHtml(const ReadStudy& study, const PhyloTree* tree,
                       const ReportOptions& options) {
  // The form without an alignment; the page then has no barcode gap section and no link to one.
  return reportHtml(study, tree, nullptr, options);
}

std::string reportHtml(const ReadStudy& study, const PhyloTree* tree, const Alignment* alignment,
                       const ReportOptions& options) {
  const Map& document = study.dovel.dovelDict();
  // Computed once and shared by the sections, so an individual's number means the same in the
  // tables, the figure and the JSON.
  const Placements placements = placeIndividuals(document);
  if (tree) {
    const TipMatching matching = matchTips(*tree, placements.individuals, options.match);
    // One matching tip is enough to go on; with none, the tree and the study have nothing in
    // common to draw, and the page is refused.
    if (matching.matched == 0) {
      throw FormatError(options.treeFile + ": none of the tree's tips names an individual of " +
                        study.name);
    }
  }
  // The same refusal as `dovel gap` when no sequence names an individual, whatever the study
  // holds.
  if (alignment) matchAlignment(*alignment, placements.individuals, options.gap.match, study.name);
  // A copy, because the title is filled in below and the caller's options are const.
  ReportOptions named = options;
  const Context c{study, document, placements, tree, named, alignment};
  // The context refers to named, so the title set here is also the one the figure reads. titleOf
  // runs first and still sees the title as the caller gave it.
  named.title = titleOf(c);
  // Called only so that a reference that cannot be found stops the work here and not in the middle
  // of the sections.
  if (options.reference) findDovelition(placements, *options.reference);

  Page body;
  body.raw("<header class=\"page\">");
  body.element("h1", named.title);
  body.element("p", study.name + " \xc2\xb7 " +
                        countText(placements.individuals.size(), "individual", "individuals") +
                        ", " +
                        countText(placements.dovelitions.size(), "dovelition", "dovelitions"));
  body.raw(
      "</header><nav class=\"sections\" aria-label=\"Sections\">"
      "<a href=\"#study\">Study</a><a href=\"#summary\">Summary</a>"
      "<a href=\"#figure\">Partitions</a><a href=\"#agreement\">Agreement</a>"
      "<a href=\"#consensus\">Consensus</a>");
  // The same condition guards the section below, so the link never points at nothing.
  if (alignment) body.raw("<a href=\"#gap\">Barcode gap</a>");
  body.raw("<a href=\"#reproducibility\">Made from</a></nav><main>");
  studySection(body, c);
  summarySection(body, c);
  // Filled by figureSection and held until the body is complete, as it is written behind it.
  std::string dataJson;
  figureSection(body, c, dataJson);
  agreementSection(body, c);
  consensusSection(body, c);
  if (alignment) gapSection(body, c);
  body.raw("</main>");
  footer(body, c);

  // The views are used twice, for the digest and for the element. A browser compares the digest
  // with the exact bytes between the tags, so even a line feed added around them would keep the
  // style or the script from being applied.
  const std::string_view style = reportStyle();
  const std::string_view script = reportScript();
  Page page;
  page.raw("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n");
  // Nothing from outside the page: only its own style and script, known by their digests.
  page.raw(
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
      "'sha256-" +
      sha256Base64(style) + "'; script-src 'sha256-" + sha256Base64(script) +
      "'; img-src 'none'; base-uri 'none'; form-action 'none'\">\n");
  page.raw("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
  page.raw("<meta name=\"generator\" content=\"");
  page.text(named.program + " " + std::string(kVersion));
  page.raw("\">\n");
  page.element("title", named.title);
  page.raw("\n<style>").raw(style).raw("</style>\n</head>\n<body>\n");
  // The body is already escaped markup, so it goes in raw.
  page.raw(body.out);
  // The data block is not executed, so it needs no digest in the policy. It stands before the
  // script so that the element exists when the script runs.
  page.raw("\n<script type=\"application/json\" id=\"report-data\">")
      .raw(dataJson)
      .raw("</script>\n");
  page.raw("<script>").raw(script).raw("</script>\n</body>\n</html>\n");
  // A member of a local object is not moved on return by itself; the explicit move spares a copy
  // of the whole page.
  return std::move(page.out);
}

// Size and digest come from one fingerprint of the file at this path; the role is the word shown
// in the first column of the footer's table.
ReportFile reportFile(std::string role, const std::filesystem::path& path) {
  const FileFingerprint print = fingerprintFile(path);
  return {std::move(role), path.string(), print.size, print.sha256};
}

void writeReportPage(const std::string& page, const std::filesystem::path& out) {
  AtomicFileWriter writer(out);
  writer.write(page);
  // The commit comes last, so an exception while writing leaves before it is reached.
  writer.commit();
}

void writeReport(const ReportRequest& request, const std::filesystem::path& out) {
  ReportOptions options;
  options.title = request.title;
  options.reference = request.reference;
  options.match = request.match;
  options.gap = request.gap;
  options.program = request.program;
  options.command = request.command;
  // The study is listed first, then tree and alignment if they were given; the footer keeps this
  // order.
  options.files.push_back(reportFile("study", request.study));
  // The optionals own what they hold until the end of the function, which lets reportHtml take
  // plain pointers to it.
  std::optional<PhyloTree> tree;
  if (request.tree) {
    tree = readFirstTree(*request.tree);
    // The path is kept for the fact list and for the message when no tip matches.
    options.treeFile = request.tree->string();
    options.files.push_back(reportFile("tree", *request.tree));
  }
  std::optional<Alignment> alignment;
  if (request.alignment) {
    alignment = readAlignmentFile(request.alignment->string());
    options.files.push_back(reportFile("alignment", *request.alignment));
  }
  ReadOptions readOptions;
  // The positions are asked for because the table of findings has a column for the line.
  readOptions.positions = true;
  const ReadStudy study = read(Source::file(request.study.string()), readOptions);
  // The page is built as a whole before the output is opened, so a study that is refused leaves
  // the output path untouched.
  writeReportPage(
      reportHtml(study, tree ? &*tree : nullptr, alignment ? &*alignment : nullptr, options), out);
}

}  // namespace dovel
