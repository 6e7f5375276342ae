// Hostile files too large to keep in the repository, made by each test: lines and attributes of a
// hundred megabytes, and elements nested a million levels deep. Each is read, or refused with a
// short message, without exhausting the stack.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/dovel.h"
#include "dovel_parser/forms/file_entry.h"
#include "tests/library/error_message.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kHundredMegabytes = std::size_t{100} << 20;
constexpr int kMillion = 1'000'000;

// Writes the pieces one after the other, each `times` times.
class FileMaker {
 public:
  explicit FileMaker(const fs::path& path) : out_(path, std::ios::binary) {}
  FileMaker& add(std::string_view piece, std::size_t times = 1) {
    for (std::size_t i = 0; i < times; ++i) out_.write(piece.data(), std::streamsize(piece.size()));
    return *this;
  }
  // `size` bytes of the same character.
  FileMaker& fill(char c, std::size_t size) {
    const std::string block(1 << 20, c);
    for (std::size_t left = size; left > 0;) {
      const std::size_t now = std::min(left, block.size());
      out_.write(block.data(), std::streamsize(now));
      left -= now;
    }
    return *this;
  }

 private:
  std::ofstream out_;
};

// The intact statements of a small Matricial file, after the project name.
constexpr std::string_view kRestOfMatricial =
    ";\ndate = 2021-03-04;\nn_dovelitions = 1 : a;\nn_subsets = 1;\n"
    "individual_assignment =\nx : 1 ;\nend;";

TEST(HostileLargeFiles, AHundredMegabyteMatricialLineReadsAndIsWrittenBack) {
  TempFolder folder;
  const fs::path input = folder / "long_line.dovel";
  FileMaker(input)
      .add("begin dovel;\nproject_name = ")
      .fill('p', kHundredMegabytes)
      .add(kRestOfMatricial);

  const Dovel dataset = Dovel::fromPath(input);
  const std::string_view name = dataset.dovelDict().at("project_name").textView();
  EXPECT_EQ(name.size(), kHundredMegabytes);
  EXPECT_EQ(name.find_first_not_of('p'), std::string_view::npos);

  dataset.toMatricial(folder / "out.dovel");
  EXPECT_EQ(Dovel::fromPath(folder / "out.dovel").dovelDict().at("project_name").textView(), name);
  dataset.toXML(folder / "out.xml");
  EXPECT_EQ(Dovel::fromPath(folder / "out.xml").dovelDict().at("project_name").textView(), name);
}

TEST(HostileLargeFiles, AHundredMegabyteLineOfNeitherFormFailsWithAShortMessage) {
  TempFolder folder;
  const fs::path input = folder / "noise.dovel";
  FileMaker(input).fill('=', kHundredMegabytes);
  EXPECT_THROW_MSG(Dovel::fromPath(input), Error, input.string() + ": no project_name statement");
}

TEST(HostileLargeFiles, AHundredMegabyteAttributeReadsAndIsWrittenBack) {
  TempFolder folder;
  const fs::path input = folder / "long_attribute.xml";
  FileMaker(input)
      .add("<?xml version=\"1.0\"?>\n<root><individuals><individual id=\"A1\" voucher=\"")
      .fill('v', kHundredMegabytes)
      .add("\"/></individuals></root>");

  const Dovel dataset = Dovel::fromPath(input);
  const Map voucher = dataset.getIndividualData("A1");
  ASSERT_TRUE(voucher.contains("voucher"));
  EXPECT_EQ(voucher.at("voucher").textView().size(), kHundredMegabytes);

  dataset.toXML(folder / "out.xml");
  EXPECT_EQ(Dovel::fromPath(folder / "out.xml").getIndividualData("A1"), voucher);
}

TEST(HostileLargeFiles, AHundredMegabyteAttributeWithABadValueFailsWithAShortMessage) {
  TempFolder folder;
  const fs::path input = folder / "long_number.xml";
  FileMaker(input)
      .add("<?xml version=\"1.0\"?>\n<root><individuals><individual id=\"A1\" elevation=\"")
      .fill('9', kHundredMegabytes)
      .add("x\"/></individuals></root>");
  const std::string message = testing::thrownMessage<Error>([&] { Dovel::fromPath(input); });
  EXPECT_EQ(message.rfind(input.string() + ":2:", 0), 0u) << message.substr(0, 300);
  EXPECT_NE(message.find("attribute \"elevation\""), std::string::npos) << message.substr(0, 300);
  EXPECT_LT(message.size(), input.string().size() + 300);
}

TEST(HostileLargeFiles, AMillionLevelsOfUnknownElementsReadAsNothing) {
  TempFolder folder;
  const fs::path input = folder / "deep.xml";
  FileMaker(input)
      .add("<a>", kMillion)
      .add("<project_name>deep</project_name>")
      .add("</a>", kMillion);
  const Dovel dataset = Dovel::fromPath(input);
  EXPECT_EQ(dataset.dovelDict().at("project_name").textView(), "deep");
  EXPECT_TRUE(dataset.getIndividuals().empty());
}

TEST(HostileLargeFiles, AMillionNestedTypesAreOneTypeRecord) {
  // Leaf elements nest: every type inside a type is a further type of the same individual, and
  // the reader acts on each of the million start tags.
  TempFolder folder;
  const fs::path input = folder / "deep_types.xml";
  FileMaker(input)
      .add("<root><individuals><individual id=\"A1\">")
      .add("<type status=\"holotype\">", kMillion)
      .add("</type>", kMillion)
      .add("</individual></individuals></root>");
  const Dovel dataset = Dovel::fromPath(input);
  EXPECT_EQ(dataset.getIndividualTypes("A1"), std::vector<Text>{"holotype"});
}

TEST(HostileLargeFiles, AMillionUnclosedLevelsAreNotXml) {
  TempFolder folder;
  const fs::path input = folder / "unclosed.xml";
  FileMaker(input).add("<dovelitions>", kMillion);
  EXPECT_FALSE(is_path_xml(input));
  EXPECT_THROW_MSG(Dovel::fromPath(input), Error, input.string() + ": no project_name statement");
}

}  // namespace
}  // namespace dovel
