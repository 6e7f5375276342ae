// The barcode gap on a fixture whose gaps were worked out by hand (tests/data/sequences): a subset
// whose nearest outsider is as near as its farthest insider (no gap), one with a gap, singletons,
// an individual without a sequence and a sequence of no individual.
#include "dovel_parser/tools/barcode_gap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/forms/read_study.h"
#include "dovel_parser/tools/compare.h"

namespace dovel {
namespace {

const std::filesystem::path kData = std::filesystem::path(DOVEL_TEST_DATA) / "sequences";

// Each test that makes one reads the study and the alignment afresh. Members are initialised in
// the order they are declared, so study must stay above placements, which is built from it.
struct Fixture {
  ReadStudy study = read(Source::file((kData / "gap.dovel").string()));
  Placements placements = placeIndividuals(study.dovel.dovelDict());
  Alignment alignment = readAlignmentFile((kData / "gap.fasta").string());
  // One fixture serves both dovelitions: "morphology", with its singletons, and "lumped", where
  // the same six sequences form two subsets. The empty options leave the defaults, which the
  // expected texts below name as raw distances with pairwise deletion.
  BarcodeGapTable table(const char* dovelition) const {
    return barcodeGap(placements, findDovelition(placements, dovelition), alignment, {},
                      "gap.dovel");
  }
};

TEST(BarcodeGap, GapsWorkedOutByHand) {
  const Fixture fixture;
  const BarcodeGapTable table = fixture.table("morphology");
  // a1-a2 0.1 inside 1, but a2-c1 0.1 to subset 3: no gap. b1-b2 0.1 inside 2, nearest outside
  // b1-a1 and b2-a2 at 0.5 (the first pair in study order named): a gap of 0.4. c1 and s1 alone.
  ASSERT_EQ(fixture.table("morphology").rows.size(), 4u);
  EXPECT_EQ(table.sequences, 6u);
  const BarcodeGapRow& none = table.rows[0];
  EXPECT_EQ(none.subset, "1");
  // An individual without a sequence is counted in withoutSequence but not listed among the
  // members.
  EXPECT_EQ(none.members, (std::vector<std::string>{"a1", "a2"}));
  EXPECT_EQ(none.withoutSequence, 1u);
  EXPECT_EQ(none.largestInside, 0.1);
  EXPECT_EQ(none.nearestOutside, 0.1);
  EXPECT_EQ(none.nearestMember, "a2");
  EXPECT_EQ(none.nearestIndividual, "c1");
  // The gap is nearestOutside minus largestInside, here 0.1 - 0.1. A gap of exactly zero does not
  // count as one.
  EXPECT_EQ(none.gap, 0.0);
  EXPECT_FALSE(none.hasGap());
  const BarcodeGapRow& gap = table.rows[1];
  EXPECT_EQ(gap.subset, "2");
  EXPECT_DOUBLE_EQ(*gap.gap, 0.4);
  EXPECT_EQ(gap.nearestMember, "b1");
  EXPECT_EQ(gap.nearestIndividual, "a1");
  EXPECT_TRUE(gap.hasGap());
  EXPECT_EQ(table.rows[2].subset, "3");
  // A subset of one has no pair inside, so largestInside and gap stay empty, while the distance to
  // the nearest outsider, c1 to a2, is still given.
  EXPECT_EQ(table.rows[2].largestInside, std::nullopt);
  EXPECT_EQ(table.rows[2].nearestOutside, 0.1);
  EXPECT_EQ(table.rows[2].gap, std::nullopt);
  EXPECT_EQ(table.rows[3].nearestOutside, 1.0);
  EXPECT_EQ(table.withGap, 1u);
  EXPECT_EQ(table.withoutGap, 1u);
  EXPECT_EQ(table.notComputable, 2u);
  // The share is taken over the computable subsets alone: 1 / (1 + 1). Counting the two singletons
  // as well would give 0.25.
  EXPECT_EQ(table.shareWithGap, 0.5);
  // Pairs inside subsets: a1-a2 and b1-b2; between: the 13 others of the six sequences.
  std::size_t inside = 0, between = 0;
  // Six sequences make 6 * 5 / 2 = 15 pairs, and 2 + 13 accounts for each once. Summing over the
  // bins leaves their edges open but catches a pair that falls outside the last bin or is counted
  // from both ends.
  for (std::size_t b = 0; b < table.bins; ++b) {
    inside += table.insideCounts[b];
    between += table.betweenCounts[b];
  }
  EXPECT_EQ(inside, 2u);
  EXPECT_EQ(between, 13u);
}

TEST(BarcodeGap, TextTsvAndJson) {
  const Fixture fixture;
  // Subset 2 takes in s1, at 1.0 from b1 and b2, so its gap is 0.5 - 1.0 = -0.5: negative gaps are
  // printed as they are and counted as without. Subset 1 has a1-c1 at 0.2, hence 0.5 - 0.2 = 0.3.
  const BarcodeGapTable table = fixture.table("lumped");
  EXPECT_EQ(barcodeGapText(table),
            "dovelition: lumped (raw distances, pairwise deletion, 6 sequences)\n"
            "subsets: 2, with a gap: 1, without: 1, not computable: 0\n"
            "share with a gap: 0.5\n"
            "subset  members  largest inside  nearest outside  nearest pair  gap\n"
            "2       3        1.0             0.5              b1 - a1       -0.5\n"
            "1       3        0.2             0.5              a1 - b1       0.3\n");
  EXPECT_EQ(barcodeGapTsv(table),
            "subset\tmembers\tlargest_inside\tnearest_outside\tnearest_member\tnearest_individual"
            "\tgap\n"
            "2\tb1,b2,s1\t1.0\t0.5\tb1\ta1\t-0.5\n"
            "1\ta1,a2,c1\t0.2\t0.5\ta1\tb1\t0.3\n");
  EXPECT_EQ(barcodeGapJson(table),
            "{\"dovelition\":\"lumped\",\"model\":\"raw\",\"deletion\":\"pairwise\","
            "\"sequences\":6,\"subsets\":2,\"with_gap\":1,\"without_gap\":1,\"not_computable\":0,"
            "\"share_with_gap\":0.5,\"rows\":[{\"subset\":\"2\",\"members\":[\"b1\",\"b2\","
            "\"s1\"],\"largest_inside\":1.0,\"nearest_outside\":0.5,\"nearest_member\":\"b1\","
            "\"nearest_individual\":\"a1\",\"gap\":-0.5,\"has_gap\":false},{\"subset\":\"1\","
            "\"members\":[\"a1\",\"a2\",\"c1\"],\"largest_inside\":0.2,\"nearest_outside\":0.5,"
            "\"nearest_member\":\"a1\",\"nearest_individual\":\"b1\",\"gap\":0.3,"
            "\"has_gap\":true}]}");
  // No subset of "lumped" is a singleton, so the null of an empty distance is checked on c1 of
  // "morphology".
  const BarcodeGapTable singletons = fixture.table("morphology");
  EXPECT_NE(barcodeGapJson(singletons)
                .find("{\"subset\":\"3\",\"members\":[\"c1\"],"
                      "\"largest_inside\":null,\"nearest_outside\":0.1,"),
            std::string::npos);
}

// Subset 2 must be drawn too, although its gap is negative.
TEST(BarcodeGap, PictureShowsEverySubsetWithAGap) {
  const Fixture fixture;
  const std::string svg = barcodeGapSvg(fixture.table("lumped"));
  // Searching backwards from position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  EXPECT_NE(svg.find("<title>subset 1</title>"), std::string::npos);
  EXPECT_NE(svg.find("<title>subset 2</title>"), std::string::npos);
  EXPECT_NE(svg.find("inside subsets"), std::string::npos);
  EXPECT_NE(svg.find("between subsets"), std::string::npos);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

}  // namespace
}  // namespace dovel
