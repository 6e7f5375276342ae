// One limit as a program of its own, so that it is timed from start to exit like the `dovel`
// program it is compared with:
//
//   dovel_bench_limit expat FILE     expat over FILE with handlers that do nothing
//   dovel_bench_limit lines FILE     FILE read whole and cut into lines
//
// Exits 0 when the work was done, 1 when it failed (with the reason on standard error), 2 on a
// wrong call.
#include <exception>
#include <iostream>
#include <string_view>

#include "bench/limits.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: dovel_bench_limit expat|lines FILE\n";
    return 2;
  }
  const std::string_view limit = argv[1];
  try {
    if (limit == "expat") {
      dovel::bench::bareExpat(argv[2]);
    } else if (limit == "lines") {
      dovel::bench::splitIntoLines(argv[2]);
    } else {
      std::cerr << "dovel_bench_limit: no limit " << limit << '\n';
      return 2;
    }
  } catch (const std::exception& error) {
    std::cerr << "dovel_bench_limit: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
