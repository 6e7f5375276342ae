// The natural order of labels, as people sort them: runs of decimal digits compare by their value,
// so that subset "2" comes before "10" and "north 9" before "north 10".
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace dovel {

class Text;

// Whether `a` comes before `b`: the texts are cut into runs of ASCII digits and runs of other
// bytes; digit runs compare by value (then the one with fewer leading zeros first), other runs
// byte by byte. Texts equal in that order compare byte by byte.
bool naturalLess(std::string_view a, std::string_view b) noexcept;

// The positions of the labels in natural order (a null label first); labels equal in it keep
// their order.
std::vector<std::uint32_t> naturalOrder(const std::vector<Text>& labels);

}  // namespace dovel
