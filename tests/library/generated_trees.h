// Trees made for the delimitation tests, by seed: species as Kingman coalescents of a few tips to
// a few dozen, each with its own coalescent rate, grafted on a Yule backbone; the text as Newick
// with lengths to six decimals, some of them set to exactly the minimum branch length, to 0, or
// to one repeated value, so that ties and left-out branches occur. The same seed gives the same
// text on every machine.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace dovel::testing {

struct TreeShape {
  std::uint32_t seed = 1;
  std::size_t tips = 20;
  bool unrooted = true;  // three branches at the root
  double odd = 0.1;      // the share of branches set to minbr, to 0 or to 0.01
  double minbr = 0.0001;
};

class TreeMaker {
 public:
  explicit TreeMaker(const TreeShape& shape) : shape_(shape), random_(shape.seed) {}

  std::string newick() {
    std::vector<std::string> names;
    for (std::size_t t = 0; t < shape_.tips; ++t) names.push_back("t" + std::to_string(t));
    std::shuffle(names.begin(), names.end(), random_);
    // Species of varied sizes, each a coalescent of its own rate.
    static const std::size_t kSizes[] = {1, 1, 2, 3, 5, 8, 13, 30};
    static const double kRates[] = {50, 200, 1000, 5000};
    std::vector<Part> parts;
    for (std::size_t at = 0; at < names.size();) {
      const std::size_t size = std::min(names.size() - at, kSizes[pick(8)]);
      std::vector<Part> members;
      for (std::size_t i = 0; i < size; ++i) members.push_back({names[at + i], 0.0});
      parts.push_back(merge(std::move(members), kRates[pick(4)], 0.0));
      at += size;
    }
    double height = 0;
    for (const Part& part : parts) height = std::max(height, part.height);
    const Part top = mergeAbove(std::move(parts), height, shape_.unrooted ? 3 : 1);
    return top.text + ";";
  }

 private:
  struct Part {
    std::string text;
    double height;
  };

  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }
  double uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(random_); }

  std::string length(double value) {
    const double draw = uniform();
    if (draw < shape_.odd / 3)
      value = shape_.minbr;
    else if (draw < 2 * shape_.odd / 3)
      value = 0.0;
    else if (draw < shape_.odd)
      value = 0.01;
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", std::max(value, 0.0));
    return text;
  }

  std::string join(const Part& a, const Part& b, double height) {
    return "(" + a.text + ":" + length(height - a.height) + "," + b.text + ":" +
           length(height - b.height) + ")";
  }

  // Random pairs joined at heights growing by exponential waits of the given rate per pair.
  Part merge(std::vector<Part> items, double rate, double height) {
    while (items.size() > 1) {
      const double k = static_cast<double>(items.size());
      height += std::exponential_distribution<double>(rate * k * (k - 1) / 2)(random_);
      const std::size_t i = pick(items.size());
      std::swap(items[i], items.back());
      Part a = items.back();
      items.pop_back();
      const std::size_t j = pick(items.size());
      items[j] = Part{join(a, items[j], height), height};
    }
    return items.front();
  }

  // The backbone: species joined by a Yule process above the highest of them, down to `left`
  // parts, which the root then holds.
  Part mergeAbove(std::vector<Part> items, double height, std::size_t left) {
    while (items.size() > left) {
      height +=
          std::exponential_distribution<double>(20.0 * static_cast<double>(items.size()))(random_);
      const std::size_t i = pick(items.size());
      std::swap(items[i], items.back());
      Part a = items.back();
      items.pop_back();
      const std::size_t j = pick(items.size());
      items[j] = Part{join(a, items[j], height), height};
    }
    if (items.size() == 1) return items.front();
    std::string text = "(";
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i > 0) text += ",";
      text += items[i].text + ":" + length(height - items[i].height + 0.01 * uniform());
    }
    return Part{text + ")", height};
  }

  TreeShape shape_;
  std::mt19937 random_;
};

inline std::string generatedTree(const TreeShape& shape) {
  return TreeMaker(shape).newick();
}

}  // namespace dovel::testing
