/*
 * Turns a study held in memory into indented XML text. Control runs from toPath through write to
 * writeRoot, which emits project info, individuals, dovelitions and locations in that order.
 * Individuals, their types and subset members first go through streamTag, which writes attributes
 * straight into the output; when it declines, the tag is dropped and attributesOf builds a checked
 * attribute map, whose errors inRecord labels with the record. The other elements take the map
 * route at once. The dataset pointer, the generator pointer and the name cache are members shared
 * by these steps, and the first two must be set before any section is written.
 */
#include "dovel_parser/forms/xml_writer.h"

#include <array>
#include <charconv>
#include <exception>
#include <string>
#include <utility>

#include "dovel_parser/base/date_text.h"
#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/number_text.h"
#include "dovel_parser/forms/xml_emitter.h"

namespace dovel {

namespace fs = std::filesystem;

namespace {

// Names in this namespace take the fixed prefix xml, which XML binds without a declaration.
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
// Reserved by XML for the declarations themselves, so attributeName refuses an entry that claims
// it.
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

// The size of the pieces handed to the sink: as large as the file writer's buffer, so that each
// piece goes to the file system without another copy.
constexpr std::size_t kHeldPiece = std::size_t{1} << 20;

// Runs `write` and names the record in a ValueError it raises.
template <typename Describe, typename Write>
void inRecord(Describe describe, Write write) {
  try {
    write();
  } catch (const ValueError& error) {
    // The label goes in front, and write later puts the file name before that, so a message reads
    // "study.xml: the project name: " and then the reason.
    throwWithCause(ValueError(describe() + ": " + error.what()));
  }
}

// A record's key becomes its identity attribute (id, status, label, ref or locality), so a null
// key leaves nothing to identify it by. Callers use this outside inRecord, because the message
// already names the record.
[[noreturn]] void failNullKey(const std::string& record, std::string_view identity) {
  throw ValueError(record + " is stored under a null key; it cannot be written without its \"" +
                   std::string(identity) + "\" attribute");
}

bool nonEmptyText(const Text& text) {
  return !text.isNull() && !text.view().empty();
}

// Takes the result of a map lookup directly: a null pointer and a value of another kind both count
// as no text.
bool nonEmptyText(const Value* value) {
  return value && value->isText() && !value->textView().empty();
}

// An attribute value as text: text as it is, reals as number text, integers in decimal.
Text attributeText(const Text& name, const Value& value) {
  switch (value.kind()) {
    case Kind::Text:
      return value.asText();
    case Kind::Real:
      return Text(formatReal(value.asReal()));
    case Kind::Integer:
      return Text(std::to_string(value.asInteger()));
    case Kind::Boolean:
      return Text(value.asBool() ? "true" : "false");
    case Kind::Null:
    case Kind::Map:
      break;
  }
  // attributesOf skips null values before it gets here, so on that route a nested map is what ends
  // in this error.
  throw ValueError("the entry " + quoteTextForMessage(name) + " holds a " + kindName(value.kind()) +
                   ", which an attribute cannot carry");
}

// How an entry name is written: as it is, or as a namespace and a local name.
struct AttributeName {
  std::string_view namespaceUri;  // empty: no namespace
  std::string_view local;
};

// Splits "{urn:a}b" into "urn:a" and "b", and gives "age" back with an empty namespace. The result
// holds views into the characters of `name`, which must outlive it.
AttributeName attributeName(const Text& name) {
  const std::string_view text = name.view();
  if (name.isNull()) throw ValueError("an entry without a name cannot be written");
  if (!text.empty() && text.front() == '{') {
    // The URI runs to the last '}': a local name holds none, while a URI may.
    const std::size_t close = text.rfind('}');
    // With `close` at 1 the braces are empty, as in "{}a"; such a name is refused like one without
    // a closing brace.
    if (close != text.npos && close > 1) {
      const std::string_view uri = text.substr(1, close - 1);
      const std::string_view local = text.substr(close + 1);
      if (uri != kXmlnsNamespace && isXmlNameWithoutColon(local)) return {uri, local};
    }
  } else if (text != "xmlns" && isXmlNameWithoutColon(text)) {
    // A bare "xmlns" would declare a default namespace instead of carrying data, and a name with a
    // colon would use a prefix nobody declared; both fall through to the error.
    return {{}, text};
  }
  throw ValueError("the entry name " + quoteTextForMessage(name) +
                   " is not a valid XML attribute name");
}

// Writes names in Clark notation as prefixed names, declaring each namespace on the element just
// before its first use: ns0, ns1, … in order of first use. The XML namespace needs no declaration.
Map withNamespacePrefixes(const Map& attributes) {
  // For {urn:a}x, {urn:b}y, {urn:a}z the result is xmlns:ns0, ns0:x, xmlns:ns1, ns1:y, ns0:z.
  // Names stay distinct, since plain names hold no colon and different namespaces get different
  // prefixes.
  Map written;
  // An attribute brings at most one declaration with it, so twice the count is the upper bound.
  written.reserve(attributes.size() * 2);
  // The position of a URI in this list is its prefix number. The views point into the keys of
  // `attributes`, which outlives the list.
  std::vector<std::string_view> declared;
  for (const Entry& attribute : attributes) {
    const AttributeName name = attributeName(attribute.key);
    if (name.namespaceUri.empty()) {
      written.appendNew(attribute.key, attribute.value);
      continue;
    }
    std::string prefix;
    if (name.namespaceUri == kXmlNamespace) {
      prefix = "xml";
    } else {
      std::size_t number = 0;
      while (number < declared.size() && declared[number] != name.namespaceUri) ++number;
      prefix = "ns" + std::to_string(number);
      // The search ran to the end without a match, so this is the first use and the declaration
      // has to go in before the attribute.
      if (number == declared.size()) {
        declared.push_back(name.namespaceUri);
        written.appendNew(Text("xmlns:" + prefix), Value(Text(name.namespaceUri)));
      }
    }
    written.appendNew(Text(prefix + ":" + std::string(name.local)), attribute.value);
  }
  return written;
}

}  // namespace

const std::unordered_map<std::string_view, std::string_view>& DovelWriterXML::keyMap() {
  // Built once, on the first call. emplace keeps the earlier entry if a form name comes up twice.
  static const std::unordered_map<std::string_view, std::string_view> table = [] {
    std::unordered_map<std::string_view, std::string_view> renames;
    for (const Rename& rename : kScoreTypeRenames) renames.emplace(rename.formName, rename.key);
    renames.emplace(formNames::dovelitionScore, keys::dovelitionScore);
    return renames;
  }();
  return table;
}

// The five usual identity names are shared constants, so writing a record creates no new text for
// them. Another key is stored in the cache, and the returned reference then holds until the next
// such key replaces it.
const Text& DovelWriterXML::identityName(NameCache& cache, std::string_view key) {
  for (const Key* name :
       {&xmlNames::ref, &xmlNames::id, &xmlNames::label, &xmlNames::status, &xmlNames::locality}) {
    if (*name == key) return *name;
  }
  cache.otherIdentity = Text(key);
  return cache.otherIdentity;
}

// Gives the written form of an entry name, computing it on a miss. The reference points into a
// cache slot and is good only until a later miss reuses that slot.
const DovelWriterXML::WrittenName& DovelWriterXML::writtenName(NameCache& cache,
                                                               const Text& entry) {
  // The records of a study share their key texts: the very same text is found first.
  for (const WrittenName& known : cache.recent) {
    // Unused slots have a null entry; without the null test a null name would match one of them
    // instead of reaching the error in attributeName.
    if (known.entry.sameAs(entry) && !entry.isNull()) return known;
  }
  // The second pass compares characters, for equal names that are held as separate texts.
  for (const WrittenName& known : cache.recent) {
    if (!known.entry.isNull() && known.entry == entry) return known;
  }
  Text name = documentName(entry);
  // This throws before a slot is taken, so a refused name does not enter the cache and is refused
  // again next time.
  const AttributeName parts = attributeName(name);  // refuses a name XML cannot carry
  // Slots are reused in rotation: once the last one is filled, the next miss overwrites slot 0.
  WrittenName& slot = cache.recent[cache.next++ % cache.recent.size()];
  // The piece streamTag puts before a value, ready made: "age" becomes " age=".
  std::string spaced;
  spaced.reserve(name.view().size() + 2);
  spaced.push_back(' ');
  spaced.append(name.view().data(), name.view().size());
  spaced.push_back('=');
  // `parts` views the characters of `name`, so this relies on a move of Text leaving those
  // characters where they are.
  slot = WrittenName{entry, std::move(name), parts.namespaceUri, parts.local, std::move(spaced)};
  return slot;
}

namespace {

// A record's value written in place as an attribute, when it needs no checks: numbers, which
// number text writes without a character to escape, and plain text. `number` is room for the
// number text.
bool appendStreamedValue(PrettyXMLGenerator& out, std::string_view spacedName, const Value& value,
                         std::string& number) {
  // False means the value was not written: a map, a null, or text that appendPlainAttribute
  // declines. The caller then has to drop the tag.
  switch (value.kind()) {
    case Kind::Text:
      return out.appendPlainAttribute(spacedName, value.textView());
    case Kind::Real:
      number.clear();
      appendReal(number, value.asReal());
      out.appendSafeAttribute(spacedName, number);
      return true;
    case Kind::Integer: {
      // A 64-bit integer needs at most 20 characters, sign included, so to_chars has room and its
      // error code is not looked at.
      char digits[24];
      const auto end = std::to_chars(digits, digits + sizeof digits, value.asInteger()).ptr;
      out.appendSafeAttribute(spacedName,
                              std::string_view(digits, static_cast<std::size_t>(end - digits)));
      return true;
    }
    case Kind::Boolean:
      out.appendSafeAttribute(spacedName, value.asBool() ? "true" : "false");
      return true;
    case Kind::Null:
    case Kind::Map:
      break;
  }
  return false;
}

}  // namespace

template <typename Entries>
bool DovelWriterXML::streamTag(int diff, std::string_view element, std::string_view key,
                               std::string_view spacedKey, const Text& value, const Entries& data) {
  // The pointer is used without the check in emitter(), so this must run inside write. On true the
  // tag is still open and the caller finishes it; on false it has been dropped and the caller
  // writes the record by way of attributesOf. Callers pass a `diff` of 1 when child elements
  // follow and 0 for an empty element.
  PrettyXMLGenerator& out = *handler_;
  out.beginTag(diff, element);
  // A null identity or one that is not plain text is declined here, before any entry is looked at.
  if (value.isNull() || !out.appendPlainAttribute(spacedKey, value.view())) {
    out.dropTag();
    return false;
  }
  // The names written so far, to find two entries that would give one attribute.
  const Text* written[12];  // the names after `key`
  std::size_t count = 0;
  for (const Entry& entry : data) {
    // Null entries give no attribute, the same rule as in attributesOf, so both routes write the
    // same set.
    if (entry.value.isNull()) continue;
    const WrittenName* known = nullptr;
    try {
      known = &writtenName(names_, entry.key);
    } catch (const ValueError&) {
      // A name XML cannot carry: the full rules raise the error that names the record.
    }
    // Streaming goes on only for a name without a namespace, since a declaration would have to
    // come first, and one that differs from the identity attribute. A thirteenth name finds
    // `written` full and sends the record to the other route; it is not an error.
    bool plain =
        known && known->namespaceUri.empty() && count < std::size(written) && known->written != key;
    // Two entries with different keys can share one written name, and XML forbids repeating an
    // attribute in a tag. Such records are left to attributesOf, whose map settles the clash.
    for (std::size_t i = 0; plain && i < count; ++i) plain = *written[i] != known->written;
    if (!plain || !appendStreamedValue(out, known->spaced, entry.value, number_)) {
      out.dropTag();
      return false;
    }
    written[count++] = &known->written;
  }
  return true;
}

template <typename Entries>
Map DovelWriterXML::attributesOf(NameCache& cache, const Entries& data, std::size_t sizeHint,
                                 std::string_view key, const Text& value) {
  // The identity attribute goes in first, then the entries in their own order. `sizeHint` affects
  // only the reserved room.
  Map attributes;
  attributes.reserve(1 + sizeHint);
  attributes.appendNew(identityName(cache, key), Value(value));
  bool namespaced = false;
  for (const Entry& entry : data) {
    if (entry.value.isNull()) continue;
    const WrittenName& known = writtenName(cache, entry.key);
    Text name = known.written;
    namespaced = namespaced || !known.namespaceUri.empty();
    // Converted before the name is moved away, because the error message quotes the name.
    Text text = attributeText(name, entry.value);
    // set instead of appendNew, because an entry may translate to a name that is already in the
    // map.
    attributes.set(std::move(name), Value(std::move(text)));
  }
  // The prefix pass copies the whole map, so it runs only when a name with a namespace turned up.
  return namespaced ? withNamespacePrefixes(attributes) : attributes;
}

Map DovelWriterXML::formatData(const Map& data, std::string_view key, const Text& value) {
  // A cache of its own lets this work without a write in progress and leaves the members alone.
  NameCache cache;
  return attributesOf(cache, data, data.size(), key, value);
}

const Dovel& DovelWriterXML::data() const {
  // `dovel_` stays set after a write, while `handler_` is cleared, so it is the second test that
  // tells whether a write is running.
  if (!dovel_ || !handler_) throw Error("no XML write is in progress");
  return *dovel_;
}

PrettyXMLGenerator& DovelWriterXML::emitter() const {
  if (!dovel_ || !handler_) throw Error("no XML write is in progress");
  return *handler_;
}

void DovelWriterXML::toPath(const Dovel& dovel, const fs::path& path) {
  dovel_ = &dovel;
  AtomicFileWriter file(path);  // fails before anything is written
  FileSink sink(file);
  write(dovel, sink, path.string());
  // Reached only when write returned normally; an exception leaves the function with the file
  // uncommitted.
  file.commit();
}

void DovelWriterXML::write(const Dovel& dovel, TextSink& sink, const std::string& name) {
  dovel_ = &dovel;
  PrettyXMLGenerator handler(sink, "\t");
  handler_ = &handler;
  // Clears the member on return and on exceptions alike. Declared after `handler`, it is destroyed
  // first, so the member does not point at a dead generator.
  struct EndOfWrite {
    PrettyXMLGenerator*& handler;
    ~EndOfWrite() { handler = nullptr; }
  } endOfWrite{handler_};

  // The text goes to the sink in large pieces. After a failure the sink still receives every
  // element written before it, as when each element went on its own; a failure of the sink there
  // gives way to the first one, which is what the caller has to hear about.
  handler.holdOutput(kHeldPiece);
  const std::string where = name + ": ";
  try {
    try {
      handler.startDocument();
      writeRoot();
      handler.endDocument();
    } catch (...) {
      // A failure of the sink is swallowed inside this inner block, so the `throw` below it
      // rethrows the original exception.
      try {
        handler.handOver();
      } catch (...) {
      }
      throw;
    }
  } catch (const ValueError& error) {
    // Errors other than the two caught here pass through without the file name.
    throwWithCause(ValueError(where + error.what()));
  } catch (const LookupError& error) {
    throwWithCause(LookupError(where + error.what()));
  }
}

void DovelWriterXML::writeRoot() {
  emitter().startElement(xmlNames::root);
  writeProjectInfo();
  writeIndividuals();
  writeDovelitions();
  writeLocations();
  emitter().endElement(xmlNames::root);
}

void DovelWriterXML::writeProjectInfo() {
  const Map& document = data().dovelDict();
  // A Matricial file whose statements did not give a project name or a date has no such entry;
  // it then writes no such element.
  const Value* projectName = document.find(keys::projectName);
  if (nonEmptyText(projectName)) {
    inRecord(
        [] { return std::string("the project name"); },
        [&] { emitter().startEndElement(xmlNames::projectName, Map(), projectName->textView()); });
  }
  if (!document.contains(keys::date)) return;
  // A date that does not read fails with a message naming the dataset's date and its text.
  const std::optional<DateTime> date = data().date();
  // An entry that is present but yields no date writes no element.
  if (date) emitter().startEndElement(xmlNames::date, Map(), formatDateText(*date));
}

void DovelWriterXML::writeIndividuals() {
  emitter().startElement(xmlNames::individuals);
  const Map& individuals = DocumentView(data().dovelDict()).individuals();
  for (std::size_t position = 0; position < individuals.size(); ++position) {
    // Near the end this position lies past the last entry, so prefetchEntry has to accept that.
    individuals.prefetchEntry(position + kPrefetchAhead);
    const Entry& individual = individuals.entryAt(position);
    // False guarantees that nothing of this individual was written, so the checked route can start
    // it from the beginning.
    if (!streamIndividual(individual)) writeIndividual(individual.key);
  }
  emitter().endElement(xmlNames::individuals);
}

bool DovelWriterXML::streamIndividual(const Entry& entry) {
  const Map* record = entry.value.mapOrNull();
  const Value* typesValue = record ? record->find(keys::types) : nullptr;
  const Map* types = typesValue ? typesValue->mapOrNull() : nullptr;
  if (entry.key.isNull() || !types) return false;
  // Every type is checked before the start tag goes out. Returning false after that point would
  // make the caller write the individual a second time.
  for (const Entry& type : *types) {
    if (type.key.isNull() || !type.value.isMap()) return false;
  }
  const IndividualView individual(entry.key, *record);
  PrettyXMLGenerator& out = *handler_;
  if (types->empty()) {
    if (!streamTag(0, xmlNames::individual, xmlNames::id, " id=", entry.key,
                   individual.attributes()))
      return false;
    out.finishEmptyTag();
    return true;
  }
  if (!streamTag(1, xmlNames::individual, xmlNames::id, " id=", entry.key, individual.attributes()))
    return false;
  out.finishStartTag();
  for (const Entry& type : *types) {
    const Map& typeRecord = type.value.asMap();
    // The individual's own tag is already out, so a type that cannot be streamed is written by the
    // checked route right here instead of giving up the whole individual.
    if (streamTag(0, xmlNames::type, xmlNames::status, " status=", type.key, typeRecord)) {
      out.finishEmptyTag();
      continue;
    }
    inRecord(
        [&] {
          return "type " + quoteKeyForMessage(type.key) + " of individual " +
                 quoteKeyForMessage(entry.key);
        },
        [&] {
          out.startEndElement(xmlNames::type, attributesOf(names_, typeRecord, typeRecord.size(),
                                                           xmlNames::status, type.key));
        });
  }
  out.endElement(xmlNames::individual);
  return true;
}

void DovelWriterXML::writeIndividual(const Text& id) {
  const std::string record = "individual " + quoteKeyForMessage(id);
  if (id.isNull()) failNullKey("an individual", xmlNames::id);
  // Fetched before the tag is written, since an individual without types becomes one empty element
  // and the others need an end tag.
  const std::vector<Text> types = data().getIndividualTypes(id);
  inRecord([&] { return record; },
           [&] {
             const IndividualView individual(
                 id, DocumentView(this->data().dovelDict()).individuals().find(id)->asMap());
             const Map attributes = attributesOf(names_, individual.attributes(),
                                                 individual.record().size(), xmlNames::id, id);
             if (types.empty()) {
               emitter().startEndElement(xmlNames::individual, attributes);
             } else {
               emitter().startElement(xmlNames::individual, attributes);
             }
           });
  if (types.empty()) return;
  for (const Text& status : types) {
    const auto describe = [&] { return "type " + quoteKeyForMessage(status) + " of " + record; };
    if (status.isNull()) failNullKey("a type of " + record, xmlNames::status);
    inRecord(describe, [&] {
      // Looked up inside inRecord, so a ValueError from the lookup also names the type and its
      // individual.
      const Map& type = data().getIndividualTypeData(id, status);
      emitter().startEndElement(xmlNames::type,
                                attributesOf(names_, type, type.size(), xmlNames::status, status));
    });
  }
  emitter().endElement(xmlNames::individual);
}

void DovelWriterXML::writeDovelitions() {
  const Map& dovelitions = DocumentView(data().dovelDict()).dovelitionMap();
  // One non-empty label opens the section for all dovelitions. With labels "A" and none, the
  // second raises the missing label error; with no label anywhere, the section is left out without
  // an error.
  bool anyLabel = false;
  for (const Entry& entry : dovelitions) {
    const Map* record = entry.value.mapOrNull();
    if (record && nonEmptyText(record->find(keys::label))) {
      anyLabel = true;
      break;
    }
  }
  if (!anyLabel) return;
  emitter().startElement(xmlNames::dovelitions);
  for (const Entry& entry : dovelitions) writeDovelition(DovelitionView(entry));
  emitter().endElement(xmlNames::dovelitions);
}

void DovelWriterXML::writeDovelition(const Text& number, const Map& dovelition) {
  writeDovelition(DovelitionView(number, dovelition));
}

void DovelWriterXML::writeDovelition(const DovelitionView& dovelition) {
  const std::string record = dovelition.name();
  const Value* label = dovelition.label();
  // Both label checks come before the start tag. An absent label is a LookupError and one of
  // another kind a ValueError; an empty text passes.
  if (!label) {
    throw LookupError(record + " has no label; every dovelition is written with its label");
  }
  if (!label->isText()) {
    throw ValueError(record + " has a " + kindName(label->kind()) +
                     " label; every dovelition is written with its label as text");
  }
  inRecord([&] { return record; },
           [&] {
             const Map attributes =
                 attributesOf(names_, dovelition.attributes(), dovelition.record().size(),
                              xmlNames::label, label->asText());
             emitter().startElement(xmlNames::dovelition, attributes);
           });
  const Value* remarks = dovelition.remarks();
  if (nonEmptyText(remarks)) {
    inRecord([&] { return "the remarks of " + record; },
             [&] { emitter().startEndElement(xmlNames::remarks, Map(), remarks->textView()); });
  }
  writeSubsets(dovelition);
  writeConcordances(dovelition.record());
  emitter().endElement(xmlNames::dovelition);
}

void DovelWriterXML::writeSubsets(const Text& number, const Map& dovelition) {
  writeSubsets(DovelitionView(number, dovelition));
}

void DovelWriterXML::writeSubsets(const DovelitionView& dovelition) {
  const Map& subsets = dovelition.subsetMap();
  bool anyLabel = false;
  // When all labels are null or empty the section is left out together with its members. Otherwise
  // all subsets are written, and a null label among them fails in writeSubset.
  for (const Entry& subset : subsets) anyLabel = anyLabel || nonEmptyText(subset.key);
  if (!anyLabel) return;
  emitter().startElement(xmlNames::subsets);
  for (const SubsetView subset : dovelition.subsets()) writeSubset(subset);
  emitter().endElement(xmlNames::subsets);
}

void DovelWriterXML::writeSubset(const Text& number, const Map& dovelition, const Text& subset,
                                 const Map& record) {
  writeSubset(SubsetView(subset, record, DovelitionView(number, dovelition)));
}

void DovelWriterXML::writeSubset(const SubsetView& subset) {
  const std::string name = subset.name();
  if (subset.label().isNull())
    failNullKey("a subset of " + subset.dovelition().name(), xmlNames::label);
  const Map& members = subset.memberMap();
  inRecord([&] { return name; },
           [&] {
             emitter().startElement(
                 xmlNames::subset, attributesOf(names_, subset.attributes(), subset.record().size(),
                                                xmlNames::label, subset.label()));
           });
  for (std::size_t position = 0; position < members.size(); ++position) {
    // The ids and records of a large study lie scattered in memory; ask for them early.
    members.prefetchEntry(position + kPrefetchAhead);
    const Entry& member = members.entryAt(position);
    const Map* streamed = member.value.mapOrNull();
    // A null member key makes streamTag decline, which leads to the failNullKey call below.
    if (streamed &&
        streamTag(0, xmlNames::individual, xmlNames::ref, " ref=", member.key, *streamed)) {
      handler_->finishEmptyTag();
      continue;
    }
    const auto describe = [&] {
      return "member " + quoteKeyForMessage(member.key) + " of " + name;
    };
    if (member.key.isNull()) failNullKey("a member of " + name, xmlNames::ref);
    const MembershipView membership(member, subset);
    inRecord(describe, [&] {
      const Map& record = membership.record();
      emitter().startEndElement(xmlNames::individual, attributesOf(names_, record, record.size(),
                                                                   xmlNames::ref, member.key));
    });
  }
  emitter().endElement(xmlNames::subset);
}

void DovelWriterXML::writeConcordances(const Map&) {
  // The place of concordance data in the XML form; there is none to write.
}

void DovelWriterXML::writeLocations() {
  const std::vector<Text> localities = data().getLocations();
  // The same gate as for subsets: one non-empty locality is enough to write them all, and a null
  // one among them then fails in writeLocation.
  bool anyLocality = false;
  for (const Text& locality : localities) anyLocality = anyLocality || nonEmptyText(locality);
  if (!anyLocality) return;
  emitter().startElement(xmlNames::locations);
  for (const Text& locality : localities) writeLocation(locality);
  emitter().endElement(xmlNames::locations);
}

void DovelWriterXML::writeLocation(const Text& locality) {
  if (locality.isNull()) failNullKey("a location", xmlNames::locality);
  inRecord([&] { return "location " + quoteTextForMessage(locality); },
           [&] {
             // The lookup sits inside inRecord so that a ValueError it raises is labelled with the
             // location.
             const Map& location = data().getLocationData(locality);
             emitter().startEndElement(
                 xmlNames::coordinates,
                 attributesOf(names_, location, location.size(), xmlNames::locality, locality));
           });
}

}  // namespace dovel
