/*
 * Carries values from Qt signals to slots and keeps a process-wide record of which pairs are
 * connected. For each binding, a small relay object receives the signal, turns its first argument
 * into a QVariant with nulls made invalid, and calls the slot, through a proxy if one was given.
 * PropertyRef finds properties by name in the object's meta-object, so reads, writes and forced
 * announcements go through Qt's meta-object system. The registry compares signals and slots by
 * identity rather than by connection, which is how a pair built afresh for unbinding finds the
 * entry made earlier. Entries hold guarded pointers, so destroyed objects are noticed at lookup or
 * in a later sweep.
 */
#include "dovel_parser/gui/utility.h"

#include <QByteArray>
#include <QHash>
#include <stdexcept>
#include <unordered_map>

namespace gui {

namespace {

// ---- Nulls ----

using NullTest = bool (*)(const void*);

// The table is built on first call, so property initialisers can register tests at any time. It is
// needed because in Qt 6 QVariant::isNull does not look inside a held QString or QByteArray.
QHash<int, NullTest>& nullTests() {
  static QHash<int, NullTest> tests{
      {QMetaType::fromType<QString>().id(),
       [](const void* value) { return static_cast<const QString*>(value)->isNull(); }},
      {QMetaType::fromType<QByteArray>().id(),
       [](const void* value) { return static_cast<const QByteArray*>(value)->isNull(); }},
  };
  return tests;
}

// Bool is not listed, so sameVariant treats true and the integer 1 as different values.
bool isNumber(QMetaType type) {
  switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
      return true;
    default:
      return false;
  }
}

// The shifted seed makes the order of combination matter, so swapping two parts normally gives
// another hash.
std::size_t combine(std::size_t seed, std::size_t value) noexcept {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// ---- Delivery ----

// Receives one signal of any signature and hands its first argument, as a QVariant, to a callable.
// Qt calls it through qt_metacall with the index of a method the class does not declare: the
// first index after QObject's own methods.
class Relay final : public QObject {
 public:
  Relay(QMetaMethod signal, Slot::Call deliver, QObject* parent)
      : QObject(parent), signal_(std::move(signal)), deliver_(std::move(deliver)) {}

  static int methodIndex() { return QObject::staticMetaObject.methodCount(); }

  int qt_metacall(QMetaObject::Call call, int id, void** arguments) override {
    // The base class subtracts QObject's own method count from the index, so a call to
    // methodIndex() arrives here as 0. A negative result means QObject itself handled the call.
    id = QObject::qt_metacall(call, id, arguments);
    if (id < 0 || call != QMetaObject::InvokeMetaMethod) return id;
    if (id == 0) {
      // A copy: a slot may end this relay (by destroying its parent) while it runs.
      const Slot::Call deliver = deliver_;
      deliver(valueOf(arguments));
    }
    return id - 1;
  }

 private:
  // Qt passes the return value's place in arguments[0], so the signal's first parameter is
  // arguments[1]; later parameters are ignored. A signal without parameters delivers an invalid
  // QVariant.
  QVariant valueOf(void** arguments) const {
    if (signal_.parameterCount() == 0) return QVariant();
    const QMetaType type = signal_.parameterMetaType(0);
    // Here the argument already is a QVariant; wrapping it again would give slots a QVariant
    // holding a QVariant.
    if (type == QMetaType::fromType<QVariant>()) {
      return detail::normalized(*static_cast<const QVariant*>(arguments[1]));
    }
    return detail::normalized(QVariant(type, arguments[1]));
  }

  QMetaMethod signal_;
  Slot::Call deliver_;
};

struct PropertySetterTag {};
struct CallableTag {};

}  // namespace

namespace detail {

// Registering a type again replaces its earlier test.
void learnNullTest(QMetaType type, bool (*isNull)(const void* value)) {
  nullTests().insert(type.id(), isNull);
}

// A type with no registered test counts as not null unless QVariant itself reports it as null.
bool isNullVariant(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return true;
  const auto test = nullTests().constFind(value.metaType().id());
  return test != nullTests().cend() && (*test)(value.constData());
}

QVariant normalized(QVariant value) {
  return isNullVariant(value) ? QVariant() : value;
}

// Decides whether a property of type QVariant has changed and so signals. An int 3 equals a double
// 3.0, the text "3" differs from the int 3, and a null text equals an invalid QVariant.
bool sameVariant(const QVariant& a, const QVariant& b) {
  const bool aNull = isNullVariant(a);
  const bool bNull = isNullVariant(b);
  if (aNull || bNull) return aNull && bNull;
  if (a.metaType() != b.metaType() && !(isNumber(a.metaType()) && isNumber(b.metaType()))) {
    return false;
  }
  return a == b;
}

}  // namespace detail

// ---- Signal ----

Signal::Signal(QObject* sender, QMetaMethod method) : sender_(sender), method_(std::move(method)) {
  if (!sender_) throw std::invalid_argument("A signal needs an object that sends it");
  if (!method_.isValid() || method_.methodType() != QMetaMethod::Signal) {
    throw std::invalid_argument("Not a signal of " +
                                std::string(sender_->metaObject()->className()));
  }
  // A signal inherited from a base class passes; one declared in a subclass or an unrelated class
  // does not. The validity check has to come first, because describe() reads the method's
  // enclosing class.
  if (!sender_->metaObject()->inherits(method_.enclosingMetaObject())) {
    throw std::invalid_argument(describe().toStdString() + " is not a signal of " +
                                sender_->metaObject()->className());
  }
}

QString Signal::describe() const {
  return QString::fromLatin1(method_.enclosingMetaObject()->className()) +
         "::" + QString::fromLatin1(method_.methodSignature());
}

std::size_t Signal::hash() const noexcept {
  return combine(std::hash<const void*>{}(sender_),
                 static_cast<std::size_t>(method_.methodIndex()));
}

// ---- Slot ----

Slot::Slot(Call call, QObject* context) : call_(std::move(call)), context_(context) {
  // The token's address is the identity; copies share it.
  identity_ = Identity{nullptr, typeid(CallableTag), std::make_shared<const char>('\0'),
                       [](const void* a, const void* b) { return a == b; }};
}

// PropertyRef's constructor checks the object and the name here, so a wrong name throws when the
// slot is made, not at the first delivery.
Slot Slot::propertySetter(QObject* object, const QString& name) {
  const PropertyRef property(object, name);
  QPointer<QObject> guard(object);
  Slot slot;
  slot.call_ = [guard, property](const QVariant& value) {
    // PropertyRef::setValue throws once its object is gone; the guard turns a late delivery into
    // nothing instead.
    if (guard) property.setValue(value);
  };
  slot.context_ = object;
  // The name is compared by content, so two slots made separately for the same object and property
  // are equal and unbind can find the binding.
  slot.identity_ =
      Identity{object, typeid(PropertySetterTag), std::make_shared<const QString>(name),
               [](const void* a, const void* b) {
                 return *static_cast<const QString*>(a) == *static_cast<const QString*>(b);
               }};
  return slot;
}

// The kinds must match before the details are compared, because each comparison function casts
// both details to the type belonging to its own kind. The context takes no part in equality.
bool operator==(const Slot& a, const Slot& b) noexcept {
  const Slot::Identity& x = a.identity_;
  const Slot::Identity& y = b.identity_;
  return x.receiver == y.receiver && x.kind == y.kind && x.same &&
         x.same(x.detail.get(), y.detail.get());
}

// Member function slots add nothing for the function itself, as member pointers have no standard
// hash. On one widget, setWindowTitle and setToolTip share a pointer type and therefore a hash;
// operator== tells them apart.
std::size_t Slot::hash() const noexcept {
  std::size_t seed =
      combine(std::hash<const void*>{}(identity_.receiver), identity_.kind.hash_code());
  if (identity_.kind == typeid(CallableTag)) {
    seed = combine(seed, std::hash<const void*>{}(identity_.detail.get()));
  } else if (identity_.kind == typeid(PropertySetterTag)) {
    seed = combine(seed, qHash(*static_cast<const QString*>(identity_.detail.get())));
  }
  return seed;
}

std::size_t Binding::hash() const noexcept {
  return combine(signal.hash(), slot.hash());
}

// ---- Properties ----

PropertyRef::PropertyRef(QObject* object, const QString& name) : object_(object), name_(name) {
  if (!object) throw std::invalid_argument("A property needs an object");
  const QMetaProperty property = metaProperty();
  // Only properties whose change signal follows the _property_<name>_notify pattern are accepted.
  // An ordinary Qt property such as windowTitle, announced by windowTitleChanged, is refused.
  if (!property.isValid() || !property.hasNotifySignal() ||
      property.notifySignal().name() != Property::key_notify(name).toLatin1()) {
    throw std::invalid_argument(std::string(object->metaObject()->className()) +
                                " has no observable property " + name.toStdString());
  }
}

QObject* PropertyRef::checkedObject() const {
  if (!object_) {
    throw std::logic_error("The object of the property " + name_.toStdString() + " is gone");
  }
  return object_.data();
}

// An unknown name gives index -1, for which Qt returns an invalid QMetaProperty; the constructor
// relies on that to reject it.
QMetaProperty PropertyRef::metaProperty() const {
  const QMetaObject* meta = checkedObject()->metaObject();
  return meta->property(meta->indexOfProperty(name_.toLatin1().constData()));
}

Property PropertyRef::declaration() const {
  return Property{metaProperty().metaType()};
}

Signal PropertyRef::notify() const {
  return Signal(checkedObject(), metaProperty().notifySignal());
}

// The returned function holds a copy of this reference but does not keep the object alive: calling
// it after the object's destruction throws std::logic_error.
std::function<QVariant()> PropertyRef::get() const {
  return [property = *this] { return property.value(); };
}

Slot PropertyRef::set() const {
  return Slot::propertySetter(checkedObject(), name_);
}

QVariant PropertyRef::value() const {
  return detail::normalized(metaProperty().read(checkedObject()));
}

void PropertyRef::setValue(const QVariant& value) const {
  const QMetaProperty property = metaProperty();
  if (!property.write(checkedObject(), value)) {
    throw std::invalid_argument("The property " + name_.toStdString() +
                                " cannot hold a value of type " +
                                (value.isValid() ? value.typeName() : "null"));
  }
}

// Invokes the change signal directly by its index, bypassing the setter, which would stay silent
// for an equal value.
void PropertyRef::update() const {
  QObject* object = checkedObject();
  const QMetaProperty property = metaProperty();
  QVariant current = property.read(object);
  // The signal expects a pointer to its declared parameter type: the QVariant itself when the
  // property is declared as QVariant, otherwise the value held inside it.
  void* argument =
      property.metaType() == QMetaType::fromType<QVariant>() ? &current : current.data();
  void* arguments[] = {nullptr, argument};
  QMetaObject::metacall(object, QMetaObject::InvokeMetaMethod, property.notifySignalIndex(),
                        arguments);
}

std::optional<PropertyRef> PropertiesRef::operator[](const QString& name) const {
  // Checking the list first makes an unknown name an empty result rather than the exception
  // PropertyRef would throw; bind and unbind turn that empty result into std::invalid_argument.
  if (!object_->_property_list().contains(name)) return std::nullopt;
  return PropertyRef(object_, name);
}

QStringList PropertiesRef::keys() const {
  return object_->_property_list();
}

// The list is worked out once per class and cached by the address of its meta-object.
QStringList PropertyObject::propertyListOf(const QMetaObject& meta) {
  static QHash<const QMetaObject*, QStringList> known;
  if (const auto found = known.constFind(&meta); found != known.cend()) return *found;

  QList<const QMetaObject*> lineage;
  for (const QMetaObject* level = &meta; level; level = level->superClass()) lineage.prepend(level);
  QStringList names;
  for (const QMetaObject* level : lineage) {
    // Starting at propertyOffset visits only the properties this level declares, so inherited ones
    // are not listed again at each level. QObject's objectName is filtered out because its signal
    // is objectNameChanged.
    for (int index = level->propertyOffset(); index < level->propertyCount(); ++index) {
      const QMetaProperty property = level->property(index);
      const QString name = QString::fromLatin1(property.name());
      if (property.hasNotifySignal() &&
          property.notifySignal().name() == Property::key_notify(name).toLatin1()) {
        names.append(name);
      }
    }
  }
  known.insert(&meta, names);
  return names;
}

// ---- Binding ----

Source::Source(const std::optional<PropertyRef>& property)
    : Source(property ? *property
                      : throw std::invalid_argument("bind: the source is not a property")) {}

Destination::Destination(const std::optional<PropertyRef>& property)
    : Destination(property
                      ? *property
                      : throw std::invalid_argument("bind: the destination is not a property")) {}

struct BindingRegistry::Entry {
  QPointer<QObject> sender;
  QPointer<QObject> context;
  // Tells a slot that never had a context from one whose context was destroyed, since the guarded
  // pointer is null in both cases.
  bool hasContext = false;
  QPointer<QObject> relay;
  QMetaObject::Connection connection;

  // An entry outlives neither the sender nor the slot's object.
  bool alive() const { return sender && relay && (!hasContext || context); }
};

struct BindingRegistry::Table {
  std::unordered_map<Binding, Entry, BindingHash> entries;
  std::size_t sizeAtLastSweep = 0;
};

BindingRegistry::BindingRegistry() : table_(std::make_unique<Table>()) {}
// Defined here, where Table is a complete type, as the unique_ptr needs that to delete it.
BindingRegistry::~BindingRegistry() = default;

BindingRegistry::Entry* BindingRegistry::find(const Binding& binding) {
  const auto found = table_->entries.find(binding);
  if (found == table_->entries.end()) return nullptr;
  if (!found->second.alive()) {
    // Its objects are gone; a new object at the same address must not inherit it.
    table_->entries.erase(found);
    return nullptr;
  }
  return &found->second;
}

// Treats a dead entry as absent but leaves it in the table, being const; the other overload or a
// sweep erases it.
const BindingRegistry::Entry* BindingRegistry::find(const Binding& binding) const {
  const auto found = table_->entries.find(binding);
  if (found == table_->entries.end() || !found->second.alive()) return nullptr;
  return &found->second;
}

bool BindingRegistry::contains(const Binding& binding) const {
  return find(binding) != nullptr;
}

bool BindingRegistry::isConnected(const Binding& binding) const {
  const Entry* entry = find(binding);
  return entry && static_cast<bool>(entry->connection);
}

void BindingRegistry::store(const Binding& binding, Entry entry) {
  if (Entry* earlier = find(binding)) {
    QObject::disconnect(earlier->connection);
    // Deletion is deferred because a slot may bind its own pair again while this relay is still
    // delivering to it.
    if (earlier->relay) earlier->relay->deleteLater();
    *earlier = std::move(entry);
    return;
  }
  table_->entries.insert_or_assign(binding, std::move(entry));
  // Sweeping only after the table has grown well past its last swept size keeps the cost per
  // binding low. The first sweep comes at 17 entries; if 10 survive it, the next comes at 37.
  if (table_->entries.size() > 2 * table_->sizeAtLastSweep + 16) sweep();
}

void BindingRegistry::sweep() {
  std::erase_if(table_->entries, [](const auto& item) { return !item.second.alive(); });
  table_->sizeAtLastSweep = table_->entries.size();
}

BindingRegistry& bindings() {
  static BindingRegistry registry;
  return registry;
}

Binding bind(const Source& source, const Destination& destination, Proxy proxy) {
  const Signal& signal = source.signal();
  const Slot& slot = destination.slot();

  Slot::Call deliver;
  if (proxy) {
    deliver = [slot, proxy = std::move(proxy)](const QVariant& value) {
      // The proxy's result is normalized again, so a null it returns also reaches the slot as an
      // invalid QVariant.
      slot(detail::normalized(proxy(value)));
    };
  } else {
    deliver = [slot](const QVariant& value) { slot(value); };
  }

  QObject* owner = slot.context() ? slot.context() : signal.sender();
  // Owned by Qt: the relay goes with the slot's object, or with the sender for a free callable.
  auto* relay = new Relay(signal.method(), std::move(deliver), owner);
  BindingRegistry::Entry entry;
  entry.sender = signal.sender();
  entry.context = slot.context();
  entry.hasContext = slot.context() != nullptr;
  entry.relay = relay;
  // A direct connection runs the slot inside the emitting call, while the argument pointers given
  // to the relay are still valid.
  entry.connection = QMetaObject::connect(signal.sender(), signal.method().methodIndex(), relay,
                                          Relay::methodIndex(), Qt::DirectConnection, nullptr);
  if (!entry.connection) {
    delete relay;
    throw std::invalid_argument("Cannot connect " + signal.describe().toStdString());
  }

  Binding binding{signal, slot};
  bindings().store(binding, std::move(entry));
  // This must follow the connection and the store: the new relay has to be listening to receive
  // the current value, and a replaced binding has to be disconnected so that the slot is not
  // called twice.
  if (source.property()) source.property()->update();
  return binding;
}

void unbind(const Source& source, const Destination& destination) {
  const Binding binding{source.signal(), destination.slot()};
  BindingRegistry::Entry* entry = bindings().find(binding);
  if (!entry) {
    throw std::invalid_argument("unbind: " + binding.signal.describe().toStdString() +
                                " is not bound to that slot");
  }
  // The entry and its relay stay, which is why unbinding again does not throw and contains()
  // remains true. Binding the pair again replaces both.
  QObject::disconnect(entry->connection);
}

}  // namespace gui
