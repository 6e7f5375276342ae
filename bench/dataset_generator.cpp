/*
 * Builds a synthetic study in memory from a shape and a seed, and writes it to disk in two
 * formats. One random generator passes through the makers in turn: localities first, since the
 * individuals pick from that list, then individuals, whose ids the dovelitions spread over their
 * subsets. Every draw moves the shared generator, so adding, dropping or reordering one changes
 * the values drawn after it for the same seed.
 */
#include "bench/dataset_generator.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "dovel_parser/document/layout.h"
#include "dovel_parser/dovel.h"

namespace dovel::bench {

namespace fs = std::filesystem;

namespace {

// A small generator of our own, so that a seed gives the same study with every standard library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() noexcept {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // The bound must not be zero; the callers see to it that there is a locality or a subset to
  // pick.
  std::size_t below(std::size_t bound) noexcept { return static_cast<std::size_t>(next() % bound); }
  // A score as analyses print them: three decimals, between 0.001 and 1.
  double score() noexcept { return static_cast<double>(below(1000) + 1) / 1000.0; }
  // The shift keeps the top 53 bits, as many as a double holds exactly, and dividing by 2^53 makes
  // a fraction from 0 to just under 1.
  double between(double low, double high) noexcept {
    return low + (high - low) * static_cast<double>(next() >> 11) / 9007199254740992.0;
  }

 private:
  std::uint64_t state_;
};

// The width is a minimum: 7 at width 3 gives "007" after the prefix, and a longer number is kept
// whole.
std::string numbered(std::string_view prefix, std::size_t number, int width) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%0*zu", width, number);
  return std::string(prefix) + digits;
}

// Digits needed for the largest number of a run: 99 gives 2, 100 gives 3 because the limit is
// compared with <=, and 0 gives 1.
int widthFor(std::size_t count) {
  int width = 1;
  for (std::size_t limit = 10; limit <= count; limit *= 10) ++width;
  return width;
}

// Coordinates rounded to five decimals, as a field notebook gives them.
double rounded(double value) {
  return static_cast<double>(static_cast<long long>(value * 100000.0)) / 100000.0;
}

constexpr std::array<std::string_view, 4> kStatuses = {"holotype", "paratype", "lectotype",
                                                       "syntype"};
constexpr std::array<std::string_view, 5> kCriteria = {"morphology", "mitochondrial", "nuclear",
                                                       "acoustics", "ecology"};

constexpr std::size_t kWideLocations = 100;

struct Locality {
  Text name;
  std::vector<Text> synonyms;
};

std::vector<Locality> makeLocalities(const StudyShape& shape, Random& random, Map& locations,
                                     Map& synonyms) {
  // A study with individuals gets at least one site, which makeIndividuals relies on: 60
  // individuals give 1 + 60 / 25 = 3, and 10 still give 1.
  const std::size_t count = shape.individuals == 0 ? 0
                            : shape.wide           ? kWideLocations
                                                   : 1 + shape.individuals / 25;
  const int width = widthFor(count);
  std::vector<Locality> localities;
  localities.reserve(count);
  locations.reserve(count);
  for (std::size_t l = 1; l <= count; ++l) {
    Locality locality{Text(numbered("Site ", l, width)), {}};
    const std::size_t synonymCount = l % 3;  // none, one or two
    std::string synonymText;
    for (std::size_t s = 0; s < synonymCount; ++s) {
      // Site 5 of 100 has 5 % 3 = 2 synonyms, joined as "St. 005;site-005" in its record. The
      // number keeps each synonym unique, so no key is appended twice.
      const Text synonym(numbered(s == 0 ? "St. " : "site-", l, width));
      if (!synonymText.empty()) synonymText += ';';
      synonymText += synonym.view();
      synonyms.appendNew(synonym, Value(locality.name));
      locality.synonyms.push_back(synonym);
    }
    Map record;
    record.reserve(4);
    record.appendNew(keys::decimalLatitude, Value(rounded(random.between(-40.0, 40.0))));
    record.appendNew(keys::decimalLongitude, Value(rounded(random.between(-80.0, 80.0))));
    record.appendNew(keys::elevation, Value(static_cast<double>(random.below(3000))));
    if (!synonymText.empty()) record.appendNew(keys::synonyms, Value(synonymText));
    // The name has to be read here, before the next line moves the locality away.
    locations.appendNew(locality.name, Value(std::move(record)));
    localities.push_back(std::move(locality));
  }
  return localities;
}

Map makeTypeRecord(Random& random, std::size_t individual) {
  Map record;
  record.reserve(4);
  // One draw from 1850 to 2019 serves both the year and the authorship, so that the two agree.
  const std::size_t year = 1850 + random.below(170);
  // Type records fall on individuals 1, 11, 21 and so on, so the status alternates: 1 gives yes,
  // 11 no, 21 yes.
  record.appendNew(keys::nameBearingStatus, Value((individual / 10) % 2 == 0 ? "yes" : "no"));
  record.appendNew(keys::namePublishedInYear, Value(std::to_string(year)));
  record.appendNew(keys::scientificNameAuthorship, Value("Auct. " + std::to_string(year)));
  record.appendNew(keys::originalNameUsage, Value(numbered("Rana sp. ", individual, 1)));
  return record;
}

// Individuals with a locality each, a third of them with coordinates of their own, and a type
// record on one in ten. Returns the ids, in order.
std::vector<Text> makeIndividuals(const StudyShape& shape, Random& random,
                                  const std::vector<Locality>& localities, Map& individuals) {
  const int width = std::max(6, widthFor(shape.individuals));
  // A column of a wide study that is no key of the document; one shared text for every record.
  const Text voucher("voucher");
  std::vector<Text> ids;
  ids.reserve(shape.individuals);
  individuals.reserve(shape.individuals);
  for (std::size_t i = 1; i <= shape.individuals; ++i) {
    const Text id(numbered("MZ-", i, width));
    Map types;
    if (i % 10 == 1) {
      types.appendNew(Text(kStatuses[random.below(kStatuses.size())]),
                      Value(makeTypeRecord(random, i)));
    }
    Map record;
    record.reserve(4);
    // Written for each individual, with an empty map where there is no type record.
    record.appendNew(keys::types, Value(std::move(types)));
    const Locality& locality = localities[random.below(localities.size())];
    // Some specimens name their site by one of its other names.
    const Text& place =
        !locality.synonyms.empty() && i % 7 == 0 ? locality.synonyms.front() : locality.name;
    // Individual 14 at Site 005 is recorded under "St. 005", which the synonyms map leads back to
    // the site's name; at Site 003, which has no synonym, it keeps the name.
    record.appendNew(keys::locality, Value(place));
    if (shape.wide) {
      record.appendNew(voucher, Value(numbered("MZH ", 10000 + random.below(90000), 5)));
      record.appendNew(keys::score, Value(random.score()));
    } else if (i % 3 == 0) {
      record.appendNew(keys::decimalLatitude, Value(rounded(random.between(-40.0, 40.0))));
      record.appendNew(keys::decimalLongitude, Value(rounded(random.between(-80.0, 80.0))));
    }
    individuals.appendNew(id, Value(std::move(record)));
    ids.push_back(id);
  }
  return ids;
}

// Needs at least one subset, since each individual draws one. Works in two passes per dovelition:
// first the subsets with empty member maps, then the individuals dealt out through pointers to
// those maps.
void makeDovelitions(const StudyShape& shape, Random& random, const std::vector<Text>& ids,
                     Map& dovelitions) {
  const int width = widthFor(shape.dovelitions);
  const Text shared("replicate run");
  const Text likelihood("log-likelihood"), support("bootstrap"), posterior("posterior");
  std::vector<Text> subsetLabels;
  for (std::size_t k = 1; k <= shape.subsets; ++k) subsetLabels.emplace_back(std::to_string(k));

  dovelitions.reserve(shape.dovelitions);
  std::vector<Map*> members(shape.subsets);
  for (std::size_t d = 1; d <= shape.dovelitions; ++d) {
    Map subsets;
    subsets.reserve(shape.subsets);
    for (std::size_t k = 0; k < shape.subsets; ++k) {
      Map subset;
      subset.reserve(2);
      subset.appendNew(keys::score, Value(random.score()));
      subset.appendNew(keys::individuals, Value(Map()));
      subsets.appendNew(subsetLabels[k], Value(std::move(subset)));
    }
    // The subsets map is complete, so the member maps inside it stay where they are.
    for (std::size_t k = 0; k < shape.subsets; ++k) {
      members[k] = &subsets.entryAt(k).value.asMap().find(keys::individuals)->asMap();
    }
    for (const Text& id : ids) {
      Map membership;
      membership.reserve(1);
      membership.appendNew(keys::score, Value(random.score()));
      // A single draw places the individual; nothing evens out the sizes, so a subset can stay
      // empty.
      members[random.below(shape.subsets)]->appendNew(id, Value(std::move(membership)));
    }

    // The criteria go round in a cycle: dovelition 3 takes index 2, nuclear, and 6 starts again at
    // morphology. Without a shared label, 3 of 10 is called "nuclear 03".
    const std::string_view criterion = kCriteria[(d - 1) % kCriteria.size()];
    Map record;
    record.reserve(7);
    record.appendNew(keys::subsets, Value(std::move(subsets)));
    record.appendNew(
        keys::label,
        Value(shape.sharedLabel ? shared : Text(numbered(std::string(criterion) + " ", d, width))));
    record.appendNew(keys::remarks,
                     d % 4 == 1 ? Value("grouped by " + std::string(criterion)) : Value());
    // Runs from zero down to -12499.875 in steps of an eighth, which a double holds exactly.
    record.appendNew(keys::dovelitionScore,
                     Value(-static_cast<double>(random.below(100000)) / 8.0));
    record.appendNew(keys::dovelitionScoreType, Value(likelihood));
    record.appendNew(keys::subsetScoreType, Value(support));
    record.appendNew(keys::individualScoreType, Value(posterior));
    // Keyed by the running number, not the label, so dovelitions with a shared label remain
    // separate entries.
    dovelitions.appendNew(Text(std::to_string(d)), Value(std::move(record)));
  }
}

}  // namespace

// Each field of the shape goes into the name, because writeStudy takes files of that name as the
// finished study. A new field that alters the document has to be added here, or the files of
// another shape would be reused.
std::string StudyShape::name() const {
  std::string text;
  for (const auto& [letter, number] : {std::pair<char, std::size_t>{'i', individuals},
                                       {'d', dovelitions},
                                       {'k', subsets},
                                       {'s', static_cast<std::size_t>(seed)}}) {
    if (!text.empty()) text += '-';
    text += letter;
    text += std::to_string(number);
  }
  if (sharedLabel) text += "-shared";
  if (wide) text += "-wide";
  return text;
}

Map generateStudy(const StudyShape& shape) {
  Random random(shape.seed);
  Map locations, synonyms, individuals, dovelitions;
  const std::vector<Locality> localities = makeLocalities(shape, random, locations, synonyms);
  const std::vector<Text> ids = makeIndividuals(shape, random, localities, individuals);
  // Zero subsets leaves the dovelitions map empty, whatever number of them was asked for.
  if (shape.subsets > 0) makeDovelitions(shape, random, ids, dovelitions);

  Map document;
  document.reserve(6);
  document.appendNew(Text(keys::projectName), Value("Frogs of the eastern valleys"));
  document.appendNew(Text(keys::date), Value("2021-03-04T10:00:00"));
  document.appendNew(Text(keys::individuals), Value(std::move(individuals)));
  document.appendNew(Text(keys::dovelitions), Value(std::move(dovelitions)));
  document.appendNew(Text(keys::locations), Value(std::move(locations)));
  document.appendNew(Text(keys::locationSynonyms), Value(std::move(synonyms)));
  return document;
}

StudyFiles studyFiles(const fs::path& folder, const StudyShape& shape) {
  return {folder / (shape.name() + ".dovel"), folder / (shape.name() + ".xml")};
}

StudyFiles writeStudy(const fs::path& folder, const StudyShape& shape) {
  const StudyFiles files = studyFiles(folder, shape);
  // Only the presence of the files is checked, not their content: after a change to the generator,
  // old files have to be deleted to be made anew. If one of the two is absent, both are written.
  if (fs::exists(files.matricial) && fs::exists(files.xml)) return files;
  fs::create_directories(folder);
  const Dovel study(generateStudy(shape));
  study.toMatricial(files.matricial);
  study.toXML(files.xml);
  return files;
}

}  // namespace dovel::bench
