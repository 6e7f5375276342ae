// The Matricial reader on any bytes: a document or a clear error, never a crash, a hang or an
// exception of another kind.
#include "dovel_parser/matricial_reader.h"
#include "fuzz/reader_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dovel;
  static const std::filesystem::path file = fuzz::scratchPath("input.dovel");
  fuzz::putFile(file, data, size);
  fuzz::checkRead(file, [](const std::filesystem::path& path) {
    return DovelParserMatricial(path).generateData();
  });
  return 0;
}
