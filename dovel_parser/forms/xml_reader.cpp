#include "dovel_parser/forms/xml_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "dovel_parser/base/arena.h"
#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/number_text.h"
#include "dovel_parser/base/unicode.h"
#include "dovel_parser/document/builder.h"
#include "dovel_parser/document/dataset.h"
#include "dovel_parser/document/source_positions.h"
#include "dovel_parser/forms/xml_expat.h"

namespace dovel {

namespace {

using ValueType = DovelParserXML::ValueType;

// The elements the walk acts on; every other element is Other.
enum class ElementKind : std::uint8_t {
  Other,
  ProjectName,
  Date,
  Individuals,
  Individual,
  Type,
  Dovelitions,
  Dovelition,
  Remarks,
  Subsets,
  Subset,
  Locations,
  Coordinates,
};

// One shared Text for every vocabulary name, so the records of a large file share their names.
struct Vocabulary {
  using NameEntry = DovelParserXML::NameEntry;

  std::vector<NameEntry> keyMap;
  std::unordered_map<std::string_view, std::string_view> keyMapInverse;
  std::unordered_map<std::string_view, ValueType> castMap;
  std::unordered_map<std::string_view, Text> texts;  // canonical name (and the score) → its Text
  std::unordered_map<std::string_view, ElementKind> elements;
  std::vector<std::string> lowerCaseNames;  // what keyMapInverse finds by

  const Text& text(std::string_view name) const { return texts.at(name); }

  Vocabulary() {
    // The names the form gives the document's keys and its own elements, record by record as
    // the layout lists them: the element wrapping the records, the element of one, the attribute
    // carrying its key, then the entries it gives a place (but the maps nested in it, which are
    // records of their own, and the names that match only as written).
    std::vector<const Key*> canonical;
    const auto list = [&](const Key* name) {
      if (!name) return;
      for (const Key* listed : canonical) {
        if (*listed == *name) return;
      }
      canonical.push_back(name);
    };
    for (const RecordShape& shape : kRecordShapes) {
      if (shape.wrapped) list(shape.collection);
      list(shape.element);
      list(shape.identity);
      for (const KeyRow& row : kKeyRows) {
        if (row.record == shape.record && row.place != Place::Nested && row.xmlCase == Case::Any)
          list(&row.key);
      }
    }
    lowerCaseNames.reserve(canonical.size());
    for (const Key* name : canonical) {
      keyMap.push_back({*name, {}});
      keyMapInverse.emplace(lowerCaseNames.emplace_back(unicode::lowerCase(*name)), *name);
      texts.emplace(*name, *name);
    }
    for (const Rename& rename : kXmlAttributeRenames) {
      for (NameEntry& entry : keyMap) {
        if (entry.canonical == rename.key.view()) entry.synonyms.push_back(rename.formName);
      }
      keyMapInverse.emplace(rename.formName, rename.key);
    }
    // A name reads as a number wherever it stands (a score as a real, an accuracy as an
    // integer); every entry a record gives a place shares its text, the score and the types map
    // (an entry the reader adds, not an XML name) among them.
    for (const KeyRow& row : kKeyRows) {
      if (row.reading == Reading::Real) castMap.emplace(row.key, ValueType::Real);
      if (row.reading == Reading::Integer) castMap.emplace(row.key, ValueType::Integer);
      texts.emplace(row.key, row.key);
    }
    elements = {
        {keys::projectName, ElementKind::ProjectName},
        {keys::date, ElementKind::Date},
        {keys::individuals, ElementKind::Individuals},
        {xmlNames::individual, ElementKind::Individual},
        {xmlNames::type, ElementKind::Type},
        {keys::dovelitions, ElementKind::Dovelitions},
        {xmlNames::dovelition, ElementKind::Dovelition},
        {keys::remarks, ElementKind::Remarks},
        {keys::subsets, ElementKind::Subsets},
        {xmlNames::subset, ElementKind::Subset},
        {keys::locations, ElementKind::Locations},
        {xmlNames::coordinates, ElementKind::Coordinates},
    };
  }
};

const Vocabulary& vocabulary() {
  static const Vocabulary instance;
  return instance;
}

// A name in a namespace, "uri\x01local" as the parser reports it, in Clark notation: "{uri}local".
std::string clarkName(std::string_view reported, std::size_t separator) {
  std::string name;
  name.reserve(reported.size() + 1);
  name += '{';
  name += reported.substr(0, separator);
  name += '}';
  name += reported.substr(separator + 1);
  return name;
}

std::string displayName(std::string_view reported) {
  const std::size_t separator = reported.find(kNamespaceSeparator);
  return separator == reported.npos ? std::string(reported) : clarkName(reported, separator);
}

struct NameInfo {
  Text name;  // translated
  ValueType type = ValueType::Text;
  ElementKind kind = ElementKind::Other;
};

NameInfo describeName(std::string_view reported) {
  const Vocabulary& words = vocabulary();
  NameInfo info;
  const std::size_t separator = reported.find(kNamespaceSeparator);
  if (separator != reported.npos) {
    // A name in a namespace matches no name of the vocabulary.
    info.name = Text(clarkName(reported, separator));
    return info;
  }
  const auto canonical = words.keyMapInverse.find(unicode::lowerCase(reported));
  if (canonical != words.keyMapInverse.end()) {
    info.name = words.text(canonical->second);
  } else if (const auto shared = words.texts.find(reported); shared != words.texts.end()) {
    info.name = shared->second;  // the score, which the table does not translate
  } else {
    info.name = Text(reported);
  }
  if (const auto type = words.castMap.find(info.name.view()); type != words.castMap.end()) {
    info.type = type->second;
  }
  if (const auto kind = words.elements.find(info.name.view()); kind != words.elements.end()) {
    info.kind = kind->second;
  }
  return info;
}

// Reads a value by its type; ValueError from the number text rules when it does not read.
Value convert(ValueType type, std::string_view value) {
  switch (type) {
    case ValueType::Real:
      return Value(parseReal(value));
    case ValueType::Integer:
      return Value(static_cast<long long>(parseInteger(value)));
    case ValueType::Text:
      break;
  }
  return Value(Text(value));
}

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return Text::hashOf(text); }
};

// Turns the attributes of an element into a record, sharing names and short values.
class AttributeReader {
 public:
  // `parser` gives the place of the element for messages; null outside a walk.
  // `build` shares the texts of the values.
  AttributeReader(const ExpatParser* parser, DocumentBuilder& build)
      : parser_(parser), build_(build) {}

  // The translated name (and its type and element kind) of a name as the parser reports it.
  const NameInfo& name(const char* reported) {
    // A large file repeats a handful of names over and over: compare with the last few first.
    for (const RecentName& recent : recent_) {
      if (recent.info && std::strcmp(recent.text.c_str(), reported) == 0) return *recent.info;
    }
    const std::string_view view(reported);
    if (const auto known = names_.find(view); known != names_.end()) {
      remember(known->first, known->second);
      return known->second;
    }
    if (names_.size() < kMaxCachedNames) {
      const auto added = names_.emplace(std::string(view), describeName(view)).first;
      remember(added->first, added->second);
      return added->second;
    }
    uncached_ = describeName(view);
    return uncached_;
  }

  // The identity value (null when `identity` is null or absent) and the record of the other
  // attributes, with room for `extra` entries that the reader adds.
  std::pair<Text, Map> read(const char* const* attributes, const Text* identity,
                            std::size_t extra) {
    return read(attributes, identity, extra,
                [this](std::string_view text) { return intern(text); });
  }

  // The same, with the identity value's text turned into the key by `keyOf`.
  template <typename KeyOf>
  std::pair<Text, Map> read(const char* const* attributes, const Text* identity, std::size_t extra,
                            const KeyOf& keyOf) {
    collect(attributes);
    Text key;
    std::size_t identityAt = found_.size();
    if (identity) {
      for (std::size_t i = 0; i < found_.size(); ++i) {
        if (found_[i].name == *identity) {
          identityAt = i;
          key = keyOf(found_[i].value);  // identity attributes are untyped: always text
          break;
        }
      }
    }
    Map record;
    record.reserve(found_.size() - (identityAt < found_.size() ? 1 : 0) + extra);
    for (std::size_t i = 0; i < found_.size(); ++i) {
      if (i != identityAt) record.appendNew(found_[i].name, value(found_[i]));
    }
    return {std::move(key), std::move(record)};
  }

  Text intern(std::string_view text) { return build_.intern(text); }

 private:
  static constexpr std::size_t kMaxCachedNames = 1 << 16;
  static constexpr std::size_t kLinearSearchUpTo = 16;

  struct Found {
    Text name;
    ValueType type;
    const char* reported;  // the name as written, for messages
    const char* value;
  };

  // The attributes by translated name, in document order; an attribute whose name translates like
  // an earlier one keeps the earlier one's place and takes its own value.
  void collect(const char* const* attributes) {
    found_.clear();
    positions_.clear();
    for (std::size_t i = 0; attributes[i]; i += 2) {
      const NameInfo& info = name(attributes[i]);
      const std::size_t at = position(info.name);
      if (at < found_.size()) {
        found_[at].type = info.type;
        found_[at].reported = attributes[i];
        found_[at].value = attributes[i + 1];
      } else {
        found_.push_back({info.name, info.type, attributes[i], attributes[i + 1]});
        if (!positions_.empty() || found_.size() > kLinearSearchUpTo) index(found_.size() - 1);
      }
    }
  }

  std::size_t position(const Text& name) {
    if (found_.size() <= kLinearSearchUpTo) {
      for (std::size_t i = 0; i < found_.size(); ++i) {
        if (found_[i].name == name) return i;
      }
      return found_.size();
    }
    const Value* at = positions_.find(name);
    return at ? static_cast<std::size_t>(at->asInteger()) : found_.size();
  }

  // Elements with many attributes find repeated names through a map instead of a scan.
  void index(std::size_t last) {
    if (positions_.empty()) {
      for (std::size_t i = 0; i < last; ++i) {
        positions_.appendNew(found_[i].name, Value(static_cast<long long>(i)));
      }
    }
    positions_.appendNew(found_[last].name, Value(static_cast<long long>(last)));
  }

  Value value(const Found& attribute) {
    if (attribute.type == ValueType::Text) return Value(intern(attribute.value));
    try {
      return convert(attribute.type, attribute.value);
    } catch (const ValueError& error) {
      std::string message = parser_ ? parser_->location() + ": " : std::string();
      message +=
          "attribute " + quoteForMessage(displayName(attribute.reported)) + ": " + error.what();
      throwWithCause(ValueError(message));
    }
  }

  struct RecentName {
    std::string text;
    const NameInfo* info = nullptr;
  };

  void remember(const std::string& text, const NameInfo& info) {
    RecentName& slot = recent_[nextRecent_++ % recent_.size()];
    slot.text = text;
    slot.info = &info;
  }

  const ExpatParser* parser_;
  DocumentBuilder& build_;
  std::array<RecentName, 4> recent_;
  std::size_t nextRecent_ = 0;
  std::unordered_map<std::string, NameInfo, StringHash, std::equal_to<>> names_;
  NameInfo uncached_;
  std::vector<Found> found_;
  Map positions_;
};

// The walk over the events of one file: a stack of levels, each acting on the start events of a
// few elements and ending at the first end event of its own element's name. Levels nest at most
// five deep, whatever the depth of the elements, so nothing here grows with the nesting.
//
// A walk that settles well-formedness reads and tells a text that is XML from one that is not in
// the same parse: a failure of the content (a value that does not read, …) does not end the
// parse. The walk lets go of the document and leaves the rest of the parse to the parser alone,
// which settles whether the text is well-formed; only then is the failure raised, for a text that
// is XML.
class XmlWalk final : public XmlEventHandler {
 public:
  enum class Mode : std::uint8_t { StopAtFailure, SettleWellFormedness };

  XmlWalk(Map& document, bool recordPlaces, Mode mode)
      : tokenizer_(*this),
        document_(document),
        build_(document, recordPlaces),
        attributes_(&tokenizer_, build_),
        mode_(mode) {
    // Settling well-formedness, the trial reads past what it would refuse: a text that is not
    // XML to its end is no XML document, whatever its first line declares.
    tokenizer_.setRefusalsDeferred(mode == Mode::SettleWellFormedness);
    const Vocabulary& words = vocabulary();
    projectName_ = document.find(keys::projectName);
    date_ = document.find(keys::date);
    id_ = &words.text(xmlNames::id);
    status_ = &words.text(xmlNames::status);
    label_ = &words.text(xmlNames::label);
    ref_ = &words.text(xmlNames::ref);
    locality_ = &words.text(xmlNames::locality);
  }

  // Walks the events of what `parse` hands the tokenizer (a file or a text in memory). Settling
  // well-formedness, gives the parser's verdict on a text that is not well-formed instead of
  // raising it, whatever failed before; a text that is XML raises the first failure.
  // The places of the records read, when they were recorded.
  std::optional<SourcePositions> takePositions() { return build_.takePositions(); }

  template <typename Parse>
  std::optional<XmlSyntaxError> run(const Parse& parse) {
    levels_.push_back(Level::Root);
    try {
      parse(tokenizer_);
    } catch (const XmlSyntaxError& verdict) {
      if (mode_ == Mode::StopAtFailure) throw;
      return verdict;
    } catch (const XmlRefusedError&) {
      // Refused as it stands, but XML: the failure met before the refusal comes first, as it
      // does when the walk stops at it.
      if (failure_ && failureBeforeRefusal_) std::rethrow_exception(failure_);
      throw;
    }
    if (failure_) std::rethrow_exception(failure_);
    finishText();
    return std::nullopt;
  }

  void startElement(const char* name, const char** attributes) override {
    guarded([&] { start(name, attributes); });
  }

  void endElement(const char* name) override {
    guarded([&] { end(name); });
  }

  void characterData(std::string_view text) override {
    guarded([&] {
      text_.append(text);
      sawText_ = true;
    });
  }

 private:
  // Acts on an event; settling well-formedness, a failure of the content sets the walk aside
  // instead of ending the parse. Memory that runs out ends it: the caller decides what then.
  template <typename Act>
  void guarded(const Act& act) {
    if (mode_ == Mode::StopAtFailure) return act();
    try {
      act();
    } catch (const std::bad_alloc&) {
      throw;
    } catch (...) {
      failure_ = std::current_exception();
      failureBeforeRefusal_ = !tokenizer_.hasDeferredRefusal();
      tokenizer_.detachHandler();
      textTarget_ = TextTarget::None;
      document_.clear();  // what was read is lost anyway; the rest of the trial needs little
    }
  }

  void start(const char* name, const char** attributes) {
    finishText();
    const ElementKind kind = attributes_.name(name).kind;
    switch (levels_.back()) {
      case Level::Root:
        if (kind == ElementKind::ProjectName) parseProjectName();
        if (kind == ElementKind::Date) parseDate();
        if (kind == ElementKind::Individuals) parseIndividuals();
        if (kind == ElementKind::Dovelitions) parseDovelitions();
        if (kind == ElementKind::Locations) parseLocations();
        break;
      case Level::Individuals:
        if (kind == ElementKind::Individual) parseIndividual(attributes);
        break;
      case Level::Individual:
        if (kind == ElementKind::Type) parseIndividualType(attributes);
        break;
      case Level::Dovelitions:
        if (kind == ElementKind::Dovelition) parseDovelition(attributes);
        break;
      case Level::Dovelition:
        if (kind == ElementKind::Remarks) parseRemark();
        if (kind == ElementKind::Subsets) parseSubsets();
        break;
      case Level::Subsets:
        if (kind == ElementKind::Subset) parseSubset(attributes);
        break;
      case Level::Subset:
        if (kind == ElementKind::Individual) parseSubsetIndividual(attributes);
        break;
      case Level::Locations:
        if (kind == ElementKind::Coordinates) parseCoordinates(attributes);
        break;
    }
  }

  void end(const char* name) {
    finishText();
    if (ownElement(levels_.back()) == attributes_.name(name).kind) levels_.pop_back();
  }

  enum class Level : std::uint8_t {
    Root,
    Individuals,
    Individual,
    Dovelitions,
    Dovelition,
    Subsets,
    Subset,
    Locations,
  };
  // Which text content is being collected.
  enum class TextTarget : std::uint8_t { None, ProjectName, Date, Remarks };

  // The element whose end event ends the level; none for the root level, which runs to the end
  // of the file.
  static std::optional<ElementKind> ownElement(Level level) {
    switch (level) {
      case Level::Root:
        break;
      case Level::Individuals:
        return ElementKind::Individuals;
      case Level::Individual:
        return ElementKind::Individual;
      case Level::Dovelitions:
        return ElementKind::Dovelitions;
      case Level::Dovelition:
        return ElementKind::Dovelition;
      case Level::Subsets:
        return ElementKind::Subsets;
      case Level::Subset:
        return ElementKind::Subset;
      case Level::Locations:
        return ElementKind::Locations;
    }
    return std::nullopt;
  }

  // ---- Text content: the character data up to the first child element or the end tag ----

  void beginText(TextTarget target) {
    textTarget_ = target;
    text_.clear();
    sawText_ = false;
    tokenizer_.setCharacterDataEnabled(true);
  }

  void finishText() {
    if (textTarget_ == TextTarget::None) return;
    Value content = sawText_ ? Value(Text(text_)) : Value();
    switch (textTarget_) {
      case TextTarget::ProjectName:
        *projectName_ = std::move(content);
        break;
      case TextTarget::Date:
        *date_ = std::move(content);
        break;
      case TextTarget::Remarks:
        build_.setInLast(Record::Dovelition, keys::remarks, std::move(content));
        break;
      case TextTarget::None:
        break;
    }
    textTarget_ = TextTarget::None;
    tokenizer_.setCharacterDataEnabled(false);
    if (text_.capacity() > kKeptTextCapacity) std::string().swap(text_);
  }

  // ---- Actions ----

  void parseProjectName() { beginText(TextTarget::ProjectName); }
  void parseDate() { beginText(TextTarget::Date); }

  // Where the element being started begins, when places are logged.
  SourcePlace here() const noexcept {
    return build_.logging() ? SourcePlace{tokenizer_.line(), tokenizer_.column()} : SourcePlace{};
  }

  void parseIndividuals() {
    build_.startIndividuals();
    levels_.push_back(Level::Individuals);
  }

  void parseIndividual(const char* const* attributes) {
    auto [id, record] = attributes_.read(attributes, id_, 1);
    build_.addIndividual(std::move(id), std::move(record), here());
    levels_.push_back(Level::Individual);
  }

  void parseIndividualType(const char* const* attributes) {
    auto [status, record] = attributes_.read(attributes, status_, 0);
    build_.addType(std::move(status), std::move(record), here());
  }

  void parseDovelitions() {
    build_.startDovelitions();
    levels_.push_back(Level::Dovelitions);
  }

  void parseDovelition(const char* const* attributes) {
    auto [ignored, record] = attributes_.read(attributes, nullptr, 2);
    record.set(keys::remarks, Value());
    build_.addDovelition(std::move(record), here());
    levels_.push_back(Level::Dovelition);
  }

  void parseRemark() { beginText(TextTarget::Remarks); }

  void parseSubsets() {
    build_.startSubsets();
    levels_.push_back(Level::Subsets);
  }

  void parseSubset(const char* const* attributes) {
    auto [label, record] = attributes_.read(attributes, label_, 1);
    build_.addSubset(std::move(label), std::move(record), here());
    levels_.push_back(Level::Subset);
  }

  void parseSubsetIndividual(const char* const* attributes) {
    auto [ref, record] = attributes_.read(
        attributes, ref_, 0, [this](std::string_view text) { return build_.memberKey(text); });
    build_.addMember(std::move(ref), std::move(record), here());
  }

  void parseLocations() {
    build_.startLocations();
    levels_.push_back(Level::Locations);
  }

  void parseCoordinates(const char* const* attributes) {
    auto [locality, record] = attributes_.read(attributes, locality_, 0);
    const Value* synonyms = record.find(keys::synonyms);
    const std::string_view list = synonyms ? synonyms->textView() : std::string_view();
    build_.addLocation(std::move(locality), std::move(record), list, here());
  }

  static constexpr std::size_t kKeptTextCapacity = std::size_t{1} << 20;

  ExpatParser tokenizer_;
  Map& document_;
  DocumentBuilder build_;
  AttributeReader attributes_;
  std::vector<Level> levels_;
  Mode mode_;
  std::exception_ptr failure_;        // the failure the walk was set aside for
  bool failureBeforeRefusal_ = true;  // met before the trial passed over a refusal

  // The document's text entries; the document never grows, so these stay where they are.
  Value* projectName_;
  Value* date_;

  // Identity attribute names.
  const Text* id_;
  const Text* status_;
  const Text* label_;
  const Text* ref_;
  const Text* locality_;

  TextTarget textTarget_ = TextTarget::None;
  std::string text_;
  bool sawText_ = false;
};

}  // namespace

DovelParserXML::DovelParserXML(std::filesystem::path dovelFile, const ReadOptions& options)
    : dovelFile_(std::move(dovelFile)), recordPlaces_(options.positions) {}

DovelParserXML::DovelParserXML(std::string_view text, std::string displayName,
                               const ReadOptions& options)
    : dovelFile_(std::move(displayName)), text_(text), recordPlaces_(options.positions) {}

Map DovelParserXML::generateData() {
  read(false);
  return std::move(dovelDict_);
}

std::variant<Map, XmlSyntaxError> DovelParserXML::generateDataIfWellFormed() {
  std::optional<XmlSyntaxError> verdict = read(true);
  if (verdict) return std::move(*verdict);
  return std::move(dovelDict_);
}

std::optional<XmlSyntaxError> DovelParserXML::read(bool settleWellFormedness) {
  // The document's texts and records come from large blocks that it owns (arena.h).
  const ArenaScope documentMemory;
  // parseRoot: the six keys with their initial values, whatever the file holds.
  dovelDict_ = Dovel().dovelDict();
  std::optional<XmlSyntaxError> verdict;
  try {
    positions_.reset();
    XmlWalk walk(
        dovelDict_, recordPlaces_,
        settleWellFormedness ? XmlWalk::Mode::SettleWellFormedness : XmlWalk::Mode::StopAtFailure);
    if (text_) {
      verdict =
          walk.run([&](ExpatParser& parser) { parser.parseText(*text_, dovelFile_.string()); });
    } else {
      InputFile file(dovelFile_);
      verdict = walk.run([&](ExpatParser& parser) { parser.parseFile(file); });
    }
    if (!verdict) positions_ = walk.takePositions();
  } catch (...) {
    dovelDict_.clear();  // a failed read returns no document, not a part of one
    throw;
  }
  if (verdict) {
    // Not XML: nothing of the attempt stays behind.
    dovelDict_.clear();
  }
  return verdict;
}

const std::vector<DovelParserXML::NameEntry>& DovelParserXML::keyMap() {
  return vocabulary().keyMap;
}

const std::unordered_map<std::string_view, std::string_view>& DovelParserXML::keyMapInverse() {
  return vocabulary().keyMapInverse;
}

const std::unordered_map<std::string_view, DovelParserXML::ValueType>& DovelParserXML::castMap() {
  return vocabulary().castMap;
}

Text DovelParserXML::translate(std::string_view name) {
  const Vocabulary& words = vocabulary();
  const auto canonical = words.keyMapInverse.find(unicode::lowerCase(name));
  return canonical != words.keyMapInverse.end() ? words.text(canonical->second) : Text(name);
}

Value DovelParserXML::cast(std::string_view name, std::string_view value) {
  const auto type = castMap().find(name);
  if (type == castMap().end()) return Value(Text(value));
  try {
    return convert(type->second, value);
  } catch (const ValueError& error) {
    throwWithCause(ValueError("attribute " + quoteForMessage(name) + ": " + error.what()));
  }
}

std::pair<Text, Map> DovelParserXML::processElement(const char* const* attributes,
                                                    std::optional<std::string_view> key) {
  Map unused;
  DocumentBuilder build(unused);
  AttributeReader reader(nullptr, build);
  const Text identity = key ? translate(*key) : Text();
  return reader.read(attributes, key ? &identity : nullptr, 0);
}

}  // namespace dovel
