// Small helpers of the widget kit: a map whose entries are reached by name, a marker for replaced
// operations, and the chain of causes behind a failure, for error reports.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

namespace common {

// A map from name to value that keeps the order of insertion and offers every entry by its name:
// `widgets["header"]`, `widgets.at("header")`. Storing under a name already present replaces the
// value in its place.
template <typename Value>
class AttrDict {
 public:
  using Entry = std::pair<QString, Value>;

  AttrDict() = default;
  AttrDict(std::initializer_list<Entry> entries) {
    for (const auto& [name, value] : entries) set(name, value);
  }

  // Adds or replaces the entry of that name.
  void set(const QString& name, Value value) {
    if (const auto found = index_.constFind(name); found != index_.cend()) {
      entries_[*found].second = std::move(value);
      return;
    }
    index_.insert(name, entries_.size());
    entries_.emplace_back(name, std::move(value));
  }

  // The entry of that name, added with a default value when the map lacks it.
  Value& operator[](const QString& name) {
    if (const auto found = index_.constFind(name); found != index_.cend())
      return entries_[*found].second;
    set(name, Value{});
    return entries_.back().second;
  }

  // The entry of that name; a name the map lacks is an error.
  const Value& at(const QString& name) const {
    const auto found = index_.constFind(name);
    if (found == index_.cend()) throw std::out_of_range("No entry named " + name.toStdString());
    return entries_[*found].second;
  }
  Value& at(const QString& name) { return const_cast<Value&>(std::as_const(*this).at(name)); }

  bool contains(const QString& name) const { return index_.contains(name); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  QStringList keys() const {
    QStringList names;
    for (const auto& entry : entries_) names.append(entry.first);
    return names;
  }

  auto begin() const { return entries_.cbegin(); }
  auto end() const { return entries_.cend(); }

 private:
  std::vector<Entry> entries_;
  QHash<QString, std::size_t> index_;
};

// Marks an operation that takes the place of one of a base class; it hands the operation back
// unchanged and has no other effect.
template <typename Operation>
constexpr Operation&& override(Operation&& operation) noexcept {
  return std::forward<Operation>(operation);
}

// One failure of a chain: what kind it is, what it says and where in the code it arose (empty
// where that is not known).
struct ExceptionLink {
  QString kind;
  QString message;
  QString where;
};

// Tells the kind, message and place of one failure. A program whose errors know their place
// supplies its own; the kit's own knows the class name and the message.
using ExceptionDescriber = std::function<ExceptionLink(const std::exception&)>;

// The kind of a failure is the name of its class, such as "std::runtime_error".
ExceptionLink describeException(const std::exception& exception);

// The failure and the causes nested in it (std::throw_with_nested), causes first, so the last
// link is the failure itself. A cause that is not a std::exception is listed as an unknown failure.
std::vector<ExceptionLink> exceptionChain(const std::exception& exception,
                                          const ExceptionDescriber& describe = describeException);

// The chain as text for people, one paragraph per failure, causes first.
QString exceptionReport(const std::exception& exception,
                        const ExceptionDescriber& describe = describeException);

}  // namespace common
