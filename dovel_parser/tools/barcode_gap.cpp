/*
 * Measures, for the subsets of one dovelition, how far apart their members are and how near the
 * closest outsider is, and writes the result as text, TSV, JSON or SVG. barcodeGap matches
 * sequences to individuals, goes over the pairwise distances twice (first for the histogram's
 * range, then for the figures) and sorts the rows. The four writers read the finished
 * BarcodeGapTable and compute no distances. They rely on what barcodeGap has filled in: the
 * drawing divides by the bin width and the number of bins, so both must be above zero.
 */
#include "dovel_parser/tools/barcode_gap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "dovel_parser/base/number_text.h"
#include "dovel_parser/base/value.h"
#include "dovel_parser/forms/json.h"
#include "dovel_parser/forms/xml_emitter.h"

namespace dovel {

namespace {

constexpr std::size_t kBins = 40;

std::string numberOrNone(const std::optional<double>& value, const char* none) {
  return value ? formatReal(*value) : std::string(none);
}

void appendJsonText(std::string& out, std::string_view text) {
  appendJson(out, Value(Text(text)));
}

void appendJsonNumber(std::string& out, const std::optional<double>& value) {
  if (value) {
    appendReal(out, *value);
  } else {
    out += "null";
  }
}

// The first sort key of the rows: 0 for a computed gap that is zero or negative, 1 for a positive
// one, 2 where none could be computed. The missing gap is tested first because hasGap is false for
// it too.
int orderClass(const BarcodeGapRow& row) {
  if (!row.gap) return 2;
  return row.hasGap() ? 1 : 0;
}

}  // namespace

BarcodeGapTable barcodeGap(const Placements& placements, std::size_t dovelition,
                           const Alignment& alignment, const BarcodeGapSettings& settings,
                           const std::string& studyName) {
  const DovelitionColumn& column = placements.dovelitions.at(dovelition);
  const AlignmentMatching matching =
      matchAlignment(alignment, placements.individuals, settings.match, studyName);
  const DistanceCalculator calculator(alignment, settings.distance);

  BarcodeGapTable table;
  table.dovelition = column.heading;
  table.model = settings.distance.model;
  table.completeDeletion = settings.distance.completeDeletion;
  table.looseMatches = matching.looseMatches;

  // The sequences of the study's individuals, in study order, with each one's subset.
  Haplotypes chosen;
  // Both lists run parallel to chosen.representatives, so position k of a distance row is
  // individual individualOf[k] in subset subsetOf[k]. The three must grow together.
  std::vector<std::uint32_t> individualOf;
  std::vector<std::uint32_t> subsetOf;
  std::vector<BarcodeGapRow> rows(column.subsetLabels.size());
  for (std::size_t s = 0; s < rows.size(); ++s) rows[s].subset = column.subsetLabels[s].str();
  for (std::uint32_t i = 0; i < placements.individuals.size(); ++i) {
    const std::uint32_t subset = column.subsetOf[i];
    const std::uint32_t sequence = matching.sequenceOfIndividual[i];
    if (sequence == AlignmentMatching::kNone) {
      // Such an individual is counted for its subset but gets no position, so it meets no
      // distance. An unplaced individual with a sequence does get one, since it can still be the
      // nearest outsider of a subset.
      if (subset != kUnplaced) ++rows[subset].withoutSequence;
      continue;
    }
    chosen.representatives.push_back(sequence);
    individualOf.push_back(i);
    subsetOf.push_back(subset);
    if (subset != kUnplaced) rows[subset].members.push_back(placements.individuals[i].str());
  }
  table.sequences = chosen.size();
  chosen.haplotypeOf.resize(chosen.representatives.size());
  // The identity mapping 0, 1, 2, ... makes each sequence a haplotype of its own, so individuals
  // with identical sequences stay separate entries.
  std::iota(chosen.haplotypeOf.begin(), chosen.haplotypeOf.end(), 0u);

  // Two passes over the pairs, row by row without the matrix: the largest distance (the
  // histogram's range), then the figures. Pairs come in study order, so the first pair to reach
  // a subset's nearest distance is the one named.
  double largestDistance = 0;
  forEachDistanceRow(calculator, chosen, false,
                     [&](std::size_t, const double* values, std::size_t count) {
                       for (std::size_t b = 0; b < count; ++b) {
                         if (values[b] > largestDistance) largestDistance = values[b];
                       }
                     });
  // The closest pair found so far for one subset. member and outsider are positions in chosen, not
  // in the study, and mean nothing until set is true.
  struct Nearest {
    double distance = 0;
    std::uint32_t member = 0, outsider = 0;
    bool set = false;
  };
  std::vector<std::optional<double>> largest(rows.size());
  std::vector<Nearest> nearest(rows.size());
  table.bins = kBins;
  // A largest distance of 0.08 gives bins of 0.002. When no distance is above zero the bins are
  // 0.025 wide and cover 0 to 1, since a width of zero would make binOf divide by zero.
  table.binWidth = largestDistance > 0 ? largestDistance / kBins : 1.0 / kBins;
  table.insideCounts.assign(kBins, 0);
  table.betweenCounts.assign(kBins, 0);
  const auto binOf = [&](double d) {
    // The largest distance can divide to 40, one past the last bin, so it is held at 39.
    return std::min(kBins - 1, static_cast<std::size_t>(d / table.binWidth));
  };
  // Keeps the smaller distance for the subset and, on a tie, the pair that comes first by (member,
  // outsider). Comparing positions makes the result independent of the order of the calls, which
  // matters because the member can be either end of a pair. With ties at (3, 1) and (2, 7), (2, 7)
  // is kept.
  const auto offer = [&](std::uint32_t subset, std::uint32_t member, std::uint32_t outsider,
                         double d) {
    Nearest& n = nearest[subset];
    const auto key = [&](std::uint32_t a, std::uint32_t b) { return std::pair(a, b); };
    if (!n.set || d < n.distance ||
        (d == n.distance && key(member, outsider) < key(n.member, n.outsider))) {
      n = {d, member, outsider, true};
    }
  };
  forEachDistanceRow(calculator, chosen, false,
                     [&](std::size_t row, const double* values, std::size_t count) {
                       const auto a = static_cast<std::uint32_t>(row);
                       for (std::uint32_t b = 0; b < count; ++b) {
                         const double d = values[b];
                         // Must come before the figures: a NaN has no bin, and converting it to an
                         // integer in binOf would be undefined.
                         if (std::isnan(d)) continue;
                         const std::uint32_t sa = subsetOf[a], sb = subsetOf[b];
                         // Two unplaced individuals carry the same marker without sharing a
                         // subset, hence the second test. Such a pair falls through the conditions
                         // below and counts nowhere.
                         if (sa == sb && sa != kUnplaced) {
                           largest[sa] = std::max(largest[sa].value_or(d), d);
                           ++table.insideCounts[binOf(d)];
                           continue;
                         }
                         // A pair with one unplaced end is in neither histogram, yet its distance
                         // can still be the nearest outside one for the subset of the placed end.
                         if (sa != kUnplaced && sb != kUnplaced) ++table.betweenCounts[binOf(d)];
                         if (sa != kUnplaced) offer(sa, a, b, d);
                         if (sb != kUnplaced) offer(sb, b, a, d);
                       }
                     });
  for (std::size_t s = 0; s < rows.size(); ++s) {
    BarcodeGapRow& row = rows[s];
    row.largestInside = largest[s];
    if (nearest[s].set) {
      row.nearestOutside = nearest[s].distance;
      row.nearestMember = placements.individuals[individualOf[nearest[s].member]].str();
      row.nearestIndividual = placements.individuals[individualOf[nearest[s].outsider]].str();
    }
    // A subset with a single sequence has no inside distance, so its gap stays empty. Otherwise
    // 0.05 outside and 0.02 inside give 0.03, while 0.02 and 0.02 give 0, which does not count as
    // a gap.
    if (row.largestInside && row.nearestOutside) {
      row.gap = *row.nearestOutside - *row.largestInside;
    }
    if (!row.gap) {
      ++table.notComputable;
    } else if (row.hasGap()) {
      ++table.withGap;
    } else {
      ++table.withoutGap;
    }
  }
  // The rows may move only now, since largest and nearest are indexed by the unsorted position.
  // The test cx < 2 keeps the comparison from reading a gap that is not there, and the stable sort
  // leaves ties in document order.
  std::stable_sort(rows.begin(), rows.end(), [](const BarcodeGapRow& x, const BarcodeGapRow& y) {
    const int cx = orderClass(x), cy = orderClass(y);
    if (cx != cy) return cx < cy;
    return cx < 2 && *x.gap < *y.gap;
  });
  table.rows = std::move(rows);
  const std::size_t computable = table.withGap + table.withoutGap;
  // Three subsets with a gap and one without give 0.75, however many could not be computed. With
  // none computable the share stays empty, which avoids dividing by zero.
  if (computable > 0) {
    table.shareWithGap = static_cast<double>(table.withGap) / static_cast<double>(computable);
  }
  return table;
}

std::string barcodeGapText(const BarcodeGapTable& table) {
  std::string out = "dovelition: " + table.dovelition + " (" + distanceModelName(table.model) +
                    " distances, " + (table.completeDeletion ? "complete" : "pairwise") +
                    " deletion, " + std::to_string(table.sequences) + " sequences)\n";
  out += "subsets: " + std::to_string(table.rows.size()) +
         ", with a gap: " + std::to_string(table.withGap) +
         ", without: " + std::to_string(table.withoutGap) +
         ", not computable: " + std::to_string(table.notComputable) + "\n";
  out += "share with a gap: " +
         (table.shareWithGap ? formatReal(*table.shareWithGap) : std::string("none")) + "\n";
  std::vector<std::vector<std::string>> cells = {
      {"subset", "members", "largest inside", "nearest outside", "nearest pair", "gap"}};
  for (const BarcodeGapRow& row : table.rows) {
    cells.push_back(
        {row.subset, std::to_string(row.members.size()), numberOrNone(row.largestInside, "none"),
         numberOrNone(row.nearestOutside, "none"),
         row.nearestMember.empty() ? "none" : row.nearestMember + " - " + row.nearestIndividual,
         numberOrNone(row.gap, "none")});
  }
  // Cells are padded to the longest one of their column, the header included, plus two spaces: in
  // a column 14 wide, "none" is followed by 12 spaces. The last column gets no padding.
  std::vector<std::size_t> widths(cells.front().size(), 0);
  for (const auto& line : cells) {
    for (std::size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], line[c].size());
  }
  for (const auto& line : cells) {
    std::string text;
    for (std::size_t c = 0; c < line.size(); ++c) {
      text += line[c];
      if (c + 1 < line.size()) text += std::string(widths[c] - line[c].size() + 2, ' ');
    }
    out += text + '\n';
  }
  return out;
}

std::string barcodeGapTsv(const BarcodeGapTable& table) {
  std::string out =
      "subset\tmembers\tlargest_inside\tnearest_outside\tnearest_member\tnearest_individual\tgap\n";
  for (const BarcodeGapRow& row : table.rows) {
    std::string members;
    for (const std::string& member : row.members) members += (members.empty() ? "" : ",") + member;
    out += row.subset + '\t' + members + '\t' + numberOrNone(row.largestInside, "NaN") + '\t' +
           numberOrNone(row.nearestOutside, "NaN") + '\t' + row.nearestMember + '\t' +
           row.nearestIndividual + '\t' + numberOrNone(row.gap, "NaN") + '\n';
  }
  return out;
}

std::string barcodeGapJson(const BarcodeGapTable& table) {
  std::string out = "{\"dovelition\":";
  appendJsonText(out, table.dovelition);
  out += ",\"model\":";
  appendJsonText(out, distanceModelName(table.model));
  out += ",\"deletion\":";
  appendJsonText(out, table.completeDeletion ? "complete" : "pairwise");
  out += ",\"sequences\":" + std::to_string(table.sequences);
  out += ",\"subsets\":" + std::to_string(table.rows.size());
  out += ",\"with_gap\":" + std::to_string(table.withGap);
  out += ",\"without_gap\":" + std::to_string(table.withoutGap);
  out += ",\"not_computable\":" + std::to_string(table.notComputable);
  out += ",\"share_with_gap\":";
  appendJsonNumber(out, table.shareWithGap);
  out += ",\"rows\":[";
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const BarcodeGapRow& row = table.rows[r];
    out += r > 0 ? ",{\"subset\":" : "{\"subset\":";
    appendJsonText(out, row.subset);
    out += ",\"members\":[";
    for (std::size_t m = 0; m < row.members.size(); ++m) {
      if (m > 0) out += ',';
      appendJsonText(out, row.members[m]);
    }
    out += "],\"largest_inside\":";
    appendJsonNumber(out, row.largestInside);
    out += ",\"nearest_outside\":";
    appendJsonNumber(out, row.nearestOutside);
    out += ",\"nearest_member\":";
    // barcodeGap fills both names together, so one test decides for the two keys.
    if (row.nearestMember.empty()) {
      out += "null,\"nearest_individual\":null";
    } else {
      appendJsonText(out, row.nearestMember);
      out += ",\"nearest_individual\":";
      appendJsonText(out, row.nearestIndividual);
    }
    out += ",\"gap\":";
    appendJsonNumber(out, row.gap);
    out += ",\"has_gap\":";
    out += row.hasGap() ? "true" : "false";
    out += '}';
  }
  out += "]}";
  return out;
}

namespace {

// Rounds a coordinate to hundredths. A tiny negative such as -0.001 rounds to negative zero, which
// the comparison turns into plain 0.
std::string px(double value) {
  const double rounded = std::round(value * 100) / 100;
  return formatReal(rounded == 0 ? 0.0 : rounded);
}

// Ticks at a round step covering [0, top].
double tickStep(double top) {
  // Aims at about five steps. For a top of 0.08 raw is 0.016 and magnitude 0.01; the factor 2 is
  // the first to reach raw, so the step is 0.02 and ticks fall at 0, 0.02, 0.04, 0.06 and 0.08.
  // top must be above zero, since log10 of zero is not finite.
  const double raw = top / 5;
  const double magnitude = std::pow(10, std::floor(std::log10(raw)));
  for (const double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    if (factor * magnitude >= raw) return factor * magnitude;
  }
  return 10 * magnitude;
}

std::string tickText(double value) {
  char digits[32];
  // Four significant digits hide the drift that adding up steps leaves in a tick's value.
  std::snprintf(digits, sizeof digits, "%.4g", value);
  return digits;
}

// Only content is escaped. extra goes into the tag as it is, so it must be well-formed attributes
// starting with a space.
void text(std::string& out, double x, double y, std::string_view content, const char* anchor,
          const char* extra = "") {
  out +=
      "<text x=\"" + px(x) + "\" y=\"" + px(y) + "\" text-anchor=\"" + anchor + "\"" + extra + ">";
  appendEscapedText(out, content);
  out += "</text>\n";
}

constexpr const char* kInsideColour = "#1b9e77";
constexpr const char* kBetweenColour = "#d95f02";

}  // namespace

std::string barcodeGapSvg(const BarcodeGapTable& table) {
  const double width = 960, height = 440;
  const double top = 60, plotHeight = 300, left1 = 70, plotWidth = 360, left2 = 560;
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + px(width) +
                    "\" height=\"" + px(height) + "\" viewBox=\"0 0 " + px(width) + ' ' +
                    px(height) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  text(out, width / 2, 24,
       "Barcode gap of " + table.dovelition + " (" + distanceModelName(table.model) + " distances)",
       "middle", " font-size=\"15\"");

  // The histogram: counts of distances per bin, inside subsets and between them, overlaid.
  const double span = table.binWidth * static_cast<double>(table.bins);
  // Starting at 1 keeps the bar heights from dividing by zero when no pair was counted.
  std::size_t most = 1;
  for (std::size_t b = 0; b < table.bins; ++b) {
    most = std::max({most, table.insideCounts[b], table.betweenCounts[b]});
  }
  const double base = top + plotHeight;
  const auto xOf = [&](double d) { return left1 + d / span * plotWidth; };
  for (std::size_t b = 0; b < table.bins; ++b) {
    const double x = xOf(table.binWidth * static_cast<double>(b));
    const double w = plotWidth / static_cast<double>(table.bins);
    // Bars of one bin share a place: those between subsets are drawn first and those inside on
    // top, partly transparent so that both show.
    for (const auto& [counts, colour] : {std::pair(&table.betweenCounts, kBetweenColour),
                                         std::pair(&table.insideCounts, kInsideColour)}) {
      const double h = static_cast<double>((*counts)[b]) / static_cast<double>(most) * plotHeight;
      if (h <= 0) continue;
      out += "<rect x=\"" + px(x) + "\" y=\"" + px(base - h) + "\" width=\"" + px(w) +
             "\" height=\"" + px(h) + "\" fill=\"" + colour + "\" fill-opacity=\"0.6\"/>\n";
    }
  }
  out += "<path d=\"M" + px(left1) + ' ' + px(top) + "V" + px(base) + "H" + px(left1 + plotWidth) +
         "\" fill=\"none\" stroke=\"black\"/>\n";
  const double step = tickStep(span);
  // t is a running sum, so rounding can carry the last tick slightly past span; the small
  // tolerance keeps it.
  for (double t = 0; t <= span * (1 + 1e-9); t += step) {
    out += "<path d=\"M" + px(xOf(t)) + ' ' + px(base) + "v5\" stroke=\"black\"/>\n";
    text(out, xOf(t), base + 18, tickText(t), "middle");
  }
  text(out, left1 + plotWidth / 2, base + 40, "pairwise distance", "middle");
  text(out, left1 - 10, top - 8, "pairs (largest bin " + std::to_string(most) + ")", "start");
  const double legendY = top + 10;
  out += "<rect x=\"" + px(left1 + plotWidth - 150) + "\" y=\"" + px(legendY) +
         "\" width=\"12\" height=\"12\" fill=\"" + kInsideColour + "\"/>\n";
  text(out, left1 + plotWidth - 132, legendY + 10, "inside subsets", "start");
  out += "<rect x=\"" + px(left1 + plotWidth - 150) + "\" y=\"" + px(legendY + 20) +
         "\" width=\"12\" height=\"12\" fill=\"" + kBetweenColour + "\"/>\n";
  text(out, left1 + plotWidth - 132, legendY + 30, "between subsets", "start");

  // The gap per subset: largest inside (x) against nearest outside (y), on the same scale, with
  // the diagonal; a point above it has a gap.
  const auto x2 = [&](double d) { return left2 + d / span * plotHeight; };
  // SVG's y grows downwards, so distances are subtracted from the baseline. Both axes use
  // plotHeight, which makes the plot square and puts equal distances on the diagonal.
  const auto y2 = [&](double d) { return base - d / span * plotHeight; };
  out += "<path d=\"M" + px(left2) + ' ' + px(top) + "V" + px(base) + "H" + px(left2 + plotHeight) +
         "\" fill=\"none\" stroke=\"black\"/>\n";
  out += "<path d=\"M" + px(x2(0)) + ' ' + px(y2(0)) + "L" + px(x2(span)) + ' ' + px(y2(span)) +
         "\" stroke=\"#888888\" stroke-dasharray=\"4 3\"/>\n";
  for (double t = 0; t <= span * (1 + 1e-9); t += step) {
    out += "<path d=\"M" + px(x2(t)) + ' ' + px(base) + "v5\" stroke=\"black\"/>\n";
    text(out, x2(t), base + 18, tickText(t), "middle");
    out += "<path d=\"M" + px(left2) + ' ' + px(y2(t)) + "h-5\" stroke=\"black\"/>\n";
    text(out, left2 - 8, y2(t) + 4, tickText(t), "end");
  }
  for (const BarcodeGapRow& row : table.rows) {
    // barcodeGap sets a gap only when both distances are there, so they can be read below without
    // a test.
    if (!row.gap) continue;
    out += "<circle cx=\"" + px(x2(*row.largestInside)) + "\" cy=\"" + px(y2(*row.nearestOutside)) +
           "\" r=\"4\" fill=\"" + (row.hasGap() ? kInsideColour : kBetweenColour) +
           "\" fill-opacity=\"0.8\"><title>";
    appendEscapedText(out, "subset " + row.subset);
    out += "</title></circle>\n";
  }
  text(out, left2 + plotHeight / 2, base + 40, "largest distance inside the subset", "middle");
  // Turned by -90 degrees about its own anchor point, so it stays in place and reads upwards
  // beside the axis. The temporary string behind c_str() lives until the call returns.
  text(out, left2 - 50, top + plotHeight / 2, "nearest distance outside", "middle",
       (" transform=\"rotate(-90 " + px(left2 - 50) + ' ' + px(top + plotHeight / 2) + ")\"")
           .c_str());
  std::string share = "subsets with a gap: " + std::to_string(table.withGap) + " of " +
                      std::to_string(table.withGap + table.withoutGap);
  text(out, left2 + plotHeight / 2, top - 8, share, "middle");
  out += "<circle cx=\"" + px(left2 + plotHeight + 20) + "\" cy=\"" + px(top + 16) +
         "\" r=\"4\" fill=\"" + kInsideColour + "\"/>\n";
  text(out, left2 + plotHeight + 30, top + 20, "a gap", "start");
  out += "<circle cx=\"" + px(left2 + plotHeight + 20) + "\" cy=\"" + px(top + 36) +
         "\" r=\"4\" fill=\"" + kBetweenColour + "\"/>\n";
  text(out, left2 + plotHeight + 30, top + 40, "no gap", "start");
  out += "</svg>\n";
  return out;
}

}  // namespace dovel
