#include "dovel_parser/file_entry.h"

#include <gtest/gtest.h>

#include "dovel_parser/dovel.h"
#include "dovel_parser/errors.h"
#include "tests/library/files_and_texts.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

struct DetectionCase {
  const char* name;
  std::string content;
  bool xml;
};

TEST(Detection, TellsXmlFromEverythingElse) {
  const DetectionCase cases[] = {
      {"matricial", "begin dovel;\nproject_name = x;\nend;", false},
      {"empty", "", false},
      {"blank", "  \n", false},
      {"text before the root", "begin <root/>", false},
      {"second root", "<a/><b/>", false},
      {"mismatched tag", "<a><b></a></b>", false},
      {"cut off", "<root><individuals>\n", false},
      {"undefined entity", "<root>&nothing;</root>", false},
      {"invalid UTF-8", "<root>\xff\xfe\xfd</root>", false},
      {"undeclared prefix", "<p:root/>", false},
      {"any vocabulary", "<?xml version='1.0'?>\n<html><body>hi</body></html>", true},
      {"bare root", "<root/>", true},
      {"UTF-16 with byte-order mark", std::string("\xff\xfe<\0r\0/\0>\0", 10), true},
      {"entity declaration", "<!DOCTYPE r [<!ENTITY e 'x'>]><r>&e;</r>", true},
      {"external document type", "<!DOCTYPE r SYSTEM 'r.dtd'><r/>", true},
  };
  TempFolder folder;
  for (const DetectionCase& test : cases) {
    const fs::path path = folder / "file";
    put(path, test.content);
    EXPECT_EQ(is_path_xml(path), test.xml) << test.name;
  }
}

TEST(Detection, FilesThatCannotBeReadAreErrorsNotMatricial) {
  TempFolder folder;
  EXPECT_THROW(is_path_xml(folder / "missing.xml"), FileError);
  EXPECT_THROW(is_path_xml(folder.path()), FileError);
  EXPECT_THROW(Dovel::fromPath(folder / "missing.xml"), FileError);
}

TEST(Detection, FromPathPicksTheReader) {
  TempFolder folder;
  put(folder / "broken.xml", "<root><individuals>\n");
  put(folder / "empty", "");
  put(folder / "other.xml", "<html><p>not ours</p></html>");
  // Not well-formed XML goes to the Matricial reader, whose failure the caller sees.
  EXPECT_THROW(Dovel::fromPath(folder / "broken.xml"), FormatError);
  EXPECT_THROW(Dovel::fromPath(folder / "empty"), FormatError);
  const Dovel other = Dovel::fromPath(folder / "other.xml");
  EXPECT_EQ(other.dovelDict(), Dovel().dovelDict());
}

}  // namespace
}  // namespace dovel
