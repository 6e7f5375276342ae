// Observable properties and bindings for Qt objects.
//
// A class derived from PropertyObject declares its state with DOVEL_PROPERTY(Type, name). Each
// declaration gives the class, for that property:
//
//   _property_<name>_value    the stored value (null until the first write)
//   _property_<name>_notify   the change signal, carrying the new value as Type
//   _property_<name>_getter   returns the stored value
//   _property_<name>_setter   stores a value and signals when it differs from the old one
//   name                      a Qt property joining the three, so `object.property("name")` and
//                             `object.setProperty("name", value)` read and write it
//
// and the class's `_property_list` holds the names of its properties: those of its base first,
// then its own in declaration order. `properties()` hands out a PropertyRef by name, which is what
// `bind` and `unbind` take:
//
//   bind(model.properties()["status"], label, &QLabel::setText);
//   bind(model.properties()["input_name"], window, &QWidget::setWindowTitle, titleOf);
//
// A bound slot receives the current value at once and every later change, synchronously, in the
// order the slots were bound. Values reach slots as a QVariant; a null value (a text, dataset or
// any-value property that was never written or was written null) arrives as an invalid QVariant.
// A receiver's member function gets the value converted to its parameter type, so a null text
// arrives as a null QString. A boolean has no null: its property starts as false.
//
// A slot is identified in the registry by what it is: a receiver's member function by the
// receiver and the function, a property's setter by the object and the property, a free callable
// by the Slot made for it (and its copies), which the returned Binding carries for `unbind`.
//
// Everything here lives on the GUI thread; nothing is locked.
#pragma once

#include <QMetaMethod>
#include <QMetaProperty>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <utility>

namespace gui {

// ---- Values ----

namespace detail {
// Null for a QVariant: invalid, or holding a null of its type (a null text, an empty pointer).
bool isNullVariant(const QVariant& value);
// Equality for a value of any type: null equals only null; values of one type compare by that
// type's equality; numbers compare by value whatever their type; a text never equals a number.
bool sameVariant(const QVariant& a, const QVariant& b);
}  // namespace detail

// How the setter of a property of type T compares values, and what null is for T. Text, numbers,
// booleans and paths compare by value; a dataset (a shared pointer) compares by identity; null
// equals only null. A type without a null (bool, int) has none: its default is its initial value.
template <typename T>
struct PropertyTraits {
  static T null() { return T{}; }

  static bool isNull(const T& value) {
    if constexpr (std::is_same_v<T, QVariant>) {
      return detail::isNullVariant(value);
    } else if constexpr (requires { value.isNull(); }) {
      return value.isNull();
    } else if constexpr (requires { value == nullptr; }) {
      return value == nullptr;
    } else {
      return false;
    }
  }

  static bool equal(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, QVariant>) {
      return detail::sameVariant(a, b);
    } else {
      const bool aNull = isNull(a);
      const bool bNull = isNull(b);
      if (aNull || bNull) return aNull && bNull;
      return a == b;
    }
  }
};

namespace detail {

// Remembers how to tell a null value of a property type from a value, so that nulls reach bound
// slots as an invalid QVariant whatever the declared type. Text is known from the start; other
// types are learnt when the first object with a property of that type is made.
void learnNullTest(QMetaType type, bool (*isNull)(const void* value));

template <typename T>
T nullValue() {
  if constexpr (!std::is_same_v<T, QVariant>) {
    static const bool learnt = [] {
      learnNullTest(QMetaType::fromType<T>(), [](const void* value) {
        return PropertyTraits<T>::isNull(*static_cast<const T*>(value));
      });
      return true;
    }();
    (void)learnt;
  }
  return PropertyTraits<T>::null();
}

// Stores the value and tells whether it differs from the one it replaced.
template <typename T>
bool store(T& stored, const T& value) {
  const bool changed = !PropertyTraits<T>::equal(stored, value);
  stored = value;
  return changed;
}

// A value held by a QVariant, with every kind of null turned into an invalid QVariant.
QVariant normalized(QVariant value);

// The value as the parameter of a member function wants it.
template <typename Parameter, typename Plain = std::remove_cvref_t<Parameter>>
Plain fromVariant(const QVariant& value) {
  if constexpr (std::is_same_v<Plain, QVariant>) {
    return value;
  } else {
    return value.value<Plain>();
  }
}

}  // namespace detail

// Declares an observable property in a class derived from PropertyObject (which must carry
// Q_OBJECT). Leaves the class in public access. A type whose name holds a comma needs an alias.
#define DOVEL_PROPERTY(Type, name)                                                           \
 public:                                                                                     \
  Q_PROPERTY(Type name READ _property_##name##_getter WRITE _property_##name##_setter NOTIFY \
                 _property_##name##_notify)                                                  \
  Q_SIGNAL void _property_##name##_notify(const Type& value);                                \
  Type _property_##name##_getter() const {                                                   \
    return _property_##name##_value;                                                         \
  }                                                                                          \
  void _property_##name##_setter(const Type& value) {                                        \
    if (::gui::detail::store(_property_##name##_value, value)) {                             \
      const Type announced = _property_##name##_value;                                       \
      Q_EMIT _property_##name##_notify(announced);                                           \
    }                                                                                        \
  }                                                                                          \
                                                                                             \
 private:                                                                                    \
  Type _property_##name##_value = ::gui::detail::nullValue<Type>();                          \
                                                                                             \
 public:

// The names the mechanism gives to what it adds to a class, and the declared type of a property.
struct Property {
  static constexpr const char* key_ref = "properties";
  static constexpr const char* key_list = "_property_list";

  static QString key_value(const QString& name) { return "_property_" + name + "_value"; }
  static QString key_notify(const QString& name) { return "_property_" + name + "_notify"; }
  static QString key_getter(const QString& name) { return "_property_" + name + "_getter"; }
  static QString key_setter(const QString& name) { return "_property_" + name + "_setter"; }

  QMetaType type;  // QVariant for a property that takes any value
};

// ---- Signals and slots ----

// One signal of one object. Made from a signal's member function pointer or its QMetaMethod.
class Signal {
 public:
  Signal(QObject* sender, QMetaMethod method);

  template <typename Sender, typename Member>
  requires std::is_member_function_pointer_v<Member> Signal(Sender* sender, Member signal)
      : Signal(static_cast<QObject*>(sender), QMetaMethod::fromSignal(signal)) {}

  QObject* sender() const noexcept { return sender_; }
  const QMetaMethod& method() const noexcept { return method_; }
  // "Class::signalName(Type)" for messages.
  QString describe() const;

  friend bool operator==(const Signal& a, const Signal& b) noexcept {
    return a.sender_ == b.sender_ && a.method_ == b.method_;
  }
  std::size_t hash() const noexcept;

 private:
  QObject* sender_;
  QMetaMethod method_;
};

// Something that takes one value: a member function of a receiver object (a widget's setter,
// compared by receiver and function), the setter of a property (compared by object and property),
// or a free callable (each made by the constructor is its own identity, shared by its copies; the
// Binding that `bind` returns carries it for `unbind`).
class Slot {
 public:
  using Call = std::function<void(const QVariant&)>;

  template <typename Receiver, typename Result, typename Class, typename Parameter>
  requires std::derived_from<Receiver, QObject> && std::derived_from<Receiver, Class> Slot(
      Receiver* receiver, Result (Class::*member)(Parameter)) {
    using Member = Result (Class::*)(Parameter);
    QPointer<Receiver> guard(receiver);
    call_ = [guard, member](const QVariant& value) {
      // The receiver may be in its destructor, after its own members are gone.
      if (Receiver* alive = guard.data()) (alive->*member)(detail::fromVariant<Parameter>(value));
    };
    context_ = receiver;
    identity_ = Identity{static_cast<const QObject*>(receiver), typeid(Member),
                         std::make_shared<const Member>(member), &sameMember<Member>};
  }

  // A free callable. `context`, when given, ends the binding when that object is destroyed.
  explicit Slot(Call call, QObject* context = nullptr);

  // The setter of the property `name` of `object`.
  static Slot propertySetter(QObject* object, const QString& name);

  void operator()(const QVariant& value) const { call_(value); }
  // The object whose life bounds the binding, or null.
  QObject* context() const noexcept { return context_; }

  friend bool operator==(const Slot& a, const Slot& b) noexcept;
  std::size_t hash() const noexcept;

 private:
  Slot() = default;

  struct Identity {
    const QObject* receiver = nullptr;
    std::type_index kind = typeid(void);
    std::shared_ptr<const void> detail;
    bool (*same)(const void*, const void*) = nullptr;
  };

  template <typename Member>
  static bool sameMember(const void* a, const void* b) {
    return *static_cast<const Member*>(a) == *static_cast<const Member*>(b);
  }

  Call call_;
  QPointer<QObject> context_;
  Identity identity_;
};

// One binding: which signal delivers to which slot. Equal, and hashing alike, when both are.
struct Binding {
  Signal signal;
  Slot slot;

  friend bool operator==(const Binding& a, const Binding& b) noexcept {
    return a.signal == b.signal && a.slot == b.slot;
  }
  std::size_t hash() const noexcept;
};

struct BindingHash {
  std::size_t operator()(const Binding& binding) const noexcept { return binding.hash(); }
};

// ---- Properties ----

class PropertyObject;

// One property of one object: a short-lived view holding only the object and the name.
class PropertyRef {
 public:
  PropertyRef(QObject* object, const QString& name);

  QString key() const { return name_; }
  QObject* object() const noexcept { return object_; }
  Property declaration() const;

  // The change signal.
  Signal notify() const;
  // The getter, to call later.
  std::function<QVariant()> get() const;
  // The setter, as a slot for `bind`.
  Slot set() const;

  // The current value (an invalid QVariant for null).
  QVariant value() const;
  // Writes through the setter. A value that cannot become the declared type is an error
  // (std::invalid_argument).
  void setValue(const QVariant& value) const;
  // Emits the change signal with the current value, whether or not anything changed.
  void update() const;

 private:
  QObject* checkedObject() const;
  QMetaProperty metaProperty() const;

  QPointer<QObject> object_;
  QString name_;
};

// The properties of one object, by name.
class PropertiesRef {
 public:
  explicit PropertiesRef(PropertyObject* object) : object_(object) {}

  // The property of that name, or no value when the object has no such property.
  std::optional<PropertyRef> operator[](const QString& name) const;
  QStringList keys() const;

 private:
  PropertyObject* object_;
};

// The base of every class with observable properties. It declares no property itself.
class PropertyObject : public QObject {
  Q_OBJECT

 public:
  explicit PropertyObject(QObject* parent = nullptr) : QObject(parent) {}

  // A new reference to this object's properties on every call.
  PropertiesRef properties() { return PropertiesRef(this); }

  // The property names of this object's class: those of its bases first, then its own in
  // declaration order. Duplicates stay.
  QStringList _property_list() const { return propertyListOf(*metaObject()); }
  // The same for a class, given its meta-object (`AppModel::staticMetaObject`).
  static QStringList propertyListOf(const QMetaObject& meta);
};

// ---- Binding ----

// What `bind` and `unbind` take as source: a property (its change signal) or any signal. An
// absent property (an unknown name looked up through `properties`) is an error
// (std::invalid_argument).
class Source {
 public:
  Source(const PropertyRef& property) : signal_(property.notify()), property_(property) {}
  Source(const std::optional<PropertyRef>& property);
  Source(const Signal& signal) : signal_(signal) {}

  const Signal& signal() const noexcept { return signal_; }
  const std::optional<PropertyRef>& property() const noexcept { return property_; }

 private:
  Signal signal_;
  std::optional<PropertyRef> property_;
};

// What `bind` and `unbind` take as destination: a property (its setter) or a slot.
class Destination {
 public:
  Destination(const PropertyRef& property) : slot_(property.set()) {}
  Destination(const std::optional<PropertyRef>& property);
  Destination(const Slot& slot) : slot_(slot) {}

  const Slot& slot() const noexcept { return slot_; }

 private:
  Slot slot_;
};

using Proxy = std::function<QVariant(const QVariant&)>;

// Connects the source's signal to the destination's slot, through the proxy when one is given,
// and records the binding. Binding the same signal and slot again replaces the earlier binding
// (it no longer delivers). When the source is a property, its change signal is emitted at once
// with the current value, so every slot bound to it receives the value, not only the new one.
Binding bind(const Source& source, const Destination& destination, Proxy proxy = {});

template <typename Receiver, typename Member>
requires std::is_member_function_pointer_v<Member> Binding bind(const Source& source,
                                                                Receiver* receiver, Member member,
                                                                Proxy proxy = {}) {
  return gui::bind(source, Slot(receiver, member), std::move(proxy));
}

// Disconnects what `bind` connected for this source and destination. A pair that was never bound
// is an error (std::invalid_argument); unbinding a pair again does nothing more.
void unbind(const Source& source, const Destination& destination);

template <typename Receiver, typename Member>
requires std::is_member_function_pointer_v<Member>
void unbind(const Source& source, Receiver* receiver, Member member) {
  gui::unbind(source, Slot(receiver, member));
}

inline void unbind(const Binding& binding) {
  gui::unbind(binding.signal, binding.slot);
}

// The process-wide record of bindings: for each (signal, slot), the connection that delivers.
class BindingRegistry {
 public:
  BindingRegistry();
  ~BindingRegistry();
  BindingRegistry(const BindingRegistry&) = delete;
  BindingRegistry& operator=(const BindingRegistry&) = delete;

  // True while an entry for the binding exists: from `bind` on, also after `unbind`, until the
  // signal's object or the slot's object is destroyed.
  bool contains(const Binding& binding) const;
  // True while the binding delivers.
  bool isConnected(const Binding& binding) const;

 private:
  friend Binding bind(const Source&, const Destination&, Proxy);
  friend void unbind(const Source&, const Destination&);

  struct Entry;
  void store(const Binding& binding, Entry entry);
  Entry* find(const Binding& binding);
  const Entry* find(const Binding& binding) const;
  void sweep();

  struct Table;
  std::unique_ptr<Table> table_;
};

BindingRegistry& bindings();

}  // namespace gui

template <>
struct std::hash<gui::Binding> {
  std::size_t operator()(const gui::Binding& binding) const noexcept { return binding.hash(); }
};
