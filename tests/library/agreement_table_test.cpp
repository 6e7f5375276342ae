// The table of agreement indices that the command line, the window and both bindings loop over:
// every index has its row, every row reaches every rendering.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dovel_parser/document/placement.h"
#include "dovel_parser/tools/compare.h"
#include "tests/library/partition_studies.h"

namespace dovel {
namespace {

using partition_studies::SubsetLabels;

TEST(AgreementTable, OneRowPerIndexReachingEveryRendering) {
  const Comparison comparison = comparePartitions(
      placeIndividuals(partition_studies::workedExample(SubsetLabels::Numbered).dovelDict()));
  const std::string json = agreementJson(comparison);
  const std::string tsv = agreementTsv(comparison);
  std::set<std::string_view> names;
  for (const AgreementIndexInfo& info : agreementIndexTable()) {
    SCOPED_TRACE(std::string(info.key));
    EXPECT_TRUE(names.insert(info.shortName).second);
    EXPECT_TRUE(names.insert(info.key).second || info.key == info.shortName);
    EXPECT_EQ(agreementIndexNamed(info.shortName), info.index);
    EXPECT_EQ(agreementIndexNamed(info.key), info.index);
    EXPECT_FALSE(info.range.empty());
    EXPECT_FALSE(info.degenerate.empty());
    ASSERT_NE(info.member, nullptr);
    // The pair A, B has every index.
    EXPECT_TRUE((comparison.agreements[0][1].*info.member).has_value());
    EXPECT_NE(json.find("\"" + std::string(info.key) + "\": "), std::string::npos);
    EXPECT_NE(tsv.find(info.key), std::string::npos);
    EXPECT_NE(agreementText(comparison, {info.index}).find(info.title), std::string::npos);
  }
  // Every enumerator of AgreementIndex, from the first to the last, has a row.
  EXPECT_EQ(agreementIndexTable().size(),
            static_cast<std::size_t>(AgreementIndex::VariationOfInformation) + 1);
  EXPECT_EQ(allAgreementIndices().size(), agreementIndexTable().size());
  EXPECT_EQ(agreementIndexNames(), "ari, mr, rand, ctax, nmi, vi");
}

}  // namespace
}  // namespace dovel
