// The delimitation methods that DovelParser runs itself, in one table that the command line, the
// partitions window and the bindings loop over: a method is one unit of this folder defining one
// `Method`, plus one line in method_list.h. A method reads a tree (PTP, mPTP, GMYC) or an
// alignment (distance thresholds), takes its settings by the names of its own option table, and
// gives one partition of the specimens it was given with the figures of what it did.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dovel_parser/base/value.h"
#include "dovel_parser/import/partition.h"
#include "dovel_parser/tree/newick.h"

namespace dovel {

struct Alignment;  // sequences/alignment.h

namespace delimit {

enum class MethodInput { Tree, Alignment };

// One setting of a method, as the command line offers it (`--minbr X`) and the window's dialog
// shows it.
struct MethodOption {
  const char* name;          // the long name without dashes: "minbr"
  const char* argument;      // what it takes ("X", "single|multi"), or nullptr for a flag
  const char* help;          // one line
  const char* defaultValue;  // as text, or nullptr when there is none
};

// The settings of one run, by option name: the value given, or "" for a flag that was given.
// Options not given are absent; each method applies its defaults.
class Settings {
 public:
  void set(std::string name, std::string value = {});
  bool has(std::string_view name) const;
  std::optional<std::string> value(std::string_view name) const;

 private:
  std::vector<std::pair<std::string, std::string>> values_;
};

// What a method is run on. Exactly one of `tree` and `alignment` is set, as `Method::input` says;
// `replicates` are the trees whose delimitations give each species its support (tree methods).
struct MethodInputs {
  std::string name;  // the file as messages name it
  const PhyloTree* tree = nullptr;
  const Alignment* alignment = nullptr;
  const std::vector<PhyloTree>* replicates = nullptr;
  std::string replicatesName;
  std::size_t threads = 0;  // 0: every core
  // Called with (done, total) as replicates are delimited; may be empty.
  std::function<void(std::size_t, std::size_t)> progress;
  // Set by another thread to stop early: the run then raises Cancelled.
  const std::atomic<bool>* cancel = nullptr;
};

struct MethodResult {
  // The delimitation as an importer would have read it: one group per species with its members
  // by specimen id, labelled "1", "2", … in the order of their first specimen; a group's support
  // (with `supportType` "support") when replicates were given; the partition's score and score
  // type ("mPTP score", "GMYC log-likelihood").
  ImportedPartition partition;
  // What was done, for the report: method, settings, scores, tests, counts, support, in the
  // order a person reads them. Rendered as text, TSV or JSON by delimitReport*.
  Map report;
};

// Written after the name in each method's definition (`const Method NAMEMethod
// DOVEL_METHOD_STORAGE = {...};`): the methods are then built before every other object of static
// storage, among them the option table of `dovel delimit`, which is made of their options.
#define DOVEL_METHOD_STORAGE __attribute__((init_priority(1000)))

struct Method {
  const char* name;   // "mptp", as `dovel delimit NAME` takes it, and the dovelition's label
  const char* title;  // "mPTP: multi-rate Poisson tree processes"
  MethodInput input;
  std::vector<MethodOption> options;
  MethodResult (*run)(const MethodInputs& inputs, const Settings& settings);
};

// Every method, in the order the command line lists them.
const std::vector<const Method*>& methods();
// The method of this name, or nullptr.
const Method* methodNamed(std::string_view name);

}  // namespace delimit
}  // namespace dovel
