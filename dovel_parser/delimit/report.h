// The report of a delimitation (MethodResult::report) in the three forms a person or a script
// reads: text lines "name: value" with nested figures indented under their heading, TSV rows
// "name<TAB>value" with a nested figure's name its path ("support / 1"), and one JSON object.
#pragma once

#include <string>
#include <string_view>

#include "dovel_parser/base/value.h"

namespace dovel::delimit {

std::string delimitReportText(const Map& report);
std::string delimitReportTsv(const Map& report);
std::string delimitReportJson(const Map& report);
// The report in the form named "text", "tsv" or "json"; another name raises ValueError.
std::string delimitReport(const Map& report, std::string_view form);

}  // namespace dovel::delimit
