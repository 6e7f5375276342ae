// What the commands on alignments (distance, delimit threshold, gap) read from their options in
// the same way: the model of --model and the deletion rule of --complete-deletion.
#pragma once

#include <string>

#include "dovel_parser/base/message_text.h"
#include "dovel_parser/cli/command.h"
#include "dovel_parser/sequences/distance.h"

namespace dovel::cli {

inline DistanceModel modelOption(const Arguments& arguments) {
  const std::string name = arguments.value("model").value_or("raw");
  const std::optional<DistanceModel> model = distanceModelFromName(name);
  if (!model) {
    throw UsageError("--model takes raw, JC69, K80 or TN93, not " + escapeForMessage(name));
  }
  return *model;
}

inline DistanceSettings distanceSettingsOf(const Arguments& arguments) {
  DistanceSettings settings;
  settings.model = modelOption(arguments);
  settings.completeDeletion = arguments.has("complete-deletion");
  return settings;
}

inline constexpr const char* kModelHelp =
    "the distance: raw (the share of differing sites, the default), JC69, K80 or TN93";
inline constexpr const char* kDeletionHelp =
    "leave out of every pair the sites where any sequence lacks a base (else only those where "
    "one of the pair does)";

}  // namespace dovel::cli
