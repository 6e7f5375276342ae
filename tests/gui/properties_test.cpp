// Observable properties and bindings: declaring, reading and writing, binding and unbinding.
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>
#include <memory>
#include <stdexcept>

#include "dovel_parser/gui/model.h"
#include "dovel_parser/gui/utility.h"

using gui::Binding;
using gui::Property;
using gui::PropertyObject;
using gui::PropertyRef;
using gui::Signal;
using gui::Slot;

// One property of each kind the program uses.
class Sample : public PropertyObject {
  Q_OBJECT
  DOVEL_PROPERTY(QString, text)
  DOVEL_PROPERTY(QVariant, any)
  DOVEL_PROPERTY(bool, flag)
  DOVEL_PROPERTY(double, number)
  DOVEL_PROPERTY(DovelPtr, dataset)

 public:
  using PropertyObject::PropertyObject;
};

// The parent in the inheritance tests. Its own two names are expected ahead of those a subclass
// adds, in the order they are declared here.
class Base : public PropertyObject {
  Q_OBJECT
  DOVEL_PROPERTY(int, a)
  DOVEL_PROPERTY(int, b)

 public:
  using PropertyObject::PropertyObject;
};

// Adds one name to the two inherited ones, so its list reads a, b, c. Tests also view it through a
// Base reference to see which class decides the list.
class Derived : public Base {
  Q_OBJECT
  DOVEL_PROPERTY(int, c)

 public:
  using Base::Base;
};

// Declares a name that its parent has already declared. Names are gathered class by class without
// removing repeats, so the expected list is a, b, a.
class Redeclaring : public Base {
  Q_OBJECT
  DOVEL_PROPERTY(int, a)

 public:
  using Base::Base;
};

// A Qt property that is not observable in our sense: no list entry, no reference.
class Plain : public PropertyObject {
  Q_OBJECT
  Q_PROPERTY(int plain READ plain WRITE setPlain)

 public:
  using PropertyObject::PropertyObject;
  int plain() const { return plain_; }
  void setPlain(int value) { plain_ = value; }

 private:
  int plain_ = 0;
};

namespace {

// Looks a property up by name for the tests that need it to exist. The result refers to the given
// object, so the object has to outlive it.
PropertyRef ref(PropertyObject& object, const QString& name) {
  const std::optional<PropertyRef> found = object.properties()[name];
  // The type thrown matters: std::logic_error is the base of std::invalid_argument, so a
  // misspelled name here cannot satisfy a check that expects std::invalid_argument.
  if (!found) throw std::logic_error("no property " + name.toStdString());
  return *found;
}

// A free callable that writes what it receives into a list, with a tag.
Slot recorder(QStringList& log, const QString& tag) {
  // The list is captured by reference and must outlive each delivery, while the tag is copied.
  // Each call builds a new callable, so two recorders with the same tag are still different slots.
  return Slot([&log, tag](const QVariant& value) {
    // Only an invalid QVariant is logged as "null". A variant holding a null QString is valid and
    // would leave just the tag and colon, so the word in the log shows that a true null arrived.
    log.append(tag + ":" + (value.isValid() ? value.toString() : QStringLiteral("null")));
  });
}

// The window title rule: the program title, and the file name after " - " when there is one.
QVariant windowTitleOf(const QVariant& inputName) {
  // An invalid variant turns into an empty string here, so null and empty input both give the bare
  // program title.
  const QString name = inputName.toString();
  return name.isEmpty() ? QStringLiteral("DovelParser") : "DovelParser - " + name;
}

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table first, and the
// slot of the same name then runs once per row, reading the row with QFETCH. Bindings are kept in
// the registry behind gui::bindings(), outside this object, so each test creates its own senders
// and receivers.
class PropertiesTest : public QObject {
  Q_OBJECT

 private slots:
  // ---- Declaring ----

  void declarationGivesNamedMembersAndQtProperty() {
    Sample sample;
    const QMetaObject* meta = sample.metaObject();
    const QMetaProperty property = meta->property(meta->indexOfProperty("text"));
    QVERIFY(property.isValid());
    QCOMPARE(property.metaType(), QMetaType::fromType<QString>());
    QVERIFY(property.isReadable());
    QVERIFY(property.isWritable());
    // The notify signal carries the new value as its argument. Slots and spies in the later tests
    // read the value from there.
    QCOMPARE(property.notifySignal().methodSignature(),
             QByteArray("_property_text_notify(QString)"));
    QCOMPARE(meta->property(meta->indexOfProperty("dataset")).metaType(),
             QMetaType::fromType<DovelPtr>());

    sample._property_text_setter("typed");
    QCOMPARE(sample._property_text_getter(), QString("typed"));
    QCOMPARE(sample.property("text").toString(), QString("typed"));
    // The reference must report the same type as the Qt property above, since both describe one
    // declaration.
    QCOMPARE(ref(sample, "text").declaration().type, QMetaType::fromType<QString>());
  }

  void memberNames_data() {
    // These names are spelled out elsewhere in this file, as in _property_text_setter, so the key
    // functions have to build exactly what DOVEL_PROPERTY declares. Changing the scheme breaks
    // those direct calls.
    QTest::addColumn<QString>("built");
    QTest::addColumn<QString>("expected");
    QTest::newRow("value") << Property::key_value("status") << "_property_status_value";
    QTest::newRow("notify") << Property::key_notify("status") << "_property_status_notify";
    QTest::newRow("getter") << Property::key_getter("status") << "_property_status_getter";
    QTest::newRow("setter") << Property::key_setter("status") << "_property_status_setter";
    QTest::newRow("accessor") << QString(Property::key_ref) << "properties";
    QTest::newRow("list") << QString(Property::key_list) << "_property_list";
  }
  void memberNames() {
    QFETCH(QString, built);
    QFETCH(QString, expected);
    QCOMPARE(built, expected);
  }

  void propertyListFollowsInheritance_data() {
    QTest::addColumn<const QMetaObject*>("meta");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no properties") << &PropertyObject::staticMetaObject << QStringList();
    QTest::newRow("base") << &Base::staticMetaObject << QStringList{"a", "b"};
    QTest::newRow("derived") << &Derived::staticMetaObject << QStringList{"a", "b", "c"};
    QTest::newRow("duplicates stay")
        << &Redeclaring::staticMetaObject << QStringList{"a", "b", "a"};
    QTest::newRow("plain Qt property") << &Plain::staticMetaObject << QStringList();
    QTest::newRow("declaration order")
        << &Sample::staticMetaObject << QStringList{"text", "any", "flag", "number", "dataset"};
  }
  void propertyListFollowsInheritance() {
    QFETCH(const QMetaObject*, meta);
    QFETCH(QStringList, expected);
    // The list is computed from the meta-object alone, which is why the rows can pass static
    // meta-objects and need no instances.
    QCOMPARE(PropertyObject::propertyListOf(*meta), expected);
  }

  void objectListIsItsOwnClasses() {
    Derived derived;
    // Asking through the parent type must still give the list of the object's real class,
    // including c, and not just a and b.
    const Base& asBase = derived;
    QCOMPARE(asBase._property_list(), QStringList({"a", "b", "c"}));
    QCOMPARE(derived.properties().keys(), QStringList({"a", "b", "c"}));
  }

  void unknownNameGivesNull() {
    Derived derived;
    QVERIFY(!derived.properties()["d"].has_value());
    // Lookup takes the short key. The name of a generated member is not a key, even though a is a
    // property of this object.
    QVERIFY(!derived.properties()["_property_a_value"].has_value());
    QVERIFY(derived.properties()["c"].has_value());
    QCOMPARE(derived.properties()["c"]->key(), QString("c"));

    Plain plain;
    QVERIFY(!plain.properties()["plain"].has_value());
    // The two ways to a reference fail differently: a lookup by name gives an empty optional,
    // while constructing one directly throws.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, PropertyRef(&plain, "plain"));
  }

  void nullPropertyCannotBeBound() {
    Sample sample;
    QLabel label;
    // A failed lookup can be passed straight to bind or unbind. It compiles, and the empty value
    // is refused at run time, whether it stands as the source, as the target or in an unbind.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             gui::bind(sample.properties()["missing"], &label, &QLabel::setText));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             gui::bind(ref(sample, "text"), sample.properties()["missing"]));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             gui::unbind(sample.properties()["missing"], &label, &QLabel::setText));
  }

  // ---- Writing ----

  void setterSignalsOnlyRealChanges_data() {
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("second");
    // Counts the signals from both writes to a fresh Sample, so the starting value matters. For
    // "same text", frogs over the initial null gives one signal and frogs over frogs gives none,
    // hence 1.
    QTest::addColumn<int>("emitted");

    QTest::newRow("same text") << "text" << QVariant("frogs") << QVariant("frogs") << 1;
    QTest::newRow("other text") << "text" << QVariant("frogs") << QVariant("newts") << 2;
    QTest::newRow("text letter case") << "text" << QVariant("a") << QVariant("A") << 2;
    QTest::newRow("null text twice") << "text" << QVariant() << QVariant() << 0;
    // Null over the initial null is no change, then empty text over null is one. QString's own ==
    // calls null and empty equal, so a setter comparing with that alone would give 0 here.
    QTest::newRow("null then empty text") << "text" << QVariant() << QVariant(QString("")) << 1;
    QTest::newRow("empty text twice")
        << "text" << QVariant(QString("")) << QVariant(QString("")) << 1;
    QTest::newRow("same path") << "text" << QVariant("/data/a/frogs.dovel")
                               << QVariant("/data/a/frogs.dovel") << 1;
    QTest::newRow("same number") << "number" << QVariant(0.5) << QVariant(0.5) << 1;
    QTest::newRow("other number") << "number" << QVariant(0.5) << QVariant(0.25) << 2;
    QTest::newRow("same boolean") << "flag" << QVariant(true) << QVariant(true) << 1;
    QTest::newRow("boolean back") << "flag" << QVariant(true) << QVariant(false) << 2;
    QTest::newRow("any: same integer") << "any" << QVariant(3) << QVariant(3) << 1;
    QTest::newRow("any: null twice") << "any" << QVariant() << QVariant() << 0;
    QTest::newRow("any: zero is not null") << "any" << QVariant() << QVariant(0) << 1;
    // Text "1" and the number 1 count as different values although one converts to the other: null
    // to "1" is one signal, "1" to 1 is the second.
    QTest::newRow("any: text is not a number") << "any" << QVariant("1") << QVariant(1) << 2;
    QTest::newRow("any: back to null") << "any" << QVariant(7) << QVariant() << 2;
    // An int 2 and a 64-bit 2 differ in type but count as equal, so the second write is silent.
    QTest::newRow("any: numbers by value") << "any" << QVariant(2) << QVariant(qlonglong(2)) << 1;
    // A variant holding a null QString is valid to Qt, yet it counts as null here, so neither
    // write signals. The next row shows that empty text does not.
    QTest::newRow("any: null text is null") << "any" << QVariant() << QVariant(QString()) << 0;
    QTest::newRow("any: empty text is not null")
        << "any" << QVariant() << QVariant(QString("")) << 1;
  }
  void setterSignalsOnlyRealChanges() {
    QFETCH(QString, property);
    QFETCH(QVariant, first);
    QFETCH(QVariant, second);
    QFETCH(int, emitted);

    Sample sample;
    const PropertyRef reference = ref(sample, property);
    // The property is chosen by the row, so the spy takes the signal from the reference at run
    // time instead of a member pointer.
    QSignalSpy spy(&sample, reference.notify().method());
    reference.setValue(first);
    reference.setValue(second);
    QCOMPARE(spy.count(), emitted);
  }

  void aNewDatasetSignalsEvenWithEqualContent() {
    Sample sample;
    QSignalSpy spy(&sample, &Sample::_property_dataset_notify);
    // Two separate datasets, both default-constructed. They are told apart by pointer and not by
    // content, so replacing one with the other is a change.
    const auto first = std::make_shared<dovel::Dovel>();
    const auto second = std::make_shared<dovel::Dovel>();

    // A dataset starts out null, so this write is silent. The running count is then 1 after the
    // first dataset, still 1 after the same pointer again, 2 after the second dataset and 3 after
    // going back to null.
    sample._property_dataset_setter(nullptr);
    QCOMPARE(spy.count(), 0);
    sample._property_dataset_setter(first);
    sample._property_dataset_setter(first);
    QCOMPARE(spy.count(), 1);
    sample._property_dataset_setter(second);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.last().at(0).value<DovelPtr>(), second);
    sample._property_dataset_setter(nullptr);
    QCOMPARE(spy.count(), 3);
  }

  void qtPropertySystemWritesThroughTheSetter() {
    Sample sample;
    QSignalSpy spy(&sample, &Sample::_property_text_notify);
    QVERIFY(sample.setProperty("text", "by name"));
    // Writing the same value again still returns true, because the write is accepted. It just
    // emits no signal, so the spy stays at one.
    QVERIFY(sample.setProperty("text", "by name"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(sample.property("text").toString(), QString("by name"));
    QCOMPARE(spy.at(0).at(0).toString(), QString("by name"));
  }

  void referenceOperations() {
    Sample sample;
    const PropertyRef reference = ref(sample, "number");
    QCOMPARE(reference.key(), QString("number"));
    QCOMPARE(reference.object(), &sample);

    reference.setValue(2.5);
    QCOMPARE(sample._property_number_getter(), 2.5);
    QCOMPARE(reference.value().toDouble(), 2.5);
    // get() returns a callable, and the second pair of parentheses calls it to read the value.
    QCOMPARE(reference.get()().toDouble(), 2.5);

    // set() returns the property's setter as a slot taking a QVariant. This is what lets a
    // property be the target of a binding.
    reference.set()(QVariant(4.0));
    QCOMPARE(reference.value().toDouble(), 4.0);

    // Created after the writes above, so it counts only the updates. update() signals without any
    // change of value, unlike the setter, and both signals carry the current 4.0.
    QSignalSpy spy(&sample, &Sample::_property_number_notify);
    reference.update();
    reference.update();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toDouble(), 4.0);
  }

  void updateOfAnyValueCarriesTheValue() {
    Sample sample;
    QSignalSpy spy(&sample, &Sample::_property_any_notify);
    ref(sample, "any").setValue(QVariant(qlonglong(12)));
    ref(sample, "any").update();
    // One signal from the write, null to 12, and one from update().
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).value<QVariant>(), QVariant(qlonglong(12)));
  }

  void valueOfTheWrongTypeIsRefused() {
    Sample sample;
    // The text cannot become a dataset pointer, so the write throws. The property must be left as
    // it was, which for a new Sample is null.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             ref(sample, "dataset").setValue(QVariant("not a dataset")));
    QCOMPARE(sample._property_dataset_getter(), DovelPtr());
  }

  // ---- Binding ----

  void boundLabelShowsCurrentTextAtOnceAndEveryChange() {
    Sample sample;
    sample._property_text_setter("Open a file to begin.");
    QLabel label("STATUS");
    // Binding delivers at once, so the label's initial "STATUS" is replaced before any further
    // write.
    gui::bind(ref(sample, "text"), &label, &QLabel::setText);
    QCOMPARE(label.text(), QString("Open a file to begin."));
    sample._property_text_setter("Successfully opened file: frogs.xml");
    QCOMPARE(label.text(), QString("Successfully opened file: frogs.xml"));
  }

  void nullReachesSlotsAsNull_data() {
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("delivered");
    QTest::newRow("text") << "text"
                          << "null";
    QTest::newRow("any") << "any"
                         << "null";
    QTest::newRow("dataset") << "dataset"
                             << "null";
    // A bool always holds a value, so a fresh Sample delivers false where the other rows deliver
    // null.
    QTest::newRow("boolean has no null") << "flag"
                                         << "false";
  }
  void nullReachesSlotsAsNull() {
    QFETCH(QString, property);
    QFETCH(QString, delivered);
    Sample sample;
    QStringList log;
    gui::bind(ref(sample, property), recorder(log, "slot"));
    // Exactly one entry: the delivery made by bind itself, with nothing written to the property.
    QCOMPARE(log, QStringList{"slot:" + delivered});
  }

  void nullTextReachesATextSetterAsNullText() {
    Sample sample;
    sample._property_text_setter("shown");
    QLineEdit edit;
    gui::bind(ref(sample, "text"), &edit, &QLineEdit::setText);
    QCOMPARE(edit.text(), QString("shown"));
    // The slot receives a null, which has to become a null QString for setText. The field is
    // emptied; skipping the call would leave "shown" standing.
    sample._property_text_setter(QString());
    QVERIFY(edit.text().isEmpty());
  }

  void makingASecondBindingDeliversToTheFirstToo() {
    Sample sample;
    sample._property_number_setter(1.5);
    QStringList log;
    gui::bind(ref(sample, "number"), recorder(log, "first"));
    QCOMPARE(log, QStringList({"first:1.5"}));
    gui::bind(ref(sample, "number"), recorder(log, "second"));
    // Binding a property announces its current value through the property's signal, so slots bound
    // earlier hear it again. The second bind therefore adds two entries, one for each slot, in the
    // order they were bound.
    QCOMPARE(log, QStringList({"first:1.5", "first:1.5", "second:1.5"}));
    sample._property_number_setter(2.0);
    // Skips the three entries made while binding, leaving one delivery per slot for the real
    // change.
    QCOMPARE(log.mid(3), QStringList({"first:2", "second:2"}));
  }

  void plainSignalSourcePushesNothingAtBind() {
    Sample sample;
    QLineEdit edit("typed before");
    // A bare signal has no current value to read, so nothing is passed on until it fires. The text
    // already in the field does not reach the property, which stays null.
    gui::bind(Signal(&edit, &QLineEdit::textChanged), ref(sample, "text"));
    QVERIFY(sample._property_text_getter().isNull());
    edit.setText("typed after");
    QCOMPARE(sample._property_text_getter(), QString("typed after"));
  }

  void signalMustBelongToItsObject() {
    Sample sample;
    QLabel label;
    // This compiles, since both are member pointers, but textChanged is not a signal of QLabel, so
    // the pair is refused at run time. An empty QMetaMethod is refused in the same way.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Signal(&label, &QLineEdit::textChanged));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Signal(&sample, QMetaMethod()));
  }

  void proxyKeepsWindowTitleInStep_data() {
    QTest::addColumn<QVariant>("inputName");
    QTest::addColumn<QString>("title");
    QTest::newRow("null") << QVariant() << "DovelParser";
    QTest::newRow("empty") << QVariant(QString("")) << "DovelParser";
    QTest::newRow("file name") << QVariant("frogs.xml") << "DovelParser - frogs.xml";
    QTest::newRow("long name stays whole")
        << QVariant("a_rather_long_file_name_for_frogs_01.xml")
        << "DovelParser - a_rather_long_file_name_for_frogs_01.xml";
  }
  void proxyKeepsWindowTitleInStep() {
    QFETCH(QVariant, inputName);
    QFETCH(QString, title);
    Sample sample;
    QWidget window;
    // The proxy turns the property's value into the argument for the setter. It also runs for the
    // delivery at bind, where the text is still null and gives the bare title.
    gui::bind(ref(sample, "text"), &window, &QWidget::setWindowTitle, windowTitleOf);
    QCOMPARE(window.windowTitle(), QString("DovelParser"));
    // In the null row this changes nothing and sends no signal, so the title checked next is the
    // one set while binding.
    ref(sample, "text").setValue(inputName);
    QCOMPARE(window.windowTitle(), title);
  }

  void proxyResultReachesASetterOfAnotherType() {
    Sample sample;
    QLabel label;
    label.setEnabled(false);
    // The setter may come from a base class of the receiver. It takes a bool while the property is
    // text, so conversion is applied to what the proxy returns and not to the property's value.
    gui::bind(ref(sample, "text"), &label, &QWidget::setEnabled,
              [](const QVariant& value) { return QVariant(!value.toString().isEmpty()); });
    QVERIFY(!label.isEnabled());
    sample._property_text_setter("x");
    QVERIFY(label.isEnabled());
  }

  void twoPropertiesBoundBothWaysSettle() {
    Sample left;
    Sample right;
    left._property_number_setter(1.0);
    right._property_number_setter(2.0);
    QSignalSpy leftSpy(&left, &Sample::_property_number_notify);
    QSignalSpy rightSpy(&right, &Sample::_property_number_notify);

    // The source wins at bind: left's 1.0 overwrites right's 2.0. The binding made next in the
    // other direction then finds both equal.
    gui::bind(ref(left, "number"), ref(right, "number"));
    QCOMPARE(right._property_number_getter(), 1.0);
    gui::bind(ref(right, "number"), ref(left, "number"));
    QCOMPARE(left._property_number_getter(), 1.0);
    leftSpy.clear();
    rightSpy.clear();

    // Left signals and sets right to 5.0, right signals and sets left to 5.0, and left stays
    // silent because it already holds that value. The setter's rule of not signalling an equal
    // value is what ends the loop; without it the two would call each other endlessly.
    left._property_number_setter(5.0);
    QCOMPARE(right._property_number_getter(), 5.0);
    QCOMPARE(leftSpy.count(), 1);
    QCOMPARE(rightSpy.count(), 1);

    right._property_number_setter(6.0);
    QCOMPARE(left._property_number_getter(), 6.0);
    // The spies were not cleared after the first write, so 2 means one more signal on each side.
    QCOMPARE(leftSpy.count(), 2);
    QCOMPARE(rightSpy.count(), 2);
  }

  // ---- Identity and the registry ----

  void slotIdentity() {
    QLabel one;
    QLabel two;
    Sample sample;
    // Slots built separately are equal when receiver and method match. Unbinding relies on this,
    // as it is given a newly built slot and not the one that was bound.
    QCOMPARE(Slot(&one, &QLabel::setText), Slot(&one, &QLabel::setText));
    QCOMPARE(Slot(&one, &QLabel::setText).hash(), Slot(&one, &QLabel::setText).hash());
    QVERIFY(!(Slot(&one, &QLabel::setText) == Slot(&two, &QLabel::setText)));
    QVERIFY(!(Slot(&one, &QLabel::setText) == Slot(&one, &QWidget::setWindowTitle)));
    QCOMPARE(ref(sample, "text").set(), ref(sample, "text").set());
    QVERIFY(!(ref(sample, "text").set() == ref(sample, "any").set()));

    // A free callable has no receiver or method to compare. A copied Slot equals its original, but
    // a second Slot made from the same lambda does not, so the Slot or its Binding must be kept to
    // unbind it later.
    const auto call = [](const QVariant&) {};
    const Slot free(call);
    const Slot copy = free;
    QCOMPARE(copy, free);
    QVERIFY(!(Slot(call) == free));

    const Binding a{ref(sample, "text").notify(), Slot(&one, &QLabel::setText)};
    const Binding b{ref(sample, "text").notify(), Slot(&one, &QLabel::setText)};
    const Binding c{ref(sample, "any").notify(), Slot(&one, &QLabel::setText)};
    QCOMPARE(a, b);
    // Equal bindings must hash alike, or a lookup in a hashed container could miss a stored one.
    QCOMPARE(std::hash<Binding>{}(a), std::hash<Binding>{}(b));
    QVERIFY(!(a == c));
  }

  void bindReturnsTheRecordItStores() {
    Sample sample;
    QLabel label;
    // The returned record is equal to one built by hand from the same signal and slot, so either
    // can be used to query the registry.
    const Binding binding = gui::bind(ref(sample, "text"), &label, &QLabel::setText);
    QCOMPARE(binding.signal, ref(sample, "text").notify());
    QCOMPARE(binding.slot, Slot(&label, &QLabel::setText));
    QVERIFY(gui::bindings().contains(binding));
    QVERIFY(gui::bindings().isConnected(binding));
  }

  void unbindStopsDelivery() {
    Sample sample;
    QLabel label;
    gui::bind(ref(sample, "text"), &label, &QLabel::setText);
    sample._property_text_setter("before");
    gui::unbind(ref(sample, "text"), &label, &QLabel::setText);
    sample._property_text_setter("after");
    QCOMPARE(label.text(), QString("before"));

    // Unbinding disconnects but keeps the record: the registry still contains the binding and
    // reports it as not connected. That is how a repeated unbind passes, while one for a pair
    // never bound throws.
    const Binding binding{ref(sample, "text").notify(), Slot(&label, &QLabel::setText)};
    QVERIFY(gui::bindings().contains(binding));
    QVERIFY(!gui::bindings().isConnected(binding));
    // Again: nothing left to disconnect, and nothing fails.
    gui::unbind(ref(sample, "text"), &label, &QLabel::setText);
  }

  void unbindOfAPairNeverBoundFails() {
    Sample sample;
    QLabel label;
    QLabel other;
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             gui::unbind(ref(sample, "text"), &label, &QLabel::setText));
    // Gives the registry a near match for the next two checks: first the right signal with the
    // wrong receiver, then the right receiver with the wrong signal. Both parts must match.
    gui::bind(ref(sample, "text"), &other, &QLabel::setText);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             gui::unbind(ref(sample, "text"), &label, &QLabel::setText));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             gui::unbind(ref(sample, "any"), &other, &QLabel::setText));
    // The refused calls must not have disturbed the binding that does exist.
    sample._property_text_setter("still bound");
    QCOMPARE(other.text(), QString("still bound"));
  }

  void bindingTheSamePairAgainReplacesTheEarlierBinding() {
    Sample sample;
    QStringList log;
    QLabel label;
    // The same Slot object goes into all three calls below, so they name the same pair. The label
    // is only its context and is never written to.
    const Slot slot([&log](const QVariant& value) { log.append(value.toString()); }, &label);
    gui::bind(ref(sample, "text"), slot);
    gui::bind(ref(sample, "text"), slot,
              [](const QVariant& value) { return QVariant("proxied " + value.toString()); });
    // Drops what was delivered while binding, so that the log shows just the later writes.
    log.clear();

    sample._property_text_setter("x");
    // A single entry shows that the first connection was replaced. Had both stayed, the plain "x"
    // would be there as well.
    QCOMPARE(log, QStringList({"proxied x"}));
    // No proxy is given here, yet the binding made with one is found: the proxy is not part of
    // what identifies a binding.
    gui::unbind(ref(sample, "text"), slot);
    sample._property_text_setter("y");
    QCOMPARE(log, QStringList({"proxied x"}));
  }

  void freeCallablesAreIdentifiedByTheirBinding() {
    Sample sample;
    QStringList log;
    // The recorder's slot is a temporary that cannot be rebuilt to compare equal, so the returned
    // record is the handle for removing just this one.
    const Binding first = gui::bind(ref(sample, "text"), recorder(log, "first"));
    gui::bind(ref(sample, "text"), recorder(log, "second"));
    gui::unbind(first);
    log.clear();
    sample._property_text_setter("z");
    QCOMPARE(log, QStringList({"second:z"}));
  }

  void destroyedReceiverEndsItsBinding() {
    Sample sample;
    auto label = std::make_unique<QLabel>();
    const Binding binding = gui::bind(ref(sample, "text"), label.get(), &QLabel::setText);
    // Destroying the receiver goes further than unbinding: the record itself is gone from the
    // registry, so a later unbind throws instead of passing quietly.
    label.reset();
    sample._property_text_setter("nobody listens");
    QVERIFY(!gui::bindings().contains(binding));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, gui::unbind(binding));
  }

  void destroyedSenderEndsItsBinding() {
    auto sample = std::make_unique<Sample>();
    QLabel label;
    const Binding binding = gui::bind(ref(*sample, "text"), &label, &QLabel::setText);
    // The record kept here now names a sender that no longer exists. It serves only as a key for
    // the lookup.
    sample.reset();
    QVERIFY(!gui::bindings().contains(binding));
  }

  void freeCallableWithContextEndsWithIt() {
    Sample sample;
    QStringList log;
    auto context = std::make_unique<QObject>();
    // The context object stands in for the receiver that a lambda lacks, and its lifetime limits
    // the binding.
    gui::bind(ref(sample, "text"),
              Slot([&log](const QVariant& value) { log.append(value.toString()); }, context.get()));
    context.reset();
    // The bind already logged the initial null as an empty entry. Clearing it makes any later
    // entry a delivery after the context's end.
    log.clear();
    sample._property_text_setter("gone");
    QVERIFY(log.isEmpty());
  }
};

// Supplies main() with the application object that the labels, line edits and windows need before
// they can be created.
QTEST_MAIN(PropertiesTest)
#include "properties_test.moc"
