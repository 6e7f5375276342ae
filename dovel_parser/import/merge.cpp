/*
 * Builds one new study by going through the inputs in order and leaving them unchanged. For each
 * input it settles the project name and date, then individuals, locations and synonyms, and last
 * the dovelitions. Individuals must come before dovelitions, because matching them fills the table
 * of renamed ids by which memberships are rewritten. Maps kept across inputs remember the loose
 * ids and labels already taken and which study first gave an individual or location.
 */
#include "dovel_parser/import/merge.h"

#include <unordered_map>
#include <unordered_set>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/number_text.h"
#include "dovel_parser/base/unicode.h"
#include "dovel_parser/document/layout.h"
#include "dovel_parser/import/import_text.h"

namespace dovel {

namespace {

// A project name or date that says something: not missing, null, or text of white space alone.
bool givesText(const Value* value) {
  if (!value || value->isNull()) return false;
  // A value that is neither null nor text counts as given, whatever it holds.
  return !value->isText() || !unicode::trimWhiteSpace(value->textView()).empty();
}

// A value as a message shows it.
std::string shownValue(const Value& value) {
  switch (value.kind()) {
    case Kind::Null:
      return "nothing";
    case Kind::Boolean:
      return value.asBool() ? "true" : "false";
    case Kind::Integer:
      return std::to_string(value.asInteger());
    case Kind::Real:
      return formatReal(value.asReal());
    case Kind::Text:
      return quoteForMessage(value.asText().view());
    case Kind::Map:
      return "a record";
  }
  return "a value";
}

// Carries the preference and the name of the study being merged in. currentName must point at that
// name before mergeRecord runs, since the error message dereferences it.
struct Merger {
  MergePreference preference;
  // Which study gave each merged value, for messages: by a key of the thing and the attribute.
  const std::string* currentName = nullptr;

  // Merges `from` into `into`, entry by entry; `what` names the record in messages, `firstName`
  // the study whose value stands in `into`.
  void mergeRecord(Map& into, const Map& from, const std::string& what, const std::string& intoName,
                   const Key* skip = nullptr) {
    for (const Entry& entry : from) {
      // The caller merges the skipped entry itself, one level deeper, instead of having it
      // compared as a single value.
      if (skip && entry.key == *skip) continue;
      Value* present = into.find(entry.key);
      if (!present) {
        into.appendNew(entry.key, entry.value);
      } else if (!(*present == entry.value)) {
        // With First neither branch applies, so the value already present stands. Equal values do
        // not get this far and are no conflict under any preference.
        if (preference == MergePreference::Last) {
          *present = entry.value;
        } else if (preference == MergePreference::None) {
          throw FormatError(what + ": " + quoteForMessage(entry.key.view()) + " is " +
                            shownValue(*present) + " in " + escapeForMessage(intoName) + " and " +
                            shownValue(entry.value) + " in " + escapeForMessage(*currentName) +
                            " (give --prefer first or --prefer last)");
        }
      }
    }
  }
};

// Gives the map under `key`, putting an empty one there when the entry is missing or is not a map.
// It also serves for the type records inside an individual.
Map& topLevel(Map& document, const Key& key) {
  Value* value = document.find(key);
  if (!value || !value->isMap()) {
    value = &document.set(key, Value(Map()));
  }
  return value->asMap();
}

// The reading counterpart of topLevel: the input is const, so a missing map is answered with a
// shared empty one, which is static so that the reference stays valid.
const Map& topLevelOf(const Map& document, const Key& key) {
  static const Map kEmpty;
  const Value* value = document.find(key);
  return value && value->isMap() ? value->asMap() : kEmpty;
}

}  // namespace

MergeResult mergeStudies(const std::vector<MergeInput>& inputs, IdMatch match,
                         MergePreference preference) {
  MergeResult result;
  if (inputs.empty()) return result;
  Map& document = result.dovel.dovelDict();
  Map& individuals = topLevel(document, keys::individuals);
  Map& dovelitions = topLevel(document, keys::dovelitions);
  Map& locations = topLevel(document, keys::locations);
  Map& synonyms = topLevel(document, keys::locationSynonyms);
  Merger merger{preference};

  // Who gave each individual and location first, for messages.
  std::unordered_map<std::string, const std::string*> individualFrom;
  std::unordered_map<std::string, const std::string*> locationFrom;
  std::unordered_map<std::string, std::string> loose;  // loose id → merged id
  std::unordered_set<std::string> labels;

  for (const MergeInput& input : inputs) {
    const Map& from = input.study->dovelDict();
    merger.currentName = &input.name;
    // The project name and date of the first study that gives them (of the last with --prefer
    // last). A new study holds them as empty text, which gives nothing.
    for (const Key* key : {&keys::projectName, &keys::date}) {
      const Value* value = from.find(*key);
      const Value* present = document.find(*key);
      // A differing name or date is not an error, even with None. For the dates "", "2020" and
      // "2021", None and First keep "2020" and Last ends with "2021"; an empty text coming later
      // replaces nothing.
      if (givesText(value) && (preference == MergePreference::Last || !givesText(present))) {
        document.set(*key, *value);
      }
    }

    // Individuals, matched by id; an id the study writes differently is renamed in its
    // memberships.
    std::unordered_map<std::string, Text> renamed;
    // Run over the whole study before its individuals are merged. Without it, two ids of the same
    // study could be folded into one individual by the loose lookup below.
    if (match == IdMatch::Loose) {
      LooseCollisionCheck check(input.name);
      for (const Entry& entry : topLevelOf(from, keys::individuals)) check.add(entry.key.view(), 0);
    }
    for (const Entry& entry : topLevelOf(from, keys::individuals)) {
      Text id = entry.key;
      // An exact match goes first, and the loose form is tried only when there is none. With "A_1"
      // merged already, an incoming "a 1" has the loose id "a_1", finds "A_1" and is merged under
      // that spelling, and the pair is reported.
      if (!individuals.contains(id) && match == IdMatch::Loose) {
        const auto found = loose.find(looseId(id.view()));
        if (found != loose.end()) {
          result.looseMatches.push_back({input.name, 0, id.str(), found->second});
          renamed.emplace(id.str(), Text(found->second));
          id = Text(found->second);
        }
      }
      Value* present = individuals.find(id);
      if (!present) {
        individuals.appendNew(id, entry.value);
        // The pointer refers to the name inside `inputs`, which outlives this map.
        individualFrom.emplace(id.str(), &input.name);
        // Registered under the spelling met first, which is the one later studies are matched to.
        if (match == IdMatch::Loose) loose.emplace(looseId(id.view()), id.str());
        continue;
      }
      const std::string& firstName = *individualFrom.at(id.str());
      const std::string what = "individual " + quoteForMessage(id.view());
      Map& record = present->asMap();
      const Map& incoming = entry.value.asMap();
      // Types are left out here, since compared whole, two studies that each add a different type
      // record would conflict. They are merged below record by record, then attribute by
      // attribute.
      merger.mergeRecord(record, incoming, what, firstName, &keys::types);
      const Value* incomingTypes = incoming.find(keys::types);
      if (incomingTypes && incomingTypes->isMap()) {
        // Reached only when the incoming study has types, so an individual without any gains no
        // empty map.
        Map& types = topLevel(record, keys::types);
        for (const Entry& type : incomingTypes->asMap()) {
          Value* presentType = types.find(type.key);
          if (!presentType) {
            types.appendNew(type.key, type.value);
          } else if (presentType->isMap() && type.value.isMap()) {
            merger.mergeRecord(presentType->asMap(), type.value.asMap(),
                               what + ", type record " + quoteForMessage(type.key.view()),
                               firstName);
          }
        }
      }
    }

    // Locations by locality, and the other names of localities.
    for (const Entry& entry : topLevelOf(from, keys::locations)) {
      Value* present = locations.find(entry.key);
      if (!present) {
        locations.appendNew(entry.key, entry.value);
        locationFrom.emplace(entry.key.str(), &input.name);
      } else if (present->isMap() && entry.value.isMap()) {
        merger.mergeRecord(present->asMap(), entry.value.asMap(),
                           "location " + quoteForMessage(entry.key.view()),
                           *locationFrom.at(entry.key.str()));
      }
    }
    {
      Map incoming;
      for (const Entry& entry : topLevelOf(from, keys::locationSynonyms)) {
        incoming.appendNew(entry.key, entry.value);
      }
      merger.mergeRecord(synonyms, incoming, "location synonyms", inputs.front().name);
    }

    // Dovelitions, renumbered after those before, labels made unique, members renamed.
    for (const Entry& entry : topLevelOf(from, keys::dovelitions)) {
      // The label and the members may change below, so the work is done on a copy and the input
      // stays as it was.
      Value copy = entry.value;
      if (Map* record = copy.mapOrNull()) {
        if (Value* label = record->find(keys::label); label && label->isText()) {
          const std::string wanted = label->asText().str();
          std::string unique = wanted;
          // Numbers start at 2 and go up until the label is free: three dovelitions labelled
          // "ASAP" become "ASAP", "ASAP 2" and "ASAP 3". The result is recorded too, so a later
          // label that is already "ASAP 2" is moved on as well.
          for (std::size_t n = 2; labels.count(unique); ++n) {
            unique = wanted + " " + std::to_string(n);
          }
          labels.insert(unique);
          if (unique != wanted) *label = Value(Text(unique));
        }
        Value* subsets = record->find(keys::subsets);
        // `renamed` holds this study's loose matches alone, and when it is empty the memberships
        // are right as they stand.
        if (!renamed.empty() && subsets && subsets->isMap()) {
          for (Entry& subset : subsets->asMap()) {
            Map* subsetRecord = subset.value.mapOrNull();
            Value* members = subsetRecord ? subsetRecord->find(keys::individuals) : nullptr;
            if (!members || !members->isMap()) continue;
            // The member map is rebuilt in its old order with the merged ids as keys. A member
            // left under its old spelling would point to an id that the merged individuals do not
            // have.
            Map renamedMembers;
            renamedMembers.reserve(members->asMap().size());
            for (const Entry& member : members->asMap()) {
              const auto found = renamed.find(member.key.str());
              renamedMembers.set(found == renamed.end() ? member.key : found->second, member.value);
            }
            *members = Value(std::move(renamedMembers));
          }
        }
      }
      // Keys are running numbers from 1, and the study's own keys are dropped. After a first study
      // with two dovelitions, those of the second start at "3".
      dovelitions.appendNew(Text(std::to_string(dovelitions.size() + 1)), std::move(copy));
    }
  }
  return result;
}

}  // namespace dovel
