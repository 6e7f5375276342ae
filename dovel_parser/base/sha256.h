// The SHA-256 digest (FIPS 180-4) of bytes, for the fingerprints of a report's input files: a
// reader who holds the same file gets the same 64 hexadecimal digits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace dovel {

// Fed in pieces of any size; the digest is that of all the pieces one after the other.
class Sha256 {
 public:
  Sha256();
  void update(std::string_view bytes);
  // The 32 bytes of the digest. The object is spent afterwards: feed no more.
  std::array<std::uint8_t, 32> finish();

 private:
  void compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pendingSize_ = 0;
  std::uint64_t length_ = 0;  // in bytes
};

// The digest as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);
// The digest in base64, as a Content-Security-Policy source 'sha256-…' writes it.
std::string sha256Base64(std::string_view bytes);

// A file's size and digest, read in large pieces. Raises FileError naming the file when it cannot
// be read.
struct FileFingerprint {
  std::uint64_t size = 0;
  std::string sha256;  // hexadecimal
};
FileFingerprint fingerprintFile(const std::filesystem::path& path);

}  // namespace dovel
