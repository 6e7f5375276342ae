// The rows `mptp` and `ptp` of the methods' table: the settings read from their option names, the
// delimitation as a partition with its score, and the report of what was done.
#include <cmath>
#include <string>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/number_text.h"
#include "dovel_parser/delimit/method.h"
#include "dovel_parser/delimit/ptp.h"

namespace dovel::delimit {
namespace {

// An absent option returns the fallback, which runPtp takes from PtpOptions, so the defaults in
// force are the ones in ptp.h. Text that does not parse and numbers out of range both end as a
// ValueError that quotes the option and the text given.
double realSetting(const Settings& settings, const char* name, double fallback) {
  const std::optional<std::string> text = settings.value(name);
  if (!text) return fallback;
  double value = 0;
  try {
    value = parseReal(*text);
  } catch (const ValueError&) {
    throw ValueError(std::string("--") + name + ": " + quoteForMessage(*text) + " is not a number");
  }
  // Zero is accepted. The finiteness test is needed beside the sign test because NaN < 0 is false,
  // so NaN would otherwise pass.
  if (!std::isfinite(value) || value < 0) {
    throw ValueError(std::string("--") + name + ": " + quoteForMessage(*text) +
                     " is not a number of 0 or more");
  }
  return value;
}

// Splits at commas, drops empty items and keeps blanks as they are: "A,,B," gives A and B. After
// the last comma find returns npos, which min clips to the text's length; the last item is then
// cut there and the next start lies past the end, which stops the loop.
std::vector<std::string> listSetting(const Settings& settings, const char* name) {
  std::vector<std::string> items;
  const std::optional<std::string> text = settings.value(name);
  if (!text) return items;
  std::size_t at = 0;
  while (at <= text->size()) {
    const std::size_t comma = std::min(text->find(',', at), text->size());
    if (comma > at) items.push_back(text->substr(at, comma - at));
    at = comma + 1;
  }
  return items;
}

// The figures as the reference program prints them, to six decimals.
double asPrinted(double value) {
  return std::round(value * 1e6) / 1e6;
}

const char* rootingText(const PtpResult& result) {
  switch (result.rooting) {
    case Rooting::AsWritten:
      return "as written";
    case Rooting::Outgroup:
      return "on the outgroup";
    case Rooting::LongestTipBranch:
      return "on the tip with the longest branch";
  }
  // Reached only by a value that is no enumerator. Leaving out a default label lets compilers warn
  // when a Rooting is added without a text here.
  return "";
}

// The shared body of both rows. With `single` true the model has one coalescent rate whatever the
// settings say; with false, --single can still choose it.
MethodResult runPtp(const MethodInputs& inputs, const Settings& settings, const char* label,
                    bool single) {
  if (!inputs.tree) throw ValueError(std::string(label) + " delimits a tree, and none was given");
  PtpOptions options;
  if (settings.has("single") && settings.has("multi")) {
    throw ValueError("--single and --multi exclude each other");
  }
  // --multi needs no reading here, since one rate per species is what remains without --single;
  // its one effect is the conflict above.
  options.rates =
      single || settings.has("single") ? CoalescentRates::One : CoalescentRates::PerSpecies;
  options.minimumBranch = realSetting(settings, "minbr", options.minimumBranch);
  options.pValue = realSetting(settings, "pvalue", options.pValue);
  options.outgroup = listSetting(settings, "outgroup");
  options.cropOutgroup = settings.has("outgroup-crop");
  // rootedTree crops only when an outgroup is named, so without this check the option would be
  // ignored silently.
  if (options.cropOutgroup && options.outgroup.empty()) {
    throw ValueError("--outgroup-crop needs --outgroup");
  }
  const PtpResult result = delimitPtp(*inputs.tree, options, inputs.name);
  const bool one = options.rates == CoalescentRates::One;

  MethodResult out;
  ImportedPartition& partition = out.partition;
  partition.name = label;
  partition.score = asPrinted(result.bestScore);
  partition.scoreType = one ? "PTP score" : "mPTP score";
  // The index runs on from one species to the next: species of 2 and 3 tips get 0, 1 and then 2,
  // 3, 4.
  std::uint32_t index = 0;
  for (std::size_t s = 0; s < result.species.size(); ++s) {
    ImportedGroup group;
    group.label = std::to_string(s + 1);
    for (const std::string& tip : result.species[s]) {
      group.members.push_back(ImportedMember{tip, 0, index++});
    }
    partition.groups.push_back(std::move(group));
  }

  Map& report = out.report;
  report.set("method", label);
  report.set("model", one ? "PTP: one coalescent rate" : "mPTP: one coalescent rate per species");
  report.set("tree", inputs.name);
  std::string rooting = rootingText(result);
  if (result.rooting == Rooting::LongestTipBranch) rooting += " " + quoteForMessage(result.rootTip);
  if (result.outgroupCropped) rooting += ", outgroup cropped";
  // On a rooted tree rootedTree leaves the root alone, so an outgroup given without the crop had
  // no effect; the report says so.
  if (!options.outgroup.empty() && result.rooting == Rooting::AsWritten &&
      !result.outgroupCropped) {
    rooting += " (the tree is rooted: an outgroup only says what --outgroup-crop removes)";
  }
  report.set("rooting", rooting);
  report.set("minimum branch length", options.minimumBranch);
  report.set("branches longer than the minimum",
             std::to_string(result.countedEdges) + " / " + std::to_string(result.edges));
  report.set("null-model score", asPrinted(result.nullScore));
  report.set("best score", asPrinted(result.bestScore));
  if (result.pValue) {
    // Set without asPrinted, because six decimals would turn a p-value such as 2e-9 into 0.
    report.set("likelihood-ratio test p-value", *result.pValue);
    report.set("p-value level", options.pValue);
    report.set("likelihood-ratio test", result.testPassed ? "passed" : "failed");
  }
  report.set("species", static_cast<std::int64_t>(result.species.size()));
  // After a failed test the partition is the null model's single species, so the count the best
  // delimitation had is reported apart. Under mPTP testPassed keeps its initial true and this row
  // is left out.
  if (!result.testPassed) {
    report.set("species of the best delimitation", static_cast<std::int64_t>(result.bestSpecies));
  }
  return out;
}

MethodResult runMptp(const MethodInputs& inputs, const Settings& settings) {
  return runPtp(inputs, settings, "mptp", false);
}

MethodResult runSinglePtp(const MethodInputs& inputs, const Settings& settings) {
  return runPtp(inputs, settings, "ptp", true);
}

// The default shown here repeats PtpOptions::minimumBranch, as the one of kPvalue repeats
// PtpOptions::pValue. The run uses the values in PtpOptions, so a change must be made in both
// places.
const MethodOption kMinbr{"minbr", "X",
                          "leave branches of length X or shorter out of the likelihood", "0.0001"};
const MethodOption kPvalue{"pvalue", "P",
                           "level of the likelihood-ratio test of one coalescent rate", "0.001"};
const MethodOption kOutgroup{"outgroup", "TIP[,TIP...]",
                             "root an unrooted tree on these tips (default: the tip with the "
                             "longest branch)",
                             nullptr};
const MethodOption kOutgroupCrop{"outgroup-crop", nullptr, "delimit the tree without the outgroup",
                                 nullptr};

}  // namespace

// A const object at namespace scope has internal linkage unless it was declared extern before.
// These declarations let other source files refer to the two tables.
extern const Method mptpMethod;
extern const Method ptpMethod;

const Method mptpMethod DOVEL_METHOD_STORAGE = {
    "mptp",
    "mPTP: Poisson tree processes, one coalescent rate per species",
    MethodInput::Tree,
    {{"multi", nullptr, "one coalescent rate per species (the default)", nullptr},
     {"single", nullptr, "one coalescent rate for all species (PTP)", nullptr},
     kMinbr,
     kPvalue,
     kOutgroup,
     kOutgroupCrop},
    runMptp,
};

const Method ptpMethod DOVEL_METHOD_STORAGE = {
    "ptp",
    "PTP: Poisson tree processes, one coalescent rate",
    MethodInput::Tree,
    {kMinbr, kPvalue, kOutgroup, kOutgroupCrop},
    runSinglePtp,
};

}  // namespace dovel::delimit
