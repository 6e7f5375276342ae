// The digest against the published test vectors of SHA-256, whole and fed in pieces.
#include "dovel_parser/base/sha256.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dovel_parser/base/errors.h"

namespace dovel {
namespace {

// `digest` is lower-case hex, two digits a byte, so what is compared with it must be in the same
// case.
struct Vector {
  std::string input;
  const char* digest;
};

std::vector<Vector> vectors() {
  return {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
}

TEST(Sha256, GivesThePublishedDigests) {
  for (const Vector& vector : vectors()) {
    EXPECT_EQ(sha256Hex(vector.input), vector.digest) << vector.input.size() << " bytes";
  }
}

TEST(Sha256, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
  for (const Vector& vector : vectors()) {
    // 1 and 3 leave a part-filled block between calls, 55 and 56 lie either side of the last
    // length whose padding fits in one block, 63 to 65 straddle the 64-byte block, and 1000 spans
    // several blocks with a remainder.
    for (const std::size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 1000u}) {
      Sha256 hash;
      // `substr` cuts the last piece short: with pieces of 3, the million bytes end in a piece of
      // 1 at 999999. The empty input never enters the loop, so `finish` is also tested with no
      // `update` before it.
      for (std::size_t at = 0; at < vector.input.size(); at += piece) {
        hash.update(std::string_view(vector.input).substr(at, piece));
      }
      const auto digest = hash.finish();
      std::string hex;
      for (const auto byte : digest) {
        static constexpr char kDigits[] = "0123456789abcdef";
        // The high half goes first, so the byte 0xba becomes "ba".
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xf];
      }
      EXPECT_EQ(hex, vector.digest) << vector.input.size() << " bytes in pieces of " << piece;
    }
  }
}

TEST(Sha256, LengthsAroundTheBlockEdgeDiffer) {
  // Padding is where a digest goes wrong: 55, 56 and 64 bytes need one, two and two blocks.
  EXPECT_EQ(sha256Hex(std::string(55, 'a')),
            "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318");
  // Padding adds a 0x80 byte and an 8-byte length: 55 + 9 fills 64 exactly, while 56 + 9 = 65
  // spills into a second block.
  EXPECT_EQ(sha256Hex(std::string(56, 'a')),
            "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a");
  EXPECT_EQ(sha256Hex(std::string(64, 'a')),
            "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb");
}

TEST(Sha256, Base64AsAPolicySourceWritesIt) {
  // The 32 raw digest bytes are encoded, not their hex: e3 b0 c4 gives "47DE", and the two bytes
  // left over after ten groups of three give the single "=".
  EXPECT_EQ(sha256Base64(""), "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
  EXPECT_EQ(sha256Base64("abc"), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
}

TEST(Sha256, FingerprintOfAFileIsItsSizeAndDigest) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("dovel_sha256_" + std::to_string(::getpid()));
  { std::ofstream(path, std::ios::binary) << std::string(1000000, 'a'); }
  const FileFingerprint fingerprint = fingerprintFile(path);
  // Removed before the checks, so a failed one leaves no file behind and the last one meets a
  // missing path.
  std::filesystem::remove(path);
  EXPECT_EQ(fingerprint.size, 1000000u);
  EXPECT_EQ(fingerprint.sha256, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  EXPECT_THROW(fingerprintFile(path), FileError);
}

}  // namespace
}  // namespace dovel
