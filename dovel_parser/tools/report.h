// A report to share: the whole study as one HTML page that opens anywhere, offline. The page holds
// its styles, its script and the figure; a Content-Security-Policy forbids it every source outside
// itself. Tables and figure are in the markup, so the page reads without its script, which only
// sorts and filters the tables, switches the agreement index and highlights what the pointer is
// on. Sections, in order: the study (with the findings of the check), a summary per dovelition,
// the figure (with the tree when one is given), agreement (one matrix per index, and the fate of
// each subset of a reference), consensus (with support, and the unstable individuals), the
// barcode gap (when an alignment is given), and the files the page was made from, with their
// sizes and SHA-256 digests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dovel_parser/forms/read_study.h"
#include "dovel_parser/sequences/alignment.h"
#include "dovel_parser/tools/barcode_gap.h"
#include "dovel_parser/tree/newick.h"
#include "dovel_parser/tree/tip_match.h"

namespace dovel {

// An input file as the page's footer lists it.
struct ReportFile {
  std::string role;  // "study", "tree", …
  std::string name;  // as the caller named it
  std::uint64_t size = 0;
  std::string sha256;  // hexadecimal
};

struct ReportOptions {
  // The page's title; empty: the project's name, else the study file's name.
  std::string title;
  // The dovelition the others are held against (its number, or a label only one carries).
  std::optional<std::string> reference;
  TipMatch match = TipMatch::Exact;  // how the tree's tips name individuals
  std::string treeFile;              // the tree's file, as messages name it
  // With an alignment: the distances and how its ids name individuals.
  BarcodeGapSettings gap;
  // For the footer: the program that made the page and how it was called.
  std::string program = "dovel";
  std::string command;
  std::vector<ReportFile> files;
};

// The footer's entry for a file: its size and digest, read now. Raises FileError naming the file
// when it cannot be read.
ReportFile reportFile(std::string role, const std::filesystem::path& path);

// The page of a study as read (with positions, for the check's lines), beside a tree when one is
// given. A reference that names no dovelition raises LookupError; a tree none of whose tips names
// an individual raises FormatError naming the tree.
std::string reportHtml(const ReadStudy& study, const PhyloTree* tree, const ReportOptions& options);
// The same page with a barcode gap section when `alignment` is given: the share of subsets with a
// gap in every dovelition, and the gap table and plot of the reference (else of the first
// dovelition). An alignment none of whose ids names an individual raises what `dovel gap` raises.
std::string reportHtml(const ReadStudy& study, const PhyloTree* tree, const Alignment* alignment,
                       const ReportOptions& options);

// What the front ends ask for: the files to read and how.
struct ReportRequest {
  std::filesystem::path study;
  std::optional<std::filesystem::path> tree;
  // Aligned sequences (FASTA or PHYLIP) for the barcode gap section.
  std::optional<std::filesystem::path> alignment;
  BarcodeGapSettings gap;
  std::optional<std::string> reference;
  std::string title;
  TipMatch match = TipMatch::Exact;
  std::string program = "dovel";
  std::string command;
};

// Reads the files, fingerprints them and writes the page to `out`, which is replaced only when
// the whole page was written: on any failure (a file that does not read, a tree or an alignment
// that names no individual, a reference that names no dovelition) nothing is written.
void writeReport(const ReportRequest& request, const std::filesystem::path& out);

// Writes a page made already to `out`, replacing it only when the whole page was written.
void writeReportPage(const std::string& page, const std::filesystem::path& out);

}  // namespace dovel
