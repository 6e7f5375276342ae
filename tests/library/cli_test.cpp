// End-to-end tests of the `dovel` program: each runs the built binary as a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dovel_parser/base/date_text.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/dovel.h"
#include "dovel_parser/forms/json.h"
#include "dovel_parser/version.h"
#include "tests/library/error_message.h"
#include "tests/library/files_and_texts.h"
#include "tests/library/run_program.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

using Outcome = ProcessOutcome;

// Many tests here pass paths below this one to a program running in a temporary folder, so it must
// be absolute. It must not end in a slash either, since parent_path is used on it to reach the
// folder next to it.
const fs::path kExamples = DOVEL_EXAMPLES;

TEST(Cli, HelpAndVersion) {
  TempFolder folder;
  // Help is asked of the program itself and of single commands, in the long and the short
  // spelling. None of these calls gives the arguments its command needs, so help has to win over
  // the check for them.
  for (const std::vector<std::string>& call : {std::vector<std::string>{"--help"},
                                               {"json", "--help"},
                                               {"convert", "--help"},
                                               {"demo", "--help"},
                                               {"info", "-h"}}) {
    const Outcome outcome = runDovel(call, folder.path());
    EXPECT_EQ(outcome.status, 0) << call[0];
    // rfind from position 0 tests the beginning alone, so one check fits the help of every
    // command.
    EXPECT_EQ(outcome.out.rfind("usage: dovel", 0), 0u) << outcome.out;
    EXPECT_EQ(outcome.err, "");
  }
  const Outcome version = runDovel({"--version"}, folder.path());
  EXPECT_EQ(version.status, 0);
  // The expected number comes from the header the tests are built with, so the program has to be
  // built from the same sources.
  EXPECT_EQ(version.out, "dovel " + std::string(kVersion) + "\n");
  EXPECT_EQ(version.err, "");
}

TEST(Cli, UsageErrorsExitTwo) {
  TempFolder folder;
  // The empty list is a call with no command at all. The others lack or exceed their arguments,
  // name an unknown command or option, or ask convert for a form it does not write: the ending
  // .txt, or --to json. Files such as a.dovel do not exist, and the status is still 2, so the call
  // is judged before a file is opened.
  for (const std::vector<std::string>& call : {std::vector<std::string>{},
                                               {"frobnicate"},
                                               {"json"},
                                               {"json", "a", "b"},
                                               {"convert", "a"},
                                               {"convert", "a.dovel", "b.txt"},
                                               {"convert", "a.dovel", "b.xml", "--to", "json"},
                                               {"info", "--bogus", "x"},
                                               {"demo", "extra"}}) {
    const Outcome outcome = runDovel(call, folder.path());
    // The empty call has no first argument, and indexing an empty vector is undefined, hence the
    // test before it.
    EXPECT_EQ(outcome.status, 2) << (call.empty() ? "" : call[0]);
    EXPECT_EQ(outcome.err.rfind("dovel: ", 0), 0u) << outcome.err;
    EXPECT_EQ(occurrences(outcome.err, "\n"), 1u) << outcome.err;
  }
}

TEST(Cli, DataErrorsExitOneWithOneLineNamingTheFile) {
  TempFolder folder;
  // The file opens like a study but stops after its first statement, so it can be opened and then
  // fails in reading. The other name does not exist and fails in opening.
  put(folder / "broken.dovel", "begin dovel;\nproject_name = x;\n");
  for (const std::string& name : {std::string("missing.dovel"), std::string("broken.dovel")}) {
    const Outcome outcome = runDovel({"json", name}, folder.path());
    EXPECT_EQ(outcome.status, 1) << name;
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err.rfind("dovel: ", 0), 0u) << outcome.err;
    EXPECT_EQ(occurrences(outcome.err, "\n"), 1u) << outcome.err;
    // Exactly once: the name must be there, but not be added a second time as the error passes up
    // to the command.
    EXPECT_EQ(occurrences(outcome.err, name), 1u) << outcome.err;
  }
}

// A damaged XML file: both verdicts on the one line, the XML parser's first, the file named once.
TEST(Cli, ADamagedXmlFileSaysWhereTheXmlBrokeOnItsOneLine) {
  TempFolder folder;
  // The cut-off file is copied so that the program can be given a short name, which keeps the
  // expected lines free of a path that differs between machines.
  fs::copy_file(fs::path(DOVEL_TEST_DATA) / "xml" / "cut_off.xml", folder / "broken.xml");
  // Statements of the Matricial form inside, one of them bad.
  put(folder / "mismatched.xml",
      "<root>\nproject_name = frogs;\ndate = 2020-01-01;\nn_dovelitions = q:a;\n"
      "n_subsets = 1;\nindividual_assignment = x;\nend;\n</b>\n");
  const struct {
    std::vector<std::string> call;
    std::string line;
  } cases[] = {
      {{"json", "broken.xml"},
       "dovel: broken.xml: not well-formed XML at line 30, column 5: unclosed token; read as "
       "Matricial: no project_name statement\n"},
      {{"info", "broken.xml"},
       "dovel: broken.xml: not well-formed XML at line 30, column 5: unclosed token; read as "
       "Matricial: no project_name statement\n"},
      {{"convert", "broken.xml", "out.dovel"},
       "dovel: broken.xml: not well-formed XML at line 30, column 5: unclosed token; read as "
       "Matricial: no project_name statement\n"},
      {{"json", "mismatched.xml"},
       "dovel: mismatched.xml: not well-formed XML at line 8, column 3: mismatched tag; read as "
       "Matricial: line 4: dovelition count \"q\" in n_dovelitions is not an integer\n"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = runDovel(c.call, folder.path());
    EXPECT_EQ(outcome.status, 1) << c.call[0];
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, c.line);
  }
  // Of these calls only convert names an output; it fails in reading, so the output must not
  // exist.
  EXPECT_FALSE(fs::exists(folder / "out.dovel"));
}

// What a file holds reaches the terminal escaped: the error line stays one line and carries no
// control character, whether it comes from an id, a date or the file's own name.
TEST(Cli, FileContentReachesTheTerminalEscaped) {
  TempFolder folder;
  const fs::path hostile = fs::path(DOVEL_TEST_DATA) / "hostile";
  // Each file is copied or written under a plain short name, so that the control characters in the
  // expected lines come from the content alone, or in the last case from the name.
  fs::copy_file(hostile / "matricial_escape_sequence_id.dovel", folder / "id.dovel");
  fs::copy_file(hostile / "xml_date_over_lines.xml", folder / "date.xml");
  // \033 is the escape character, which starts a terminal command such as clearing the screen.
  // U+009B is a control character outside ASCII that some terminals take as the same kind of
  // start, so escaping the ASCII controls would not be enough.
  put(folder / "named.dovel",
      "begin dovel;\nproject_name = Frogs\033[2J;\ndate = 2021-05-01;\nn_dovelitions = 1 : "
      "morph\u009b;\nn_individuals = 1;\nn_subsets = 1;\nindividual_assignment =\na : 1 ;\nend;");
  // A doubled backslash in these strings is one that is really printed. Line feeds are escaped,
  // since they would break the one line, but the tabs in the date stay as they are. That error
  // names out.xml and not date.xml because the date is refused when the output is written. The
  // date forms are taken from the library, so the wording cannot drift apart.
  const struct {
    std::vector<std::string> call;
    std::string err;
  } cases[] = {
      {{"json", "id.dovel"},
       "dovel: id.dovel:18: \"x\\x1b]0;pwned\\x07\" is assigned to subset \"4\" of dovelition 2, "
       "which has subsets 1 to 3\n"},
      {{"convert", "date.xml", "out.xml"},
       "dovel: out.xml: the dataset's date \"\\n\t\t2021-05-01\\n\t\" is not a date; " +
           std::string(kDateTextForms) + "\n"},
      {{"json", "gone\033]0;pwned\a\n.dovel"},
       "dovel: gone\\x1b]0;pwned\\x07\\n.dovel: cannot open the file: No such file or "
       "directory\n"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = runDovel(c.call, folder.path());
    EXPECT_EQ(outcome.status, 1) << c.call[1];
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, c.err);
  }
  // The refused date must not leave a partial file.
  EXPECT_FALSE(fs::exists(folder / "out.xml"));

  // The summary of a study shows its texts the same way, one item a line.
  const Outcome info = runDovel({"info", "named.dovel"}, folder.path());
  // Control characters in a name or label do not make a study invalid: it is read without error,
  // and just the display escapes them.
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.out,
            "named.dovel: Matricial\nproject: Frogs\\x1b[2J\ndate: 2021-05-01\nindividuals: "
            "1\ndovelitions: 1\n  1: morph\\u009b, 1 subsets, 1 memberships\nlocations: 0\n");
}

TEST(Cli, JsonPrintsTheDatasetAndALineFeed) {
  // One study of each form, Matricial and XML, goes through the same path.
  for (const char* name : {"frogs.dovel", "salamanders.xml"}) {
    const Outcome outcome = runDovel({"json", (kExamples / name).string()}, kExamples);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The expected text is made by the library within the test, so this checks that the program
    // adds a line feed and nothing else, whatever the studies hold.
    EXPECT_EQ(outcome.out, toJson(Dovel::fromPath(kExamples / name).dovelDict()) + "\n");
  }
}

// Output that cannot be written is a failure, not a success with nothing printed.
TEST(Cli, OutputThatCannotBeWrittenFails) {
  // The third argument of runDovel says where standard output goes. /dev/full is a Linux device
  // that accepts being opened but fails each write as if the disk were full, so the error can show
  // up as late as the final flush.
  for (const char* command : {"json", "info"}) {
    const Outcome outcome =
        runDovel({command, (kExamples / "frogs.dovel").string()}, kExamples, "/dev/full");
    EXPECT_EQ(outcome.status, 1) << command;
    // The reason follows when the system still tells it at the end.
    EXPECT_TRUE(outcome.err.starts_with("dovel: cannot write the output")) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  }
}

// A command that writes a file and prints beside it replaces the file only once standard output
// took what it printed: with standard output full, the file is left as it was.
TEST(Cli, AFileBesideAFailedStandardOutputIsLeftAsItWas) {
  TempFolder folder;
  const fs::path sequences = kExamples.parent_path() / "example-sequences" / "frogs_coi.fasta";
  // The name in written must be the one passed in the arguments, because the loop fills that file
  // beforehand and looks at it afterwards. Both calls also print: one gives the output with -o,
  // the other a picture with --plot.
  const struct {
    const char* written;
    std::vector<std::string> arguments;
  } cases[] = {
      {"out.xml", {"consensus", (kExamples / "lizards.xml").string(), "-o", "out.xml"}},
      {"gap.svg",
       {"gap", (kExamples / "frogs.dovel").string(), "--alignment", sequences.string(), "--plot",
        "gap.svg"}},
  };
  for (const auto& test : cases) {
    // The old content is written anew for each case, so an unchanged file can be told from one
    // that was replaced, emptied or removed.
    writeFileAtomically(folder / test.written, "as it was\n");
    const Outcome outcome = runDovel(test.arguments, folder.path(), "/dev/full");
    EXPECT_EQ(outcome.status, 1) << test.written << ": " << outcome.err;
    // This message names standard output, so that the user does not take the file beside it for
    // the one that failed.
    EXPECT_TRUE(outcome.err.starts_with("dovel: standard output: cannot write the")) << outcome.err;
    EXPECT_EQ(readWholeFile(folder / test.written), "as it was\n") << test.written;
  }
}

TEST(Cli, InfoTellsKindAndContents) {
  const Outcome outcome = runDovel({"info", (kExamples / "frogs.dovel").string()}, kExamples);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find(": Matricial\n"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("individuals: 36\n"), std::string::npos) << outcome.out;
  // Every one of the 36 individuals is in a subset, so memberships and individuals agree here; the
  // counts change if the example does.
  EXPECT_NE(outcome.out.find("1: morphology, 3 subsets, 36 memberships"), std::string::npos)
      << outcome.out;
  const Outcome xml = runDovel({"info", (kExamples / "salamanders.xml").string()}, kExamples);
  EXPECT_NE(xml.out.find(": XML\n"), std::string::npos) << xml.out;
  EXPECT_NE(xml.out.find("locations: 4\n"), std::string::npos) << xml.out;
}

// `info` tells the form the detection decides (XML exactly when the file is well-formed) and ends
// as the detection's reader does, whichever reader fails first on the way.
TEST(Cli, InfoTellsTheFormTheDetectionDecides) {
  TempFolder folder;
  // The bare statements have neither the opening "begin dovel;" nor a closing "end;", and the last
  // case shows that they are still read as Matricial.
  const std::string statements =
      "project_name = frogs;\ndate = 2020;\nn_dovelitions = 1 : a;\nn_subsets = 1;\n"
      "individual_assignment =\nA1 : 1 ;\n";
  // The telling pair has the same bad latitude early on. If the rest is well-formed, the file is
  // XML and the bad value is an error. If a later tag is wrong, the file is not XML at all, so it
  // is read as Matricial and succeeds. A reader that gave up at the first bad value would get the
  // second case wrong.
  const struct {
    const char* name;
    std::string content;
    const char* form;  // the form told, or null: the read fails as fromPath fails
  } cases[] = {
      {"well-formed", "<dovel><individuals><individual id='A1'/></individuals></dovel>", "XML"},
      {"a bad value early, well-formed",
       "<dovel><individuals><individual id='A1' lat='north'/></individuals></dovel>", nullptr},
      {"a bad value early, broken late",
       "<dovel><individuals><individual id='A1' lat='north'/></individuals>\n" + statements +
           "</wrong>\n",
       "Matricial"},
      {"broken, Matricial statements inside", "<dovel>\n" + statements + "</wrong>\n", "Matricial"},
      {"an entity declared, the rest well-formed",
       "<!DOCTYPE d [<!ENTITY e 'x'>]><dovel project_name='&e;'/>", nullptr},
      {"Matricial", statements, "Matricial"},
  };
  for (const auto& c : cases) {
    // Adds the case's name to each failure below, as the cases share one file name.
    SCOPED_TRACE(c.name);
    // The ending is .xml even for Matricial content, so the form told can only come from what the
    // file holds.
    const fs::path path = folder / "study.xml";
    put(path, c.content);
    const Outcome outcome = runDovel({"info", path.string()}, folder.path());
    if (c.form) {
      EXPECT_EQ(outcome.status, 0) << outcome.err;
      // The first line alone is compared, and it repeats the path as it was given.
      EXPECT_EQ(outcome.out.substr(0, outcome.out.find('\n')), path.string() + ": " + c.form);
      EXPECT_EQ(outcome.err, "");
    } else {
      // The library reads the same path within the test, and its message is the expected one. The
      // program must add its own prefix and a line feed and change nothing else, so the wording is
      // not written down twice.
      const std::string message = testing::thrownMessage<Error>([&] { Dovel::fromPath(path); });
      EXPECT_EQ(outcome.status, 1);
      EXPECT_EQ(outcome.out, "");
      EXPECT_EQ(outcome.err, "dovel: " + message + "\n");
    }
  }
}

// The memberships of every dovelition: who is in which subset, with which score.
std::vector<Map> partitionsOf(const Dovel& dovel) {
  // One map for each dovelition, in the study's order, from the subset's key to its individuals.
  // With A1 and A2 in subset 1 and B1 in subset 2, the map has two entries. Other fields of a
  // subset are left out, so a difference in them does not fail the comparison of memberships.
  std::vector<Map> partitions;
  for (const Entry& entry : dovel.dovelDict().at("dovelitions").asMap()) {
    Map members;
    for (const Entry& subset : entry.value.asMap().at("subsets").asMap()) {
      members.set(subset.key, subset.value.asMap().at("individuals"));
    }
    partitions.push_back(members);
  }
  return partitions;
}

TEST(Cli, ConversionsBothWaysKeepTheDataset) {
  TempFolder folder;
  for (const char* name : {"frogs.dovel", "newts.dovel", "salamanders.xml", "lizards.xml"}) {
    const fs::path source = kExamples / name;
    // The ending of the example decides the direction: frogs.dovel goes to once.xml and back to
    // Matricial, salamanders.xml to once.dovel and back to XML.
    const bool xml = fs::path(name).extension() == ".xml";
    const std::string once = xml ? "once.dovel" : "once.xml";
    ASSERT_EQ(runDovel({"convert", source.string(), once}, folder.path()).status, 0) << name;
    // The first conversion takes its form from the target's ending. "back" has none, so --to has
    // to name the form here, which tests the other way of choosing it.
    ASSERT_EQ(runDovel({"convert", once, "back", "--to", xml ? "xml" : "matricial"}, folder.path())
                  .status,
              0)
        << name;
    const Dovel original = Dovel::fromPath(source);
    // With no ending to go by, the library must recognise the form from the content.
    const Dovel back = Dovel::fromPath(folder / "back");
    // The two studies are compared part by part and not as whole files, because the examples need
    // not be laid out as the writer lays them out.
    EXPECT_EQ(back.getIndividuals(), original.getIndividuals()) << name;
    EXPECT_EQ(back.getDovelitions(), original.getDovelitions()) << name;
    EXPECT_EQ(partitionsOf(back), partitionsOf(original)) << name;
    for (const Text& label : original.getDovelitions()) {
      // Scores are asked for label by label, and the labels were found equal above, so a failure
      // here concerns the score itself.
      EXPECT_EQ(back.getDovelitionScore(label), original.getDovelitionScore(label)) << name;
    }
  }
  // Written as the writer writes, with full dates and every score set, the frogs come back byte
  // for byte through XML.
  ASSERT_EQ(runDovel({"convert", (kExamples / "frogs.dovel").string(), "frogs.xml"}, folder.path())
                .status,
            0);
  ASSERT_EQ(runDovel({"convert", "frogs.xml", "frogs.dovel"}, folder.path()).status, 0);
  // This is the strictest check of the round trip: a lost field, a changed order or a different
  // spacing would show up here.
  EXPECT_EQ(readWholeFile(folder / "frogs.dovel"), readWholeFile(kExamples / "frogs.dovel"));
}

TEST(Cli, DemoConvertsTheExamples) {
  TempFolder folder;
  // The command takes no arguments: it finds its input in a folder named examples below the
  // working folder and writes to one named demo, so the test builds that layout first.
  fs::create_directory(folder / "examples");
  for (const char* name : {"frogs.dovel", "salamanders.xml"}) {
    fs::copy_file(kExamples / name, folder / "examples" / name);
  }
  const Outcome outcome = runDovel({"demo"}, folder.path());
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // Two examples give four lines here and four files below, so the count depends on both copies
  // made above.
  EXPECT_EQ(occurrences(outcome.out, "\n"), 4u) << outcome.out;
  // The entries are counted by hand; the cast to void keeps the compiler from warning about the
  // unused loop variable.
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder / "demo")) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 4u);
}

}  // namespace
}  // namespace dovel
