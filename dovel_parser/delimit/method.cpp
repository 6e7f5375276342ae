/*
 * Expands one method list twice, into declarations and then into a table of addresses in list
 * order, and keeps a run's settings as pairs searched by name.
 */
#include "dovel_parser/delimit/method.h"

#include <algorithm>

namespace dovel::delimit {

#define DOVEL_METHOD(NAME) extern const Method NAME##Method;
#include "dovel_parser/delimit/method_list.h"
#undef DOVEL_METHOD

void Settings::set(std::string name, std::string value) {
  // Replacing in place keeps each name unique, so value() can stop at its first match: "minbr" set
  // to 1, then 2, yields 2.
  for (auto& entry : values_) {
    if (entry.first == name) {
      entry.second = std::move(value);
      return;
    }
  }
  values_.emplace_back(std::move(name), std::move(value));
}

bool Settings::has(std::string_view name) const {
  return value(name).has_value();
}

std::optional<std::string> Settings::value(std::string_view name) const {
  for (const auto& entry : values_) {
    if (entry.first == name) return entry.second;
  }
  return std::nullopt;
}

const std::vector<const Method*>& methods() {
  // Built on the first call from addresses alone, so it reads no Method while filling.
  static const std::vector<const Method*> all = {
#define DOVEL_METHOD(NAME) &NAME##Method,
#include "dovel_parser/delimit/method_list.h"
#undef DOVEL_METHOD
  };
  return all;
}

const Method* methodNamed(std::string_view name) {
  const auto& all = methods();
  const auto found = std::find_if(all.begin(), all.end(),
                                  [&](const Method* method) { return method->name == name; });
  return found == all.end() ? nullptr : *found;
}

}  // namespace dovel::delimit
