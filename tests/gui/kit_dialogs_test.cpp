// The tool dialog base: closing with and without the quit question, one message box at a time,
// and the error dialog with its chain of causes.
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <optional>
#include <stdexcept>
#include <typeinfo>

#include "common/widgets/dialogs.h"

namespace {

// A tool window that says how closing goes and counts the hooks' calls.
class ProbeDialog : public ToolDialog {
 public:
  // The answer `filterReject` gives: true leads to the quit question, false refuses to close, and
  // no value closes without asking. With the default, a probe asks.
  std::optional<bool> decision = true;
  int filterCalls = 0;
  int onRejectCalls = 0;

  // Counting the calls shows more than the outcome does: a forced close must not come here at all,
  // and an ordinary one must come here exactly once.
  std::optional<bool> filterReject() override {
    ++filterCalls;
    return decision;
  }
  // Runs only for a close that goes through, so the count stays 0 after a refusal or the answer
  // No.
  void onReject() override { ++onRejectCalls; }
};

// A message box of a subclass, which msgCloseAll must leave alone.
class OwnMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;
};

// Comparing `typeid` takes the exact class only, where a `dynamic_cast` would also accept
// subclasses such as `OwnMessageBox`. The exact match is also what makes the `static_cast` valid.
// Hidden boxes are included as long as they are still children of the parent.
QList<QMessageBox*> plainBoxes(const QObject& parent) {
  QList<QMessageBox*> boxes;
  for (QObject* child : parent.children())
    if (typeid(*child) == typeid(QMessageBox)) boxes.append(static_cast<QMessageBox*>(child));
  return boxes;
}

// A closed box can remain a child for a while, so visibility and not mere presence tells which box
// is open. Gives null when none is.
QMessageBox* visibleBox(const QObject& parent) {
  for (QMessageBox* box : plainBoxes(parent))
    if (box->isVisible()) return box;
  return nullptr;
}

// Runs `handle` on the dialog's visible message box as soon as the modal loop is running.
void whenBoxShows(const QObject& parent, std::function<void(QMessageBox*)> handle) {
  // Must be called before the call that opens the box, since that call blocks until the box is
  // answered. The zero timer fires from the box's own event loop. By then this function has
  // returned, so `handle` is moved into the closure, while `parent` is held by reference and has
  // to outlive the timer.
  QTimer::singleShot(0, [&parent, handle = std::move(handle)] {
    QMessageBox* box = visibleBox(parent);
    // A failed check returns from this lambda only, not from the test function. A flag set inside
    // the handler tells the test afterwards whether it ran.
    QVERIFY2(box, "no message box is showing");
    handle(box);
  });
}

// Clicks as a user would, so the box closes with that button as its result. `button` gives null
// for a standard button the box does not have, and the check stops before the click.
void press(QMessageBox* box, QMessageBox::StandardButton which) {
  QAbstractButton* button = box->button(which);
  QVERIFY(button);
  button->click();
}

// Objects given to `deleteLater` go away only when an event loop gets to them. A test body runs
// outside such a loop, so the pending deletions are delivered here, for all objects.
void flushDeletions() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

// Each slot is a test with its own local dialog, so no state passes from one to the next. A slot
// ending in `_data` supplies the rows for the slot of the same name without that ending.
class KitDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void titleIsOrvintaUntilSet() {
    ToolDialog dialog;
    QCOMPARE(dialog.title, QStringLiteral("Orvinta"));
    // `title` is what message boxes take as their caption; it is separate from the caption of the
    // dialog's own window.
    QVERIFY(dialog.windowTitle() != dialog.title);
  }

  void quitQuestion_data() {
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closed");
    // Three ways to close times three answers gives nine rows, each a run with a new dialog.
    for (const QString trigger : {"escape", "close button", "reject"}) {
      QTest::newRow(qPrintable(trigger + ", yes")) << trigger << "yes" << true;
      QTest::newRow(qPrintable(trigger + ", no")) << trigger << "no" << false;
      QTest::newRow(qPrintable(trigger + ", question closed")) << trigger << "close" << false;
    }
  }

  // Escape, the window's close button and reject() all ask first; only Yes closes.
  void quitQuestion() {
    QFETCH(QString, trigger);
    QFETCH(QString, answer);
    QFETCH(bool, closed);
    ProbeDialog dialog;
    dialog.title = QStringLiteral("Frog Tool");
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    bool asked = false;
    // Set up before the trigger below, because each trigger returns only once the question has
    // been answered.
    whenBoxShows(dialog, [&](QMessageBox* box) {
      asked = true;
      QCOMPARE(box->windowTitle(), QStringLiteral("Frog Tool"));
      QCOMPARE(box->icon(), QMessageBox::Question);
      QCOMPARE(box->text(), QStringLiteral("Are you sure you want to quit?"));
      QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
      // The cast gives both sides one type, which `QCOMPARE` needs: `defaultButton` returns a
      // `QPushButton*`, `button` here a `QAbstractButton*`.
      QCOMPARE(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Yes));
      QCOMPARE(box->parent(), &dialog);
      if (answer == "yes") press(box, QMessageBox::Yes);
      if (answer == "no") press(box, QMessageBox::No);
      // Dismisses the question without pressing a button, which has to count as No.
      if (answer == "close") box->reject();
    });
    if (trigger == "escape") QTest::keyClick(&dialog, Qt::Key_Escape);
    if (trigger == "close button") dialog.close();
    if (trigger == "reject") dialog.reject();

    QVERIFY(asked);
    // Whichever way the close began, the filter is asked once; a second call would mean that one
    // close went through the decision twice.
    QCOMPARE(dialog.filterCalls, 1);
    QCOMPARE(dialog.isVisible(), !closed);
    QCOMPARE(dialog.onRejectCalls, closed ? 1 : 0);
    QCOMPARE(rejected.count(), closed ? 1 : 0);
    if (closed) QCOMPARE(dialog.result(), int(QDialog::Rejected));
  }

  void filterDecidesWithoutAsking_data() {
    QTest::addColumn<std::optional<bool>>("decision");
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("filterCalls");
    QTest::newRow("no value closes at once") << std::optional<bool>() << false << true << 1;
    QTest::newRow("false keeps the window") << std::optional<bool>(false) << false << false << 1;
    // The expected 0 calls say that force skips the filter, rather than asking it and overruling
    // the answer.
    QTest::newRow("force overrides false") << std::optional<bool>(false) << true << true << 0;
    QTest::newRow("force does not ask") << std::optional<bool>(true) << true << true << 0;
  }

  void filterDecidesWithoutAsking() {
    QFETCH(std::optional<bool>, decision);
    QFETCH(bool, force);
    QFETCH(bool, closed);
    QFETCH(int, filterCalls);
    ProbeDialog dialog;
    dialog.decision = decision;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // A question would block here; fail it instead of waiting for an answer.
    bool asked = false;
    // A repeating timer at interval 0 looks for a box on each pass of any event loop that starts.
    // `whenBoxShows` would not do here, as it fails when no box is showing, which is the expected
    // case. If `reject` opens no box, no loop runs and `asked` stays false.
    QTimer guard;
    guard.setInterval(0);
    connect(&guard, &QTimer::timeout, &dialog, [&] {
      if (QMessageBox* box = visibleBox(dialog)) {
        asked = true;
        box->reject();
      }
    });
    guard.start();
    dialog.reject(force);
    guard.stop();

    QVERIFY(!asked);
    QCOMPARE(dialog.filterCalls, filterCalls);
    QCOMPARE(dialog.isVisible(), !closed);
    QCOMPARE(dialog.onRejectCalls, closed ? 1 : 0);
  }

  void closeButtonOfARefusingToolKeepsItOpen() {
    ProbeDialog dialog;
    dialog.decision = false;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // `close` returns false when the window does not accept the close event, so the refusal must
    // reach the caller and not just leave the window visible.
    QVERIFY(!dialog.close());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.onRejectCalls, 0);
  }

  void errorDialogShowsTheFailure() {
    ToolDialog dialog;
    dialog.title = QStringLiteral("DovelParser");
    const std::runtime_error failure("Could not open file: frogs.xml");
    bool shown = false;
    // The message stands in the short text and again in the details, which also give the type of
    // the exception.
    whenBoxShows(dialog, [&](QMessageBox* box) {
      shown = true;
      QCOMPARE(box->windowTitle(), QStringLiteral("DovelParser"));
      QCOMPARE(box->icon(), QMessageBox::Critical);
      QCOMPARE(box->text(), QStringLiteral("An exception occured:"));
      QCOMPARE(box->informativeText(), QStringLiteral("Could not open file: frogs.xml"));
      QVERIFY(box->detailedText().contains(QStringLiteral("Could not open file: frogs.xml")));
      QVERIFY(box->detailedText().contains(QStringLiteral("std::runtime_error")));
      QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
      press(box, QMessageBox::Ok);
    });
    dialog.showException(failure);
    // `showException` returns only after its box is closed, so the flag is settled here.
    QVERIFY(shown);
  }

  void errorDetailsListCausesFirst() {
    ToolDialog dialog;
    // Changes the link for one type of exception and leaves the others as `describeException`
    // gives them. The describer is called for causes too: the `invalid_argument` it looks for is
    // nested inside the failure that is shown.
    dialog.setExceptionDescriber([](const std::exception& exception) {
      common::ExceptionLink link = common::describeException(exception);
      // The braces build a new link before the assignment takes place, so `link.message` still
      // holds the original message when it is read.
      if (dynamic_cast<const std::invalid_argument*>(&exception))
        link = {"value error", link.message, "number_text.cpp:12"};
      return link;
    });
    QString details;
    whenBoxShows(dialog, [&](QMessageBox* box) {
      details = box->detailedText();
      box->accept();
    });
    try {
      try {
        throw std::invalid_argument("Not a number: \"1.2.3\"");
      } catch (...) {
        // Called inside the handler, this stores the exception being handled within the new one.
        // The outer `what()` does not mention it, so the cause can be found only by following the
        // nesting.
        std::throw_with_nested(std::runtime_error("Could not open file: frogs.dovel"));
      }
    } catch (const std::exception& failure) {
      dialog.showException(failure);
    }
    const auto cause = details.indexOf(QStringLiteral("Not a number: \"1.2.3\""));
    const auto failure = details.indexOf(QStringLiteral("Could not open file: frogs.dovel"));
    // `indexOf` gives -1 for a missing text. With `cause` at least 0 and `failure` greater than
    // it, both texts are present and the cause comes first.
    QVERIFY2(cause >= 0 && failure > cause, qPrintable(details));
    QVERIFY(details.contains(QStringLiteral("value error")));
    QVERIFY(details.contains(QStringLiteral("number_text.cpp:12")));
  }

  // The details name a path and a place in the code on one line: the box that shows them under
  // "Show Details…" is 600 pixels wide at least, or as wide as the window where that is wider.
  void errorDetailsAreWideEnoughToRead_data() {
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("detailsWidth");
    // A window 400 wide gets the minimum of 600; one 800 wide is above the minimum, so its own
    // width counts.
    QTest::newRow("a narrow window") << 400 << 600;
    QTest::newRow("the window's width") << 800 << 800;
  }
  void errorDetailsAreWideEnoughToRead() {
    QFETCH(int, windowWidth);
    QFETCH(int, detailsWidth);
    // The widths below depend on the screen that `main` configures; on a narrower one the box
    // could be held back by the screen and not by the code under test.
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().width(), 1600);
    ToolDialog dialog;
    dialog.resize(windowWidth, 300);
    const std::runtime_error failure(
        "studies/frogs of the eastern valleys/2021/frogs.dovel:24: \"RT05\" is "
        "assigned to subset \"x\" of dovelition 2, which has subsets 1 to 4");
    int width = 0;
    QString texts;
    whenBoxShows(dialog, [&](QMessageBox* box) {
      QAbstractButton* details = nullptr;
      for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QMessageBox::ActionRole) details = button;
      QVERIFY(details);
      texts = box->text() + "|" + box->informativeText();
      details->click();
      QTRY_VERIFY(box->findChild<QTextEdit*>() && box->findChild<QTextEdit*>()->isVisible());
      // Lets layout events still waiting take effect, so that the width read next is the settled
      // one.
      QCoreApplication::processEvents();
      width = box->findChild<QTextEdit*>()->width();
      press(box, QMessageBox::Ok);
    });
    dialog.showException(failure);
    QCOMPARE(texts, "An exception occured:|" + QString::fromUtf8(failure.what()));
    QVERIFY2(width >= detailsWidth, qPrintable(QString::number(width)));
  }

  // A second box closes the first one; the first then counts as answered No.
  void newBoxClosesTheOpenOne() {
    ProbeDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Becomes null if the box is destroyed, so the handler below can tell a closed box from a
    // deleted one.
    QPointer<QMessageBox> question;
    bool errorSeen = false;
    whenBoxShows(dialog, [&](QMessageBox* box) {
      question = box;
      // Queued from inside the first handler, this runs in the loop of the second box.
      // `visibleBox` then passes over the question, already hidden, and finds the error box.
      whenBoxShows(dialog, [&](QMessageBox* error) {
        errorSeen = true;
        QVERIFY(question);
        QVERIFY(!question->isVisible());
        QCOMPARE(error->icon(), QMessageBox::Critical);
        // The question is closed but still a child, as the call that showed it has not yet
        // returned.
        QCOMPARE(plainBoxes(dialog).size(), 2);
        press(error, QMessageBox::Ok);
      });
      dialog.showException(std::runtime_error("disk full"));
    });
    // The calls nest: `reject` shows the question, whose handler shows the error. They end in
    // reverse order, and only then does `reject` learn that its question was closed without a Yes.
    dialog.reject();
    QVERIFY(errorSeen);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.onRejectCalls, 0);
  }

  void msgShowReturnsTheButtonAndDropsTheBox() {
    ToolDialog dialog;
    auto* box = new QMessageBox(QMessageBox::Warning, "t", "Replace?",
                                QMessageBox::Save | QMessageBox::Discard, &dialog);
    whenBoxShows(dialog, [](QMessageBox* shown) { press(shown, QMessageBox::Discard); });
    QCOMPARE(dialog.msgShow(box), QMessageBox::Discard);
    // The box may be waiting for deferred deletion, so that is carried out before looking for what
    // is left.
    flushDeletions();
    QVERIFY(plainBoxes(dialog).isEmpty());
  }

  void msgCloseAllSparesDerivedBoxes() {
    ToolDialog dialog;
    auto* plain = new QMessageBox(QMessageBox::Information, "t", "plain", QMessageBox::Ok, &dialog);
    auto* own = new OwnMessageBox(QMessageBox::Information, "t", "own", QMessageBox::Ok, &dialog);
    QSignalSpy plainRejected(plain, &QDialog::rejected);
    QSignalSpy ownRejected(own, &QDialog::rejected);
    // `show` does not block, so both boxes are open at once when `msgCloseAll` is called.
    plain->show();
    own->show();
    dialog.msgCloseAll();
    // The signal shows that the plain box was closed by rejecting it, not just hidden.
    QCOMPARE(plainRejected.count(), 1);
    QVERIFY(!plain->isVisible());
    QCOMPARE(ownRejected.count(), 0);
    QVERIFY(own->isVisible());
    own->hide();
  }
};

// The offscreen platform's own screen is 800 × 600 pixels, narrower than a message box may grow
// on a desktop; the tests run on a screen of 1600 × 1000 instead.
int main(int argc, char** argv) {
  // Declared before the application, so the folder and the file in it outlast the application.
  QTemporaryDir folder;
  const QString configuration = folder.filePath("screen.json");
  QFile file(configuration);
  if (!file.open(QIODevice::WriteOnly)) return 1;
  file.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1600, "height": 1000,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  // Writes out what is still buffered before the platform plugin reads the file.
  file.close();
  // Has to come before the `QApplication` is constructed, which is when Qt picks its platform.
  // Only the exact value "offscreen" is replaced; a desktop platform, or a value with parameters
  // of its own, stays as it is.
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(configuration));
  QApplication application(argc, argv);
  KitDialogsTest test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "kit_dialogs_test.moc"
