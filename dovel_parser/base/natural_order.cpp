#include "dovel_parser/base/natural_order.h"

#include <algorithm>
#include <numeric>

#include "dovel_parser/base/value.h"

namespace dovel {

namespace {

bool isDigit(char c) noexcept {
  return c >= '0' && c <= '9';
}

// The end of the run that starts at `at`: digits, or other bytes.
std::size_t runEnd(std::string_view text, std::size_t at) noexcept {
  const bool digits = isDigit(text[at]);
  while (at < text.size() && isDigit(text[at]) == digits) ++at;
  return at;
}

// Two digit runs by value: without their leading zeros, the shorter is the smaller, and runs of
// one length compare digit by digit. Equal values: the run with fewer leading zeros first.
int compareDigits(std::string_view a, std::string_view b) noexcept {
  const std::size_t zerosA = std::min(a.find_first_not_of('0'), a.size());
  const std::size_t zerosB = std::min(b.find_first_not_of('0'), b.size());
  const std::string_view valueA = a.substr(zerosA);
  const std::string_view valueB = b.substr(zerosB);
  if (valueA.size() != valueB.size()) return valueA.size() < valueB.size() ? -1 : 1;
  if (const int order = valueA.compare(valueB); order != 0) return order;
  if (zerosA != zerosB) return zerosA < zerosB ? -1 : 1;
  return 0;
}

}  // namespace

bool naturalLess(std::string_view a, std::string_view b) noexcept {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const std::size_t endA = runEnd(a, i);
    const std::size_t endB = runEnd(b, j);
    const std::string_view runA = a.substr(i, endA - i);
    const std::string_view runB = b.substr(j, endB - j);
    int order = 0;
    if (isDigit(a[i]) && isDigit(b[j])) {
      order = compareDigits(runA, runB);
    } else {
      order = runA.compare(runB);
    }
    if (order != 0) return order < 0;
    i = endA;
    j = endB;
  }
  if (i < a.size() || j < b.size()) return j < b.size();
  return a < b;
}

std::vector<std::uint32_t> naturalOrder(const std::vector<Text>& labels) {
  std::vector<std::uint32_t> order(labels.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
    if (labels[x].isNull() || labels[y].isNull()) return labels[x].isNull() && !labels[y].isNull();
    return naturalLess(labels[x].view(), labels[y].view());
  });
  return order;
}

}  // namespace dovel
