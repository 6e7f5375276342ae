/*
 * Turns a report, a map whose values may be maps themselves, into one string in the form asked
 * for. The text and TSV forms walk the map recursively and share one rendering of single values,
 * while JSON is left to toJson. Nothing is kept between calls: a walk appends to a string that its
 * caller owns.
 */
#include "dovel_parser/delimit/report.h"

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/number_text.h"
#include "dovel_parser/forms/json.h"

namespace dovel::delimit {
namespace {

// A map has no one-line text and gives an empty string here, as null does; both walkers descend
// into maps before they call this.
std::string valueText(const Value& value) {
  switch (value.kind()) {
    case Kind::Null:
      return "";
    case Kind::Boolean:
      return value.asBool() ? "yes" : "no";
    case Kind::Integer:
      return std::to_string(value.asInteger());
    case Kind::Real:
      return formatReal(value.asReal());
    case Kind::Text:
      return std::string(value.textView());
    case Kind::Map:
      break;
  }
  return "";
}

void appendText(std::string& out, const Map& map, std::size_t depth) {
  for (const Entry& entry : map) {
    out.append(2 * depth, ' ');
    out += entry.key.view();
    out += ':';
    if (const Map* nested = entry.value.mapOrNull()) {
      out += '\n';
      appendText(out, *nested, depth + 1);
      continue;
    }
    out += ' ';
    out += valueText(entry.value);
    out += '\n';
  }
}

// A cell of TSV holds no tab or line break.
std::string cell(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// An entry "1" inside "support" becomes the row "support / 1". A nested map writes no row of its
// own, so an empty one leaves no trace here, while the text form still shows its heading.
void appendTsv(std::string& out, const Map& map, const std::string& path) {
  for (const Entry& entry : map) {
    const std::string name =
        path.empty() ? std::string(entry.key.view()) : path + " / " + std::string(entry.key.view());
    if (const Map* nested = entry.value.mapOrNull()) {
      appendTsv(out, *nested, name);
      continue;
    }
    out += cell(name) + '\t' + cell(valueText(entry.value)) + '\n';
  }
}

}  // namespace

std::string delimitReportText(const Map& report) {
  std::string out;
  appendText(out, report, 0);
  return out;
}

std::string delimitReportTsv(const Map& report) {
  std::string out = "item\tvalue\n";
  appendTsv(out, report, "");
  return out;
}

std::string delimitReportJson(const Map& report) {
  return toJson(report) + '\n';
}

std::string delimitReport(const Map& report, std::string_view form) {
  if (form == "text") return delimitReportText(report);
  if (form == "tsv") return delimitReportTsv(report);
  if (form == "json") return delimitReportJson(report);
  throw ValueError("no report form \"" + std::string(form) + "\": text, tsv or json");
}

}  // namespace dovel::delimit
