// A synthetic study for measuring the readers and writers: individuals split into subsets in
// several dovelitions, with scores on dovelitions, subsets and memberships, score types, a type
// record on one individual in ten, and localities with coordinates and synonyms.
//
// The document is filled directly, not through the building operations: those find a dovelition by
// scanning the labels, and reach only the first of several dovelitions that share a label.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "dovel_parser/base/value.h"

namespace dovel::bench {

struct StudyShape {
  std::size_t individuals = 1000;
  std::size_t dovelitions = 10;
  std::size_t subsets = 8;  // per dovelition
  std::uint64_t seed = 1;
  // Every dovelition carries the same label, as when one analysis was run many times.
  bool sharedLabel = false;
  // A study as a museum keeps it: 100 locations with synonyms, and every individual with its
  // locality, a voucher and a score of its own beside the type record on one in ten (otherwise one
  // location for every 25 individuals, and coordinates on one individual in three).
  bool wide = false;

  std::size_t memberships() const noexcept { return individuals * dovelitions; }
  // "i5000-d20-k8-s1", with "-shared" and "-wide" where they apply; names the files of this shape.
  std::string name() const;
};

// The dataset document of the study. Every individual belongs to exactly one subset of every
// dovelition; the same shape and seed always give the same document.
Map generateStudy(const StudyShape& shape);

// The two files of a study, side by side.
struct StudyFiles {
  std::filesystem::path matricial;  // <folder>/<name>.dovel
  std::filesystem::path xml;        // <folder>/<name>.xml
};

StudyFiles studyFiles(const std::filesystem::path& folder, const StudyShape& shape);

// Writes the study in both forms with the library's writers, unless both files are already there.
StudyFiles writeStudy(const std::filesystem::path& folder, const StudyShape& shape);

}  // namespace dovel::bench
