// The Matricial reader on any bytes: a document or a clear error, never a crash, a hang or an
// exception of another kind.
#include "dovel_parser/forms/matricial_reader.h"
#include "fuzz/reader_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dovel;
  fuzz::checkRead(fuzz::textOf(data, size), "input.dovel",
                  [](std::string_view text, const std::string& name) {
                    return DovelParserMatricial(text, name).generateData();
                  });
  return 0;
}
