// The speed of the distances on a generated barcode alignment: the whole matrix of 10,000
// sequences of 658 sites (5 × 10⁷ pairs) on every core for each model, the threshold clusters
// without the matrix, and 3,000 sequences against ape's dist.dna in the same run, as a ratio of
// wall times (dist.dna timed inside R, without reading the file).
//
//   dovel_bench_distance [--quick] [--sequences N] [--reference N] [--threads T]
//
// --quick: 1,000 and 300 sequences, to show that every step works. Prints one table in Markdown;
// no time decides the exit status, only a step that fails.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dovel_parser/delimit/threshold.h"
#include "dovel_parser/sequences/alignment.h"
#include "dovel_parser/sequences/distance.h"
#include "dovel_parser/sequences/packed_bases.h"

namespace {

using namespace dovel;
using Clock = std::chrono::steady_clock;

// Species of 50 specimens each, 8 % apart from a common root, their specimens 1 % from their
// species' ancestor; a third of the specimens lack up to 40 sites at the start (a short read).
Alignment barcodes(std::size_t count, std::size_t sites, std::uint32_t seed) {
  std::mt19937 random(seed);
  const auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const char bases[] = "ACGT";
  std::string root(sites, 'A');
  for (char& c : root) c = bases[below(4)];
  Alignment alignment;
  alignment.name = "generated";
  std::string ancestor;
  for (std::size_t s = 0; s < count; ++s) {
    if (s % 50 == 0) {
      ancestor = root;
      for (std::size_t k = 0; k < sites * 8 / 100; ++k) ancestor[below(sites)] = bases[below(4)];
    }
    std::string sequence = ancestor;
    for (std::size_t k = 0; k < sites / 100; ++k) sequence[below(sites)] = bases[below(4)];
    if (below(3) == 0) {
      for (std::size_t k = 0, missing = below(40); k < missing; ++k) sequence[k] = '-';
    }
    alignment.ids.push_back("s" + std::to_string(s));
    alignment.sequences.push_back(std::move(sequence));
    alignment.lines.push_back(2 * s + 1);
  }
  return alignment;
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

template <typename Work>
double bestOf(int runs, Work&& work) {
  double best = 1e300;
  for (int r = 0; r < runs; ++r) {
    const Clock::time_point start = Clock::now();
    work();
    best = std::min(best, secondsSince(start));
  }
  return best;
}

// dist.dna's wall time on the alignment, in R, without reading it; negative when R fails.
double apeSeconds(const Alignment& alignment, const std::string& model) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("dovel_bench_distance_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  {
    std::ofstream fasta(folder / "aln.fasta");
    for (std::size_t s = 0; s < alignment.size(); ++s) {
      fasta << '>' << alignment.ids[s] << '\n' << alignment.sequences[s] << '\n';
    }
    std::ofstream(folder / "time.R") << "suppressMessages(library(ape))\n"
                                        "x <- read.dna('aln.fasta', format = 'fasta')\n"
                                        "t <- system.time(d <- dist.dna(x, model = '"
                                     << model
                                     << "', pairwise.deletion = TRUE))\n"
                                        "cat(sprintf('%.6f', t[['elapsed']]), '\\n')\n";
  }
  const std::string command =
      "cd '" + folder.string() + "' && Rscript --vanilla time.R > out.txt 2> err.txt";
  const int status = std::system(command.c_str());
  double seconds = -1;
  if (status == 0) std::ifstream(folder / "out.txt") >> seconds;
  std::filesystem::remove_all(folder);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t sequences = 10000, reference = 3000, threads = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    const auto number = [&]() -> std::size_t {
      if (i + 1 >= argc) {
        std::cerr << "dovel_bench_distance: " << word << " needs a number\n";
        std::exit(2);
      }
      return static_cast<std::size_t>(std::stoull(argv[++i]));
    };
    if (word == "--quick") {
      sequences = 1000;
      reference = 300;
    } else if (word == "--sequences") {
      sequences = number();
    } else if (word == "--reference") {
      reference = number();
    } else if (word == "--threads") {
      threads = number();
    } else {
      std::cerr << "usage: dovel_bench_distance [--quick] [--sequences N] [--reference N] "
                   "[--threads T]\n";
      return 2;
    }
  }
  const std::size_t cores = threads ? threads : std::max(1u, std::thread::hardware_concurrency());
  const std::size_t sites = 658;
  const Alignment alignment = barcodes(sequences, sites, 1);
  const double pairs = static_cast<double>(sequences) * static_cast<double>(sequences - 1) / 2;
  std::cout << "Distances of " << sequences << " sequences x " << sites << " sites (" << pairs / 1e6
            << " million pairs) on " << cores << " threads, kernel " << PackedBases::kernelName()
            << "; wall time, best of 3\n\n"
            << "| step | seconds | pairs per second |\n| --- | ---: | ---: |\n";
  for (const DistanceModel model : kDistanceModels) {
    const DistanceCalculator calculator(alignment, {model, false, threads});
    const double seconds = bestOf(3, [&] {
      const DistanceMatrix matrix = pairwiseDistances(calculator, eachSequenceAlone(sequences));
      if (matrix.values().size() != static_cast<std::size_t>(pairs)) std::exit(1);
    });
    std::printf("| matrix, %s, pairwise deletion | %.3f | %.3g |\n", distanceModelName(model),
                seconds, pairs / seconds);
  }
  {
    // The counts alone, through the kernel the machine has and through the portable loop.
    const PackedBases packed(alignment.sequences);
    for (const bool portable : {false, true}) {
      std::vector<std::uint64_t> sums(cores, 0);
      const double seconds = bestOf(3, [&] {
        forTriangleRows(sequences, threads, [&](std::size_t row, std::size_t thread) {
          std::uint64_t sum = 0;
          for (std::size_t column = 0; column < row; ++column) {
            sum +=
                (portable ? packed.comparePortably(row, column) : packed.compare(row, column)).same;
          }
          sums[thread] += sum;
        });
      });
      std::printf("| site counts only, %s | %.3f | %.3g |\n",
                  portable ? "portable loop over 64-bit words" : PackedBases::kernelName(), seconds,
                  pairs / seconds);
    }
  }
  {
    const DistanceCalculator calculator(alignment, {DistanceModel::Raw, false, threads});
    std::size_t clusters = 0;
    const double seconds = bestOf(3, [&] {
      clusters = delimit::clustersAtThreshold(calculator, eachSequenceAlone(sequences), 0.02).count;
    });
    std::printf("| threshold clusters at 0.02 without the matrix (%zu clusters) | %.3f | %.3g |\n",
                clusters, seconds, pairs / seconds);
  }

  const Alignment smaller = barcodes(reference, sites, 2);
  const double smallPairs = static_cast<double>(reference) * static_cast<double>(reference - 1) / 2;
  std::cout << "\nAgainst ape's dist.dna on " << reference << " sequences (" << smallPairs / 1e6
            << " million pairs), the same run\n\n"
            << "| model | DovelParser, seconds | dist.dna, seconds | ratio |\n"
            << "| --- | ---: | ---: | ---: |\n";
  int status = 0;
  for (const char* model : {"raw", "K80"}) {
    const DistanceCalculator calculator(smaller, {*distanceModelFromName(model), false, threads});
    const double ours = bestOf(3, [&] {
      const DistanceMatrix matrix = pairwiseDistances(calculator, eachSequenceAlone(reference));
      if (matrix.size() != reference) std::exit(1);
    });
    const double ape = apeSeconds(smaller, model);
    if (ape < 0) {
      std::printf("| %s | %.4f | R failed | |\n", model, ours);
      status = 1;
    } else {
      std::printf("| %s | %.4f | %.3f | %.0f |\n", model, ours, ape, ape / ours);
    }
  }
  return status;
}
