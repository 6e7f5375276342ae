// The parsing of every command's arguments by its option table, as a user meets it: the spellings
// of options, `--` and `-`, refused values and counts, help anywhere among the options, and usage
// errors that point to the command's own help.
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

// Runs the dovel program with many forms of arguments and compares exit status and both output
// streams, with the examples as input and a TempFolder as working directory. Equivalent spellings
// are checked by comparing one run with another, and wrong calls by their exact message. The last
// test takes the program's own list of options and looks up each entry in the help texts, so an
// option added to the list is covered without a change here. Calls with wrong arguments must end
// with status 2; an absent input file gives 1.
const fs::path kExamples = DOVEL_EXAMPLES;

TEST(CliOptions, EachSpellingOfAnOptionMeansTheSame) {
  TempFolder folder;
  const std::string study = (kExamples / "newts.dovel").string();
  const std::string expected = runDovel({"table", study, "--to", "csv"}, folder.path()).out;
  // Fixes that the reference really is CSV before other runs are compared with it; if every run
  // failed, their empty outputs would be equal too.
  ASSERT_EQ(expected.substr(0, expected.find('\n') + 1), "individual,body size,call structure\r\n");
  // Options may stand before or after the file, and the later of two forms wins: "--to json"
  // followed by "--to=csv" gives CSV. The first element spells out its type because the loop
  // deduces the list's type from it; the bare braces after it could not supply one.
  for (const std::vector<std::string>& call : {std::vector<std::string>{"table", "--to=csv", study},
                                               {"table", study, "--json", "--to", "csv"},
                                               {"table", "--to", "json", study, "--to=csv"}}) {
    const ProcessOutcome outcome = runDovel(call, folder.path());
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, expected) << call[1];
  }
  // The last of --to and --json decides.
  EXPECT_EQ(runDovel({"table", study, "--to", "csv", "--json"}, folder.path()).out,
            runDovel({"table", study, "--to", "json"}, folder.path()).out);
  // -o OUT, -oOUT, --output OUT and --output=OUT write the same file.
  for (const std::vector<std::string>& out : {std::vector<std::string>{"-o", "a.tsv"},
                                              {"-ob.tsv"},
                                              {"--output", "c.tsv"},
                                              {"--output=d.tsv"}}) {
    std::vector<std::string> call{"table", study};
    call.insert(call.end(), out.begin(), out.end());
    EXPECT_EQ(runDovel(call, folder.path()).status, 0) << out[0];
  }
  // The same call without an output option prints the table, and each of the four files must hold
  // just that text.
  const std::string tsv = runDovel({"table", study}, folder.path()).out;
  for (const char* name : {"a.tsv", "b.tsv", "c.tsv", "d.tsv"}) {
    EXPECT_EQ(readWholeFile(folder / name), tsv) << name;
  }
}

// "--" ends the options: a file whose name begins with a dash is read after it; "-" is an operand.
TEST(CliOptions, DoubleDashEndsTheOptionsAndADashIsAnOperand) {
  TempFolder folder;
  // The copies get bare names and the program runs beside them. A full path would begin with a
  // slash, and the leading dash would no longer be put to the test.
  fs::copy_file(kExamples / "frogs.dovel", folder / "--odd.dovel");
  fs::copy_file(kExamples / "frogs.dovel", folder / "-");
  const ProcessOutcome odd = runDovel({"info", "--", "--odd.dovel"}, folder.path());
  EXPECT_EQ(odd.status, 0) << odd.err;
  EXPECT_EQ(odd.out.substr(0, odd.out.find('\n')), "--odd.dovel: Matricial");
  // Here "-" is the file of that name in the working directory, not standard input.
  const ProcessOutcome dash = runDovel({"info", "-"}, folder.path());
  EXPECT_EQ(dash.status, 0) << dash.err;
  EXPECT_EQ(dash.out.substr(0, dash.out.find('\n')), "-: Matricial");
  // The same name without "--" before it is taken for an option, although such a file exists.
  EXPECT_EQ(runDovel({"info", "--odd.dovel"}, folder.path()).err,
            "dovel: unknown option \"--odd.dovel\" (see dovel info --help)\n");
}

// "dovel help CMD" is CMD's own help, "dovel help" the program's.
TEST(CliOptions, HelpCommandShowsTheHelpOfACommand) {
  TempFolder folder;
  for (const char* command : {"check", "import", "plot"}) {
    const ProcessOutcome help = runDovel({"help", command}, folder.path());
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_EQ(help.out, runDovel({command, "--help"}, folder.path()).out) << command;
    // rfind with position 0 can match only at the very start, so this asks whether the help begins
    // with the usage line of that command.
    EXPECT_EQ(help.out.rfind(std::string("usage: dovel ") + command + " ", 0), 0u) << help.out;
  }
  const ProcessOutcome program = runDovel({"help"}, folder.path());
  EXPECT_EQ(program.status, 0);
  EXPECT_EQ(program.out, runDovel({"--help"}, folder.path()).out);
  EXPECT_NE(program.out.find("\"dovel help COMMAND\""), std::string::npos);
}

TEST(CliOptions, WrongCallsSayWhatWasWrongAndPointToTheCommandsHelp) {
  TempFolder folder;
  const std::string study = (kExamples / "frogs.dovel").string();
  // The hint at the end depends on how far parsing came: until a command is recognised it is
  // "dovel --help", afterwards the help of that command. A near miss such as "plto" gets a
  // suggestion, while "x" and "frobnicate" resemble no command enough. The width 99 lies just
  // below the lowest one allowed.
  const struct {
    std::vector<std::string> call;
    std::string err;
  } cases[] = {
      {{}, "dovel: no command given (see dovel --help)\n"},
      {{"frobnicate"}, "dovel: unknown command \"frobnicate\" (see dovel --help)\n"},
      // A slip of the keyboard gets the nearest command.
      {{"chekc", study},
       "dovel: unknown command \"chekc\"; did you mean \"check\"? (see dovel --help)\n"},
      {{"imprt"},
       "dovel: unknown command \"imprt\"; did you mean \"import\"? (see dovel --help)\n"},
      {{"consensos"},
       "dovel: unknown command \"consensos\"; did you mean \"consensus\"? (see dovel --help)\n"},
      {{"help", "plto"},
       "dovel: unknown command \"plto\"; did you mean \"plot\"? (see dovel --help)\n"},
      {{"x"}, "dovel: unknown command \"x\" (see dovel --help)\n"},
      {{"json"}, "dovel: json takes one FILE (see dovel json --help)\n"},
      {{"convert", study}, "dovel: convert takes FILE and OUT (see dovel convert --help)\n"},
      {{"demo", "x"}, "dovel: demo takes no arguments (see dovel demo --help)\n"},
      {{"check", study, "--to", "csv"},
       "dovel: unknown form \"csv\" for --to: use text, json (see dovel check --help)\n"},
      {{"compare", study, "--to=csv"},
       "dovel: unknown form \"csv\" for --to: use text, tsv, json (see dovel compare --help)\n"},
      {{"table", study, "-o"}, "dovel: -o needs a value (see dovel table --help)\n"},
      {{"table", study, "--json=yes"}, "dovel: --json takes no value (see dovel table --help)\n"},
      {{"table", study, "-x"}, "dovel: unknown option \"-x\" (see dovel table --help)\n"},
      {{"table", study, "--scores=1"}, "dovel: --scores takes no value (see dovel table --help)\n"},
      {{"plot", study, "out.svg", "--width", "99"},
       "dovel: --width takes a whole number of pixels from 100 to 100000, not \"99\" (see dovel "
       "plot --help)\n"},
      {{"plot", study, "out.svg", "--order-by"},
       "dovel: --order-by needs a value (see dovel plot --help)\n"},
  };
  for (const auto& c : cases) {
    const ProcessOutcome outcome = runDovel(c.call, folder.path());
    EXPECT_EQ(outcome.status, 2) << c.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, c.err);
  }
  // No refused call may leave a file, not even out.svg of the plot calls, whose study and output
  // were both named properly.
  EXPECT_EQ(filesIn(folder.path()), 0u);
}

// Help is asked for anywhere among the options, and made from the command's table.
TEST(CliOptions, HelpComesFromTheTable) {
  TempFolder folder;
  // The folder holds no frogs.dovel, so status 0 also shows that help is answered before the input
  // is opened.
  const ProcessOutcome help = runDovel({"table", "frogs.dovel", "--scores", "-h"}, folder.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.substr(0, help.out.find('\n') + 1),
            "usage: dovel table FILE [--to tsv|csv|json|dwc|itol] [--json] [--scores] "
            "[--attributes]\n");
  // The leading newline ties the match to the start of a line, so the option must have its own
  // entry and not just a mention in the usage.
  EXPECT_NE(help.out.find("\n  -o, --output OUT    write to OUT instead of standard output"),
            std::string::npos)
      << help.out;
  // A value that looks like --help is the option's value, not a call for help.
  EXPECT_EQ(runDovel({"table", "absent.dovel", "-o", "--help"}, folder.path()).status, 1);

  // Every option that the tables list is in its command's help, and every command in the overview.
  const ProcessOutcome listed = runDovel({"--list-options"}, folder.path());
  ASSERT_EQ(listed.status, 0);
  // Without this an empty list would let the loop below pass with nothing checked.
  ASSERT_NE(listed.out.find("table -o OUT\n"), std::string::npos) << listed.out;
  const std::string overview = runDovel({"--help"}, folder.path()).out;
  std::size_t start = 0;
  while (start < listed.out.size()) {
    const std::size_t end = listed.out.find('\n', start);
    // A line is a command, an option and perhaps the name of its value: "table -o OUT" gives the
    // command "table" and the option "-o". Where no value follows, find returns npos and substr
    // keeps the whole option.
    const std::string line = listed.out.substr(start, end - start);
    start = end + 1;
    const std::string command = line.substr(0, line.find(' '));
    std::string option = line.substr(command.size() + 1);
    option = option.substr(0, option.find(' '));
    // Lines under "dovel" are options of the program itself; they have no command help and are
    // looked up in the overview.
    if (command == "dovel") {
      EXPECT_NE(overview.find(option), std::string::npos) << line;
      continue;
    }
    // The newline and two spaces before the name and the space after it demand an entry of its own
    // in the overview; the name inside a sentence or a longer word does not count.
    EXPECT_NE(overview.find("\n  " + command + " "), std::string::npos) << command;
    const std::string commandHelp = runDovel({command, "--help"}, folder.path()).out;
    EXPECT_NE(commandHelp.find(option), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace dovel
