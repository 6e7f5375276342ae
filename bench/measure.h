// One measured operation: run in this process (the library's operations and the limits they are
// compared with) or as a program of its own (the command line end to end), with its time, the
// bytes it read or wrote and the peak resident memory of the process.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dovel::bench {

struct Measurement {
  double seconds = 0;        // wall-clock time
  double cpuSeconds = 0;     // processor time (user and system) of the process over the same span
  std::size_t bytes = 0;     // input read, or output written
  std::size_t peakKiB = 0;   // peak resident memory of the process that ran it
  std::string text() const;  // "seconds cpuSeconds bytes peakKiB", one line
  static std::optional<Measurement> parse(std::string_view line);
};

// The operations measured in-process, by name:
//   read-matricial IN, read-xml IN, trial IN      time of the library call, input bytes
//   write-matricial IN OUT, write-xml IN OUT      IN is read first (not timed) in the same form;
//                                                 time of the write, output bytes
//   json IN                                       IN (XML) is read first; time of the JSON text
//   expat IN                                      expat's bare parse, handlers that do nothing
//   lines IN                                      the file read whole and cut into lines
//   idle                                          nothing: the memory floor of a measuring process
//   plot IN                                       IN (Matricial) is read first; time of the picture
//                                                 and its SVG text, SVG bytes
//   plot-tree IN                                  the same beside a balanced tree of IN's
//                                                 individuals: the tree's Newick text read, the
//                                                 figure and its SVG; SVG bytes
//   report IN                                     IN (Matricial, read first with its places)
//                                                 beside the same tree: time of the report
//                                                 page, the page's bytes
//   gmyc TREE                                     GMYC with a single threshold on the tree
//                                                 (read first), as `dovel delimit gmyc` runs it;
//                                                 tree bytes
// The peak memory is that of the whole process, so a write also counts the dataset it writes.
// With `repeat` above 1 the timed work runs that many times and the last run is reported, so that
// a profiler sees mostly the operation.
Measurement measureOperation(std::string_view operation, const std::vector<std::string>& files,
                             int repeat = 1);

// The names measureOperation knows.
bool isOperation(std::string_view operation);

// Runs a program as a process of its own and measures it from start to exit: the wall time, the
// child's processor time (user and system) and its peak resident memory, as wait4 reports them.
// Its standard error goes to `log` (discarded when empty), and so does its standard output unless
// `output` names a file of its own (such as /dev/null). `bytes` is left 0. Raises
// std::runtime_error when it cannot start or does not end with status 0, quoting `log`.
Measurement measureProgram(const std::vector<std::string>& command,
                           const std::filesystem::path& log = {},
                           const std::vector<std::string>& environment = {},
                           const std::filesystem::path& output = {});

}  // namespace dovel::bench
