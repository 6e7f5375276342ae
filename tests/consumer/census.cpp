// A program of another project that uses the installed library: it builds a small study, writes
// it as Matricial text into the given folder, reads the file back and prints its JSON text.
#include <dovel_parser/base/errors.h>
#include <dovel_parser/dovel.h>
#include <dovel_parser/forms/json.h>
#include <dovel_parser/version.h>

#include <exception>
#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: census FOLDER\n";
    return 2;
  }
  try {
    dovel::Dovel study;
    study.addIndividual("RT01", {{"locality", "Aare"}});
    study.addIndividual("RT02", {{"locality", "Emme"}});
    study.addDovelition("morphology", dovel::Text(), {{"dovelition_score", 0.82}});
    study.addSubset("morphology", "1", {{"score", 0.9}});
    study.addSubsetIndividual("morphology", "1", "RT01", {{"score", 0.95}});
    study.addSubsetIndividual("morphology", "1", "RT02", {{"score", 0.5}});

    const std::filesystem::path file = std::filesystem::path(argv[1]) / "census.dovel";
    study.toMatricial(file);
    const dovel::Dovel read = dovel::Dovel::fromPath(file);
    std::cout << "DovelParser " << dovel::kVersion << '\n'
              << dovel::toJson(read.dovelDict()) << '\n';
  } catch (const dovel::Error& error) {
    std::cerr << "census: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
