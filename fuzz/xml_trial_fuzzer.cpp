// The well-formedness trial on any bytes. It answers yes or no for every text, and agrees with the
// XML reader: the reader fails on every text the trial finds not to be XML, and never calls a text
// that passed the trial not well-formed. The read that settles well-formedness in the same parse
// comes to what the trial and then the reader come to: the trial's verdict on a text that is not
// XML, else the reader's document or failure. Every text is read from memory.
#include <optional>
#include <string>
#include <variant>

#include "dovel_parser/forms/file_entry.h"
#include "dovel_parser/forms/xml_expat.h"
#include "dovel_parser/forms/xml_reader.h"
#include "fuzz/fuzz_support.h"

namespace {

// The reader's document, or the kind and message of its failure.
struct ReadOutcome {
  std::optional<dovel::Map> document;
  std::string failure;
  bool notWellFormed = false;
};

// A failure other than the parser's verdict is one of ours and names the text as it would a file.
template <typename Read>
ReadOutcome outcomeOf(const Read& read, const std::string& name) {
  ReadOutcome outcome;
  try {
    outcome.document = read();
  } catch (const dovel::XmlSyntaxError& error) {
    outcome.failure = std::string(error.kind()) + ": " + error.what();
    outcome.notWellFormed = true;
  } catch (const dovel::Error& error) {
    dovel::fuzz::checkReadFailure(error, name);
    outcome.failure = std::string(error.kind()) + ": " + error.what();
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dovel;
  const std::string_view text = fuzz::textOf(data, size);
  const std::string name = "input";
  bool isXml = false;
  try {
    isXml = is_text_xml(text);
  } catch (const dovel::Error& error) {
    fuzz::finding(std::string("the trial fails on a text: ") + error.what());
  }
  const ReadOutcome read =
      outcomeOf([&] { return DovelParserXML(text, name).generateData(); }, name);
  if (read.notWellFormed && isXml) {
    fuzz::finding("XML to the trial, but not well-formed to the reader: " + read.failure);
  }
  if (read.document && !isXml) fuzz::finding("not XML to the trial, but the XML reader reads it");

  std::optional<std::string> verdict;
  const ReadOutcome onePass = outcomeOf(
      [&] {
        std::variant<Map, XmlSyntaxError> got =
            DovelParserXML(text, name).generateDataIfWellFormed();
        if (const auto* notXml = std::get_if<XmlSyntaxError>(&got)) {
          verdict = notXml->what();
          return Map();
        }
        return std::get<Map>(std::move(got));
      },
      name);
  if (verdict.has_value() == isXml) {
    fuzz::finding(std::string("the trial and the one-pass read disagree on whether this is XML") +
                  (verdict ? ": " + *verdict : std::string()));
  }
  if (isXml && (onePass.failure != read.failure || onePass.document != read.document)) {
    fuzz::finding("the one-pass read and the reader differ: \"" + onePass.failure +
                  "\" against \"" + read.failure + "\"");
  }
  return 0;
}
