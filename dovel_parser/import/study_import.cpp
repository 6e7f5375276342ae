/*
 * Turns the results of other programs into one study document and a report on who was placed
 * where. importStudy settles a format for each input and reads them all, importPartitions builds
 * on a copy of the given study or on a new one, and two functions render the report as text or
 * JSON. The report's inputs keep the order of the files, which is how later steps pair them up.
 * Individuals are tracked by position, which holds across files because new ones go at the end.
 */
#include "dovel_parser/import/study_import.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/number_text.h"
#include "dovel_parser/base/text_input.h"
#include "dovel_parser/base/unicode.h"
#include "dovel_parser/document/builder.h"
#include "dovel_parser/document/layout.h"
#include "dovel_parser/forms/json.h"
#include "dovel_parser/import/detection.h"
#include "dovel_parser/import/import_text.h"

namespace dovel {

// Drops the directories and the last extension: "runs/a.b.csv" gives "a.b". A dot at the very
// start is kept, so ".csv" stays ".csv" and does not become an empty label.
std::string fileStem(std::string_view fileName) {
  const std::size_t slash = fileName.find_last_of('/');
  if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
  const std::size_t dot = fileName.rfind('.');
  if (dot != std::string_view::npos && dot > 0) fileName = fileName.substr(0, dot);
  return std::string(fileName);
}

namespace {

// Labels made unique by a number where they repeat: "asap", "asap 2", "asap 3".
class LabelSet {
 public:
  // Labels already in the study count as taken, so an imported partition is not given one of them.
  // Entries without a record or a text label are passed over.
  explicit LabelSet(const Dovel& study) {
    for (const Entry& entry : study.dovelDict().at(keys::dovelitions).asMap()) {
      const Map* record = entry.value.mapOrNull();
      const Value* label = record ? record->find(keys::label) : nullptr;
      if (label && label->isText()) taken_.insert(label->asText().str());
    }
  }
  std::string unique(const std::string& wanted) {
    std::string label = wanted;
    // Numbers in use are stepped over: with "asap" and "asap 2" taken, asking for "asap" gives
    // "asap 3".
    for (std::size_t n = 2; taken_.count(label); ++n) label = wanted + " " + std::to_string(n);
    taken_.insert(label);
    return label;
  }

 private:
  std::unordered_set<std::string> taken_;
};

// The study's individuals by id, exactly and loosely, and the ones the import adds.
class Individuals {
 public:
  Individuals(Map& individuals, const ImportSettings& settings, const Dovel* into,
              const std::string& intoName)
      : individuals_(individuals), settings_(settings), into_(into), intoName_(intoName) {
    // Exact matching never consults loose_, so it is left empty.
    if (settings_.match != IdMatch::Loose) return;
    LooseCollisionCheck check(intoName_);
    for (const Entry& entry : individuals_) {
      check.add(entry.key.view(), 0);
      loose_.emplace(looseId(entry.key.view()), entry.key.str());
    }
  }

  // The position of the individual that an input's id names, adding it when it is new.
  std::size_t resolve(std::string_view id, const std::string& fileName, std::size_t line,
                      DocumentBuilder& builder, ImportReport& report) {
    // An exact match wins over a loose one, and only an id with neither can be added. positionOf
    // gives size() for an unknown key.
    std::size_t position = individuals_.positionOf(id);
    if (position != individuals_.size()) return position;
    if (settings_.match == IdMatch::Loose) {
      const auto found = loose_.find(looseId(id));
      if (found != loose_.end()) {
        // The NUL keeps file name and id apart: "a" with "bc" and "ab" with "c" would otherwise
        // make the same key. Each pair is reported once.
        const auto [reported, isNew] = reported_.try_emplace(fileName + '\0' + std::string(id));
        if (isNew) report.looseMatches.push_back({fileName, line, std::string(id), found->second});
        return individuals_.positionOf(std::string_view(found->second));
      }
    }
    // Adding needs the setting only when importing into an existing study; a new study takes its
    // individuals from the inputs.
    if (into_ && !settings_.addIndividuals) {
      failAt(fileName, line,
             shownText(id) + " is not among the individuals of " + intoName_ +
                 " (give --add-individuals to add it)");
    }
    if (into_) report.added.emplace_back(id);
    builder.appendIndividual(builder.intern(id));
    // Registered at once, so a later spelling with the same looseId finds this individual and does
    // not add another.
    if (settings_.match == IdMatch::Loose) loose_.emplace(looseId(id), std::string(id));
    return individuals_.size() - 1;
  }

 private:
  Map& individuals_;
  const ImportSettings& settings_;
  const Dovel* into_;
  std::string intoName_;  // copied, since a caller may pass a temporary
  // From the looseId of an id to the id as the study spells it; the position is looked up from
  // that spelling.
  std::unordered_map<std::string, std::string> loose_;
  std::unordered_map<std::string, bool> reported_;
};

// A score type is written only with something to describe: the subsets' type when the groups have
// supports, the partition's type together with its score.
Map dovelitionRecord(const ImportedPartition& partition, const std::string& label) {
  Map record;
  record.reserve(6);
  record.appendNew(keys::label, Value(Text(label)));
  record.appendNew(keys::remarks, Value());
  if (!partition.supportType.empty()) {
    record.appendNew(keys::subsetScoreType, Value(Text(partition.supportType)));
  }
  if (partition.score) {
    record.appendNew(keys::dovelitionScoreType, Value(Text(partition.scoreType)));
    record.appendNew(keys::dovelitionScore, Value(*partition.score));
  }
  return record;
}

}  // namespace

ImportResult importStudy(const std::vector<ImportInput>& inputs, const ImportSettings& settings,
                         const Dovel* into, const std::string& intoName) {
  // Every input is read before anything is built.
  std::vector<ImportedFile> files;
  files.reserve(inputs.size());
  std::vector<bool> detected;
  for (const ImportInput& input : inputs) {
    refuseNulByte(input.text, input.name);
    const ImportFormat format =
        input.format ? *input.format : detectImportFormat(input.text, input.name, settings.read);
    // Remembered here because importPartitions sees only parsed files; the flags are put into its
    // report afterwards, by the same index.
    detected.push_back(!input.format);
    files.push_back(readImport(format, input.text, input.name, settings.read));
  }
  ImportResult result = importPartitions(files, settings, into, intoName);
  for (std::size_t f = 0; f < files.size(); ++f) result.report.inputs[f].detected = detected[f];
  return result;
}

ImportResult importPartitions(const std::vector<ImportedFile>& files,
                              const ImportSettings& settings, const Dovel* into,
                              const std::string& intoName) {
  ImportResult result;
  for (const ImportedFile& file : files) {
    ImportReport::Input& reported = result.report.inputs.emplace_back();
    reported.name = file.name;
    reported.format = file.format;
  }
  if (into) {
    // The study is copied, so the caller's own stays as it was even when an id is refused halfway
    // through.
    result.dovel = *into;
    result.report.into = intoName;
  }
  Map& document = result.dovel.dovelDict();
  DocumentBuilder builder(document);
  Map& individuals = document.at(keys::individuals).asMap();
  // Room for new individuals follows the largest single partition, not the sum: a study of 10 with
  // partitions placing 40 and 60 reserves 70.
  std::size_t largestFile = 0;
  for (const ImportedFile& file : files) {
    std::size_t placements = 0;
    for (const ImportedPartition& partition : file.partitions) {
      placements = std::max(placements, partition.placed());
    }
    largestFile = std::max(largestFile, placements);
  }
  builder.reserveIndividuals(individuals.size() + largestFile);
  Individuals ids(individuals, settings, into, intoName);
  LabelSet labels(result.dovel);

  struct Placed {
    std::size_t partition;
    std::vector<char> flags;  // per individual, by position
  };
  std::vector<Placed> placed;
  std::vector<std::uint32_t> placings;  // per individual: how many imported partitions place it
  std::size_t partitionCount = 0;

  for (std::size_t f = 0; f < files.size(); ++f) {
    const ImportedFile& file = files[f];
    // Each id of the file is checked and resolved once, however many partitions place it.
    constexpr std::size_t kUnresolved = static_cast<std::size_t>(-1);
    // Looked up by a member's index, which is numbered per file, so it must start empty for each
    // file.
    std::vector<std::size_t> resolved;
    // Under loose matching the placed ids of the whole file pass the collision check before the
    // first of them is resolved, each index once.
    if (settings.match == IdMatch::Loose) {
      LooseCollisionCheck check(file.name);
      std::vector<char> checked;
      for (const ImportedPartition& partition : file.partitions) {
        for (const ImportedGroup& group : partition.groups) {
          for (const ImportedMember& member : group.members) {
            if (checked.size() <= member.index) checked.resize(member.index + 1, 0);
            if (checked[member.index]) continue;
            checked[member.index] = 1;
            check.add(member.id, member.line);
          }
        }
      }
    }
    for (const ImportedPartition& partition : file.partitions) {
      // A label from the settings applies to every partition; failing that comes the name in the
      // file, then the file's stem. With "run" given, three partitions and no such label taken,
      // unique() makes "run", "run 2" and "run 3".
      const std::string wanted = settings.label            ? *settings.label
                                 : !partition.name.empty() ? partition.name
                                                           : fileStem(file.name);
      if (!unicode::isValidUtf8(wanted)) {
        failIn(file.name, "the label " + shownText(wanted) +
                              " is not UTF-8 text; give the partition a label with --label");
      }
      // This reference stays valid while the partition is built, since resolve() appends to the
      // report's added and looseMatches, not to this list.
      ImportReport::Partition& report = result.report.inputs[f].partitions.emplace_back();
      report.label = labels.unique(wanted);
      report.subsets = partition.groups.size();

      // addSubset and addMember are told no parent, so the order of these calls is what ties
      // members to a subset and subsets to a dovelition.
      builder.addDovelition(dovelitionRecord(partition, report.label));
      Placed& marks = placed.emplace_back();
      marks.partition = partitionCount++;
      for (const ImportedGroup& group : partition.groups) {
        Map subset;
        // Once the partition has a support type, each subset gets a score entry, an empty one
        // where the group has no support.
        if (!partition.supportType.empty()) {
          subset.appendNew(keys::score, group.support ? Value(*group.support) : Value());
        }
        builder.addSubset(builder.intern(group.label), std::move(subset));
        for (const ImportedMember& member : group.members) {
          if (resolved.size() <= member.index) resolved.resize(member.index + 1, kUnresolved);
          std::size_t& position = resolved[member.index];
          if (position == kUnresolved) {
            position = ids.resolve(member.id, file.name, member.line, builder, result.report);
          }
          // resolve() may have just added an individual, so the flags are stretched to the current
          // count, which is above position.
          if (marks.flags.size() <= position) marks.flags.resize(individuals.size(), 0);
          // The collector compares ids by their text; this catches two spellings that lead to the
          // same individual, as loose matching allows.
          if (marks.flags[position]) {
            failAt(file.name, member.line,
                   shownText(member.id) + " names " +
                       shownText(individuals.entryAt(position).key.view()) +
                       ", which this partition places already");
          }
          marks.flags[position] = 1;
          builder.addMember(builder.memberKeyAt(position), Map());
          ++report.placed;
        }
      }
      // The ids the file lists without a group are individuals all the same, left unplaced.
      for (const ImportedMember& member : partition.unplaced) {
        if (resolved.size() <= member.index) resolved.resize(member.index + 1, kUnresolved);
        std::size_t& position = resolved[member.index];
        if (position == kUnresolved) {
          // No flag is set here, so these ids turn up in the report's unplaced list unless a group
          // of the partition also places them.
          position = ids.resolve(member.id, file.name, member.line, builder, result.report);
        }
      }
      // A lone individual does not count: one group of one member gives placed 1, so alone is
      // false and oneGroup true. Three groups of one member each give true; a group with two
      // members, or with none, makes it false.
      bool alone = report.placed > 1;
      for (const ImportedGroup& group : partition.groups) alone &= group.members.size() == 1;
      report.everyoneAlone = alone;
      report.oneGroup = partition.groups.size() == 1;
    }
  }

  // Who each partition leaves out, among all of the study's individuals.
  placings.assign(individuals.size(), 0);
  std::size_t p = 0;
  for (ImportReport::Input& input : result.report.inputs) {
    for (ImportReport::Partition& partition : input.partitions) {
      // placed was filled in the order of the report's inputs and partitions, so a running p pairs
      // them. The flags are padded with 0 for individuals added after the partition was built, who
      // thus count as left out.
      std::vector<char>& flags = placed[p++].flags;
      flags.resize(individuals.size(), 0);
      for (std::size_t i = 0; i < individuals.size(); ++i) {
        if (flags[i]) {
          ++placings[i];
        } else {
          partition.unplaced.push_back(individuals.entryAt(i).key.str());
        }
      }
    }
  }
  for (std::size_t i = 0; i < individuals.size(); ++i) {
    // With 3 imported partitions, counts of 1 and 2 are listed; 3 means placed by all, and 0
    // placed by none, as can happen to individuals the study already had. Partitions that were in
    // the study before do not enter the count.
    if (placings[i] > 0 && placings[i] < partitionCount) {
      result.report.partlyPlaced.push_back(individuals.entryAt(i).key.str());
    }
  }
  return result;
}

namespace {

std::string countOf(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// Labels, ids and file names pass through escapeForMessage or quoteForMessage on their way out.
// Individuals left out are counted in either mode but listed by id only when verbose.
std::string importReportText(const ImportReport& report, bool verbose) {
  std::string out;
  for (const ImportReport::Input& input : report.inputs) {
    out += escapeForMessage(input.name) + ": " + importFormatName(input.format) +
           (input.detected ? " (detected)" : " (as asked)") + ", " +
           countOf(input.partitions.size(), "partition", "partitions") + "\n";
    for (const ImportReport::Partition& partition : input.partitions) {
      out += "  " + quoteForMessage(partition.label) + ": " +
             countOf(partition.subsets, "subset", "subsets") + ", " +
             countOf(partition.placed, "individual", "individuals") + " placed";
      if (!partition.unplaced.empty()) {
        out += ", " + std::to_string(partition.unplaced.size()) + " not placed";
      }
      if (partition.oneGroup) out += "; one group holds every individual";
      if (partition.everyoneAlone) out += "; every individual alone";
      out += "\n";
      if (verbose) {
        for (const std::string& id : partition.unplaced) {
          out += "    not placed: " + quoteForMessage(id) + "\n";
        }
      }
    }
  }
  if (!report.into.empty() && !report.added.empty()) {
    out += countOf(report.added.size(), "individual", "individuals") + " added to " +
           escapeForMessage(report.into) + "\n";
  }
  for (const LooseMatch& match : report.looseMatches) {
    out += escapeForMessage(match.file) + ":" + std::to_string(match.line) + ": " +
           quoteForMessage(match.id) + " matched loosely to " + quoteForMessage(match.matched) +
           "\n";
  }
  if (!report.partlyPlaced.empty()) {
    // The verb is part of the counted words so that it agrees: "1 individual is", "2 individuals
    // are".
    out += countOf(report.partlyPlaced.size(), "individual is", "individuals are") +
           " placed by some partitions and not by others" + (verbose ? ":" : "") + "\n";
    if (verbose) {
      for (const std::string& id : report.partlyPlaced) out += "  " + quoteForMessage(id) + "\n";
    }
  }
  return out;
}

// Has no verbose switch: the id lists are written in full, and an empty one appears as [], so the
// same keys are present whatever the outcome.
std::string importReportJson(const ImportReport& report) {
  // JSON arrays are written by hand: the document's values hold maps, not lists.
  std::string out = "{\"inputs\": [";
  const auto text = [&](std::string_view value) { appendJson(out, Value(Text(value))); };
  const auto list = [&](const std::vector<std::string>& values) {
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i) out += ", ";
      text(values[i]);
    }
    out += ']';
  };
  for (std::size_t i = 0; i < report.inputs.size(); ++i) {
    const ImportReport::Input& input = report.inputs[i];
    if (i) out += ", ";
    out += "{\"file\": ";
    text(input.name);
    out += ", \"format\": ";
    text(importFormatName(input.format));
    // The std::string is needed because a string literal cannot be joined with + to another C
    // string.
    out += std::string(", \"detected\": ") + (input.detected ? "true" : "false");
    out += ", \"partitions\": [";
    for (std::size_t j = 0; j < input.partitions.size(); ++j) {
      const ImportReport::Partition& partition = input.partitions[j];
      if (j) out += ", ";
      out += "{\"label\": ";
      text(partition.label);
      out += ", \"subsets\": " + std::to_string(partition.subsets) +
             ", \"placed\": " + std::to_string(partition.placed) +
             ", \"one_group\": " + (partition.oneGroup ? "true" : "false") +
             ", \"every_individual_alone\": " + (partition.everyoneAlone ? "true" : "false") +
             ", \"unplaced\": ";
      list(partition.unplaced);
      out += '}';
    }
    out += "]}";
  }
  out += "], \"loose_matches\": [";
  for (std::size_t i = 0; i < report.looseMatches.size(); ++i) {
    const LooseMatch& match = report.looseMatches[i];
    if (i) out += ", ";
    out += "{\"file\": ";
    text(match.file);
    out += ", \"line\": " + std::to_string(match.line) + ", \"id\": ";
    text(match.id);
    out += ", \"matched\": ";
    text(match.matched);
    out += '}';
  }
  out += "], \"into\": ";
  // An empty name, as when the import makes a new study, is written as null and not as an empty
  // string.
  if (report.into.empty()) {
    out += "null";
  } else {
    text(report.into);
  }
  out += ", \"added\": ";
  list(report.added);
  out += ", \"partly_placed\": ";
  list(report.partlyPlaced);
  out += "}\n";
  return out;
}

}  // namespace dovel
