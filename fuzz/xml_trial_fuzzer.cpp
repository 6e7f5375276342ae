// The well-formedness trial on any bytes. It answers yes or no for every file that can be read,
// and agrees with the XML reader: the reader fails on every file the trial finds not to be XML,
// and never calls a file that passed the trial not well-formed.
#include "dovel_parser/file_entry.h"
#include "dovel_parser/xml_expat.h"
#include "dovel_parser/xml_reader.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dovel;
  static const std::filesystem::path file = fuzz::scratchPath("input");
  fuzz::putFile(file, data, size);
  bool isXml = false;
  try {
    isXml = is_path_xml(file);
  } catch (const dovel::Error& error) {
    fuzz::finding(std::string("the trial fails on a readable file: ") + error.what());
  }
  try {
    DovelParserXML(file).generateData();
  } catch (const XmlSyntaxError& error) {
    if (isXml) {
      fuzz::finding(std::string("XML to the trial, but not well-formed to the reader: ") +
                    error.what());
    }
    return 0;
  } catch (const dovel::Error& error) {
    fuzz::checkReadFailure(error, file);
    return 0;  // a value or a construct the reader refuses, in a well-formed file or before a fault
  }
  if (!isXml) fuzz::finding("not XML to the trial, but the XML reader reads it");
  return 0;
}
