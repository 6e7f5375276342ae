// The main window: what it shows before and after a file is opened, its dialogs, how failures are
// shown and that they change nothing, the panes' text and encodings, files given at start-up or
// dropped on the window, and the look its style rules give.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPaintEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QtTest>
#include <algorithm>
#include <climits>
#include <memory>
#include <tuple>

#include "dovel_parser/gui/app/skin.h"
#include "dovel_parser/gui/main.h"
#include "dovel_parser/gui/model.h"
#include "tests/gui/model_support.h"

using gui::AppModel;
using gui::Main;
using model_support::readBytes;

namespace {

// The macro must be a string literal: it is joined to "/window" while compiling and becomes one
// UTF-16 literal, so no path is built at run time.
const QString kData = QStringLiteral(DOVEL_TEST_DATA "/window");
const QString kExamples = QStringLiteral(DOVEL_EXAMPLES);

QString data(const QString& name) {
  return kData + "/" + name;
}

QString example(const QString& name) {
  return kExamples + "/" + name;
}

// Gives the text a pane is expected to show. Line ends stay as they are in the file, so a file
// with CRLF needs them turned into LF before it is compared with a pane, which has only LF.
QString readUtf8(const QString& path) {
  return QString::fromUtf8(readBytes(path));
}

// A copy of the file under a name of the test's choosing; the path of the copy.
QString copyInto(const QTemporaryDir& dir, const QString& source, const QString& name = {}) {
  // Without a name the copy keeps the source's file name, so two sources of the same name in one
  // folder replace each other.
  const QString target = dir.filePath(name.isEmpty() ? QFileInfo(source).fileName() : name);
  // QFile::copy refuses to overwrite, so an earlier copy of the same name goes first; removing a
  // file that is not there does no harm.
  QFile::remove(target);
  // A failed copy is only reported here, since a helper that returns a path cannot end the test.
  // The path comes back all the same, and the test then fails where it uses the file.
  if (!QFile::copy(source, target)) qWarning("cannot copy %s", qPrintable(source));
  return target;
}

// Temporary folders may be reached through symbolic links, and the current folder is often
// reported with the links resolved, so both sides of a folder comparison go through here. A path
// that does not exist gives an empty string, so two missing paths would compare equal; use it for
// paths that exist.
QString canonical(const QString& path) {
  return QFileInfo(path).canonicalFilePath();
}

// Answers the window's file dialogs as the test says, and remembers what they were asked.
struct ScriptedDialogs {
  // An empty answer, which is also the default, stands for a cancelled dialog.
  QString openAnswer;
  QString saveAnswer;
  // The counters go up on each request, cancelled or not, so a test can tell "asked and cancelled"
  // from "never asked".
  int openCalls = 0;
  int saveCalls = 0;
  // Kept only to be compared with the window; nothing here owns or uses the widget. Like the
  // caption, it holds the latest request of either kind.
  QWidget* parent = nullptr;
  QString caption;
  QString suggested;
  QString filter;

  // The callbacks capture this object's address, so it must neither move nor be destroyed while
  // the window can still call them. Session sees to that by declaring it before the window.
  gui::FileDialogs dialogs() {
    return {
        [this](QWidget* asking, const QString& text) {
          ++openCalls;
          parent = asking;
          caption = text;
          return openAnswer;
        },
        [this](QWidget* asking, const QString& text, const QString& start, const QString& kind) {
          // Everything the window passed is stored before the answer goes back, so the suggested
          // path and the filter can be checked even when the answer is a cancel.
          ++saveCalls;
          parent = asking;
          caption = text;
          suggested = start;
          filter = kind;
          return saveAnswer;
        },
    };
  }
};

// What one message box showed, and whether the wait cursor was still up then.
struct ShownBox {
  QString title;
  QString text;
  QString informative;
  QString detailed;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // True for an override cursor of any shape, so false means that the cursor had been taken down
  // completely before the box appeared.
  bool waitCursor = false;
};

// Watches the window for its message boxes while the test acts: each box that shows is recorded
// and closed with its Ok button, so the modal loop it runs comes back.
class BoxWatcher {
 public:
  // Must be called before the test does anything that can raise a box. A modal box blocks the
  // test's own call but runs an event loop, and that loop is what lets this timer fire, about
  // every 5 ms, and dismiss the box.
  void watch(QWidget& window) {
    window_ = &window;
    timer_.setInterval(5);
    // The timer is both sender and context object, so the connection ends with it and poll()
    // cannot run on a watcher that is gone.
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { poll(); });
    timer_.start();
  }

  QList<ShownBox> shown;
  // The buttons that close the next boxes, in turn; Ok once they are used up.
  QList<QMessageBox::StandardButton> answers;

  // What the boxes said, for a failure message.
  QString describe() const {
    QStringList lines;
    for (const ShownBox& box : shown) lines << box.informative << box.detailed;
    return lines.join('\n');
  }

 private:
  void poll() {
    if (!window_) return;
    for (QMessageBox* box : window_->findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly)) {
      if (!box->isVisible()) continue;
      shown.append({box->windowTitle(), box->text(), box->informativeText(), box->detailedText(),
                    box->icon(), QApplication::overrideCursor() != nullptr});
      box->done(answers.isEmpty() ? QMessageBox::Ok : answers.takeFirst());
    }
  }

  QPointer<QWidget> window_;
  QTimer timer_;
};

// Records, in order, what a test watches: the window shown and painted, and its status line as it
// is painted. The model's changes go into the same list through bindings.
class EventLog : public QObject {
 public:
  // One list for all sources, so the position of an entry tells what came before what. Tests add
  // entries of their own from slots bound to the model.
  QStringList entries;

  // An event filter runs before the widget handles the event, so an entry describes a paint or
  // show that is about to happen, with the text the label holds at that moment.
  void watch(QWidget& window, QLabel& status) {
    window_ = &window;
    status_ = &status;
    window.installEventFilter(this);
    status.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Show) entries << "shown";
    if (watched == window_ && event->type() == QEvent::Paint) {
      // Only a paint event that covers the whole window counts as "window painted". A smaller
      // update, such as one label's area, is logged as "part painted", so it cannot pass for a
      // full repaint.
      const bool whole = static_cast<QPaintEvent*>(event)->rect() == window_->rect();
      entries << (whole ? "window painted" : "part painted");
    }
    if (watched == status_ && event->type() == QEvent::Paint) {
      const QCursor* cursor = QApplication::overrideCursor();
      // The suffixes make one string carry three facts: the text, whether the label was too narrow
      // for it, and whether the wait cursor was up. A test that expects "Opening frogs.dovel…
      // (waiting)" therefore also fails if the text was cut short.
      entries << "status painted: " + status_->text() +
                     (status_->width() < status_->sizeHint().width() ? " (cut short)" : "") +
                     (cursor && cursor->shape() == Qt::WaitCursor ? " (waiting)" : "");
    }
    // Returning false lets the event go on to the widget; returning true would swallow the paints
    // and shows being watched.
    return false;
  }

 private:
  QWidget* window_ = nullptr;
  QLabel* status_ = nullptr;
};

// A window on a model of its own, with scripted file dialogs.
struct Session {
  // The window is built first, then gets the scripted dialogs and the box watcher, all before the
  // event loop runs again. So files given here, which wait for the window to be shown, can fail
  // without leaving a box unanswered.
  explicit Session(const QStringList& files = {}) {
    window = std::make_unique<Main>(model, nullptr, files);
    window->setFileDialogs(dialogs.dialogs());
    boxes.watch(*window);
  }

  // Looks for the view by object name, then for the text widget anywhere inside it. Null when
  // either is missing; tests that use the result directly rely on showsTheEmptyStateAtFirst()
  // having checked all three names.
  QTextEdit* pane(const QString& name) const {
    auto* view = window->findChild<QWidget*>(name);
    return view ? view->findChild<QTextEdit*>() : nullptr;
  }
  QLabel* paneTitle(const QString& name) const {
    auto* view = window->findChild<QWidget*>(name);
    return view ? view->findChild<QLabel*>() : nullptr;
  }
  QString footerText(const QString& name) const {
    auto* label = window->findChild<QLabel*>(name);
    // A missing label gives a marker with its name instead of a null pointer, so a comparison
    // fails with a readable message and the test program does not crash.
    return label ? label->text() : QStringLiteral("<no label %1>").arg(name);
  }
  // Reads through Qt's property system by name. A property with no value comes out as a null
  // string, which is how tests tell "nothing opened" from a real path or name.
  QString modelText(const char* property) const { return model.property(property).toString(); }

  void trigger(const QString& action) { window->actions.at(action)->trigger(); }

  // Opens through the Open action with the dialog answering this path.
  void openThroughDialog(const QString& path) {
    // The answer stays set after the call, so a test that later wants Open to be cancelled must
    // clear it. Tests check the outcome as soon as this returns: the whole open, with any message
    // box it raises, runs inside trigger().
    dialogs.openAnswer = path;
    trigger("open");
  }

  // The order of the members matters. They are built from top to bottom and destroyed from bottom
  // to top, so the watcher stops first, the window goes next, and the dialogs and the model
  // outlive the window that refers to them.
  AppModel model;
  ScriptedDialogs dialogs;
  std::unique_ptr<Main> window;
  // Every message box the window shows is recorded and closed, so no test waits on one.
  BoxWatcher boxes;
};

// In the order the panes stand from left to right; panesAreReadOnlyAndDoNotWrap() matches them by
// index to the splitter's widgets and to the titles.
const QStringList kPanes = {"view_input", "view_matricial", "view_xml"};

// Everything the window shows that follows the model, as text, so a comparison shows what moved.
QString look(const Session& session) {
  QStringList lines;
  for (const QString& name : kPanes) {
    const QTextEdit* text = session.pane(name);
    const QLabel* title = session.paneTitle(name);
    lines << name + (title && title->isEnabled() ? " enabled" : " disabled") + ": " +
                 (text ? text->toPlainText() : "<no pane>");
  }
  lines << "title: " + session.window->windowTitle();
  lines << session.footerText("status") << session.footerText("individuals")
        << session.footerText("dovelitions");
  // Open is left out because it does not depend on a file being open.
  for (const QString& key : {"save_matricial", "save_xml"})
    lines << key + (session.window->actions.at(key)->isEnabled() ? " enabled" : " disabled");
  return lines.join('\n');
}

// An edit of the open study, as the partitions window makes one: a changed copy put in its place.
void editStudy(AppModel& model) {
  auto edited = std::make_shared<dovel::ReadStudy>(*model.study());
  edited->dovel.set_project_name(dovel::Text("edited"));
  model.edit(std::move(edited), "rename the project", "Renamed the project");
}

// The colour of one pixel of what the widget draws.
QString pixelColour(QWidget& widget, int x, int y) {
  // grab() draws the widget with its children into an image, so nothing lying over the window
  // affects it. The coordinates index that image, and they equal widget coordinates when the
  // device pixel ratio is 1. The result is in the lower-case form "#rrggbb".
  const QImage image = widget.grab().toImage();
  return image.pixelColor(x, y).name();
}

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // A fixed style comes first so that the sizes and pixel colours checked below do not depend on
    // the platform's own; the program's skin is then applied to the whole application before any
    // window exists.
    QApplication::setStyle("Fusion");
    app::skin::apply(*qApp);
    startFolder_ = QDir::currentPath();
  }

  // Runs after each test and after each data row, also when one fails. Opening a file makes its
  // folder the current one, and that is often a temporary folder deleted at the end of the test;
  // the next test would otherwise start in a folder that no longer exists.
  void cleanup() { QDir::setCurrent(startFolder_); }

  // ---- Before anything is opened ----

  void showsTheEmptyStateAtFirst() {
    Session session;
    QCOMPARE(session.window->windowTitle(), QStringLiteral("DovelParser"));
    // The window keeps the plain program name in a member of its own, apart from the window title,
    // which gains the file's name once one is open.
    QCOMPARE(session.window->title, QStringLiteral("DovelParser"));
    for (const QString& name : kPanes) {
      // Checked on its own so that a missing pane ends the test with its name before the pointer
      // is used.
      QVERIFY2(session.pane(name), qPrintable(name));
      QVERIFY(session.pane(name)->toPlainText().isEmpty());
      QVERIFY(!session.paneTitle(name)->isEnabled());
    }
    QCOMPARE(session.footerText("individuals"), QStringLiteral("Individuals: -"));
    QCOMPARE(session.footerText("dovelitions"), QStringLiteral("Dovelitions: -"));
    QCOMPARE(session.footerText("status"), QStringLiteral("Open a file to begin."));
    QVERIFY(session.window->actions.at("open")->isEnabled());
    QVERIFY(!session.window->actions.at("save_matricial")->isEnabled());
    QVERIFY(!session.window->actions.at("save_xml")->isEnabled());
  }

  void laysOutHeaderSidebarBodyAndFooter() {
    Session session;
    Main& window = *session.window;
    // The order of the keys is part of the check, not only their presence.
    QCOMPARE(window.widgets.keys(), QStringList({"header", "sidebar", "body", "footer"}));
    QCOMPARE(window.size(), QSize(800, 500));
    QVERIFY(!window.windowIcon().isNull());

    auto* grid = qobject_cast<QGridLayout*>(window.layout());
    QVERIFY(grid);
    QCOMPARE(grid->spacing(), 0);
    QCOMPARE(grid->contentsMargins(), QMargins());
    QCOMPARE(grid->columnStretch(1), 1);
    // Each entry gives name, row, column, row span and column span. Header and footer span both
    // columns; the sidebar and the body share the middle row, where column 1, the body's, takes
    // the extra width.
    const QList<std::tuple<QString, int, int, int, int>> places = {{"header", 0, 0, 1, 2},
                                                                   {"sidebar", 1, 0, 1, 1},
                                                                   {"body", 1, 1, 1, 1},
                                                                   {"footer", 2, 0, 1, 2}};
    for (const auto& [name, row, column, rows, columns] : places) {
      // The -1 values stay in place when a widget is not in the grid, because getItemPosition()
      // writes nothing for an invalid index. The comparison then fails instead of reading stale
      // numbers.
      int r = -1, c = -1, rs = -1, cs = -1;
      grid->getItemPosition(grid->indexOf(window.widgets.at(name)), &r, &c, &rs, &cs);
      QCOMPARE(QList<int>({r, c, rs, cs}), QList<int>({row, column, rows, columns}));
    }
    QWidget* sidebar = window.widgets.at("sidebar");
    // The sidebar is a plain, empty QWidget: it holds a place in the grid and has no content.
    QCOMPARE(sidebar->metaObject()->className(), "QWidget");
    QVERIFY(sidebar->children().isEmpty());
  }

  // The style rules select these classes by name, so Qt must know them by exactly these names.
  void windowPiecesCarryTheirOwnClassNames_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("className");
    QTest::newRow("header") << "header"
                            << "Header";
    QTest::newRow("footer") << "footer"
                            << "Footer";
    QTest::newRow("body") << "body"
                          << "Body";
    QTest::newRow("pane") << "view_input"
                          << "TextView";
    QTest::newRow("tool logo") << "toolLogo"
                               << "ToolLogo";
    QTest::newRow("project logo") << "projectLogo"
                                  << "ProjectLogo";
    QTest::newRow("tool bar") << "toolBar"
                              << "ToolBar";
    QTest::newRow("individuals") << "individuals"
                                 << "InfoLabel";
  }

  void windowPiecesCarryTheirOwnClassNames() {
    QFETCH(QString, object);
    QFETCH(QString, className);
    Session session;
    auto* widget = session.window->findChild<QWidget*>(object);
    // The name comes from the meta object, which knows a class by its own name only if the class
    // has Q_OBJECT. Without it a Header would report the name of its nearest base that has it, and
    // a style rule for "Header" would match nothing.
    QVERIFY(widget);
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
  }

  void headerHoldsLogosAndToolBar() {
    Session session;
    QWidget* header = session.window->widgets.at("header");
    QCOMPARE(header->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    QCOMPARE(header->sizePolicy().verticalPolicy(), QSizePolicy::Maximum);
    auto* layout = qobject_cast<QHBoxLayout*>(header->layout());
    QVERIFY(layout);
    // In order: tool logo, one-pixel line, space of 4, tool bar, space of 8, stretch, project
    // logo. The stretch at index 5 takes up the spare width and so pushes the project logo to the
    // right edge.
    QCOMPARE(layout->count(), 7);
    QCOMPARE(layout->itemAt(0)->widget()->objectName(), QStringLiteral("toolLogo"));
    QCOMPARE(layout->itemAt(1)->widget()->metaObject()->className(), "VLineSeparator");
    QCOMPARE(layout->itemAt(1)->widget()->maximumWidth(), 1);
    QCOMPARE(layout->itemAt(2)->spacerItem()->sizeHint().width(), 4);
    QCOMPARE(layout->itemAt(3)->widget()->objectName(), QStringLiteral("toolBar"));
    QCOMPARE(layout->itemAt(4)->spacerItem()->sizeHint().width(), 8);
    QCOMPARE(layout->stretch(5), 8);
    QCOMPARE(layout->itemAt(6)->widget()->objectName(), QStringLiteral("projectLogo"));

    auto* projectLogo = session.window->findChild<QLabel*>("projectLogo");
    QCOMPARE(projectLogo->minimumHeight(), 64);
    QCOMPARE(projectLogo->maximumHeight(), 64);
    auto* toolLogo = session.window->findChild<QLabel*>("toolLogo");
    QVERIFY(!toolLogo->pixmap().isNull());
    QCOMPARE(toolLogo->alignment(), Qt::AlignCenter);

    // The project logo's pixmap is checked only once the window is on the screen, when the layout
    // has given the label its size.
    session.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(session.window.get()));
    QCOMPARE(projectLogo->pixmap().height(), 64);
  }

  void actionsHaveTheirTextsIconsAndTips_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("buttonText");
    QTest::addColumn<QString>("statusTip");
    QTest::addColumn<QKeySequence>("shortcut");
    // The text holds the "&" that marks the keyboard mnemonic, and the button shows it without.
    // The Open shortcut is the platform's standard one, and the empty sequences say that saving
    // has no shortcut.
    QTest::newRow("open") << "open"
                          << "&Open"
                          << "Open"
                          << "Open an existing file" << QKeySequence(QKeySequence::Open);
    QTest::newRow("save_matricial") << "save_matricial"
                                    << "&Matricial"
                                    << "Matricial"
                                    << "Save Matricial" << QKeySequence();
    QTest::newRow("save_xml") << "save_xml"
                              << "&XML"
                              << "XML"
                              << "Save XML" << QKeySequence();
  }

  void actionsHaveTheirTextsIconsAndTips() {
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QString, buttonText);
    QFETCH(QString, statusTip);
    QFETCH(QKeySequence, shortcut);
    Session session;
    QCOMPARE(session.window->actions.keys(), QStringList({"open", "save_matricial", "save_xml"}));
    QAction* action = session.window->actions.at(key);
    QCOMPARE(action->parent(), session.window.get());
    QCOMPARE(action->text(), text);
    QCOMPARE(action->statusTip(), statusTip);
    QCOMPARE(action->shortcut(), shortcut);
    QVERIFY(!action->icon().isNull());

    auto* toolBar = session.window->findChild<QToolBar*>("toolBar");
    // The tool bar must hold the actions in key order with nothing ahead of or between them. A
    // separator counts as an action there and would shift the indexes.
    QCOMPARE(toolBar->actions().indexOf(action), session.window->actions.keys().indexOf(key));
    auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action));
    QVERIFY(button);
    QCOMPARE(button->text(), buttonText);
    QCOMPARE(toolBar->iconSize(), QSize(32, 32));
    QCOMPARE(toolBar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
  }

  void saveActionsHoldIconsOfTheirOwn() {
    Session session;
    const QIcon matricial = session.window->actions.at("save_matricial")->icon();
    const QIcon xml = session.window->actions.at("save_xml")->icon();
    // Copies of one QIcon share their data and with it the cache key, so different keys show that
    // the two actions were not handed the same icon.
    QVERIFY(matricial.cacheKey() != xml.cacheKey());
  }

  void theOpenKeySequenceAsksForAFile() {
    Session session;
    session.window->show();
    // Qt delivers a window's shortcuts only while that window is active, so the key press has to
    // wait for activation. The scripted answer is empty, so the dialog counts as cancelled and no
    // file opens.
    session.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(session.window.get()));
    QTest::keySequence(session.window.get(), QKeySequence::Open);
    QCOMPARE(session.dialogs.openCalls, 1);
    QCOMPARE(session.dialogs.saveCalls, 0);
  }

  void panesAreReadOnlyAndDoNotWrap() {
    Session session;
    auto* body = qobject_cast<QSplitter*>(session.window->widgets.at("body"));
    QVERIFY(body);
    QCOMPARE(body->orientation(), Qt::Horizontal);
    QCOMPARE(body->count(), 3);
    QCOMPARE(body->contentsMargins(), QMargins(32, 24, 32, 24));
    const QStringList titles = {"Original input", "Parsed Matricial", "Parsed XML"};
    for (int index = 0; index < body->count(); ++index) {
      QCOMPARE(body->widget(index)->objectName(), kPanes[index]);
      QVERIFY(body->isCollapsible(index));
      QCOMPARE(session.paneTitle(kPanes[index])->text(), titles[index]);
      QTextEdit* text = session.pane(kPanes[index]);
      QVERIFY(text->isReadOnly());
      QVERIFY(!text->acceptRichText());
      QCOMPARE(text->lineWrapMode(), QTextEdit::NoWrap);
      QCOMPARE(text->document()->documentMargin(), 8.0);
      // Monospace as the user sees it: the narrowest letter, the widest and a dot take one width.
      const QFontMetricsF metrics(text->font());
      QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')),
               metrics.horizontalAdvance(QLatin1Char('W')));
      QCOMPARE(metrics.horizontalAdvance(QLatin1Char('.')),
               metrics.horizontalAdvance(QLatin1Char('W')));
      // A tab of the indented XML is four characters wide.
      QCOMPARE(text->tabStopDistance(),
               4 * QFontMetricsF(text->font()).horizontalAdvance(QLatin1Char(' ')));
    }
    session.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(session.window.get()));
    QCOMPARE(body->handle(1)->width(), 12);
    QCOMPARE(body->handle(2)->width(), 12);
    // The three panes share the width alike.
    QVERIFY(qAbs(body->widget(0)->width() - body->widget(2)->width()) <= 1);
  }

  // ---- Opening ----

  void openingShowsTheFileAndItsConversions_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("Matricial") << "frogs.dovel";
    QTest::newRow("XML") << "salamanders.xml";
  }

  void openingShowsTheFileAndItsConversions() {
    QFETCH(QString, file);
    QTemporaryDir dir;
    const QString path = copyInto(dir, example(file));
    Session session;
    auto& boxes = session.boxes;
    boxes.shown.clear();

    session.openThroughDialog(path);

    QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.describe()));
    QCOMPARE(session.dialogs.openCalls, 1);
    QCOMPARE(session.dialogs.caption, QStringLiteral("DovelParser - Open File"));
    QCOMPARE(session.dialogs.parent, session.window.get());
    // The opened file's folder becomes the current one; both sides are resolved because the
    // temporary path may contain symbolic links.
    QCOMPARE(canonical(QDir::currentPath()), canonical(dir.path()));
    QCOMPARE(session.modelText("path_input"), path);

    // Reading the expected text as UTF-8 without touching line ends works because the example
    // files are in that form; other encodings and CRLF have tests of their own further down.
    QCOMPARE(session.pane("view_input")->toPlainText(), readUtf8(path));
    // The expected text comes from the converted files the model names, so the panes are checked
    // against what is on disk and not against a copy kept in the tests.
    QCOMPARE(session.pane("view_matricial")->toPlainText(),
             readUtf8(session.modelText("path_matricial")));
    QCOMPARE(session.pane("view_xml")->toPlainText(), readUtf8(session.modelText("path_xml")));
    for (const QString& name : kPanes) QVERIFY(session.paneTitle(name)->isEnabled());

    QCOMPARE(session.window->windowTitle(), "DovelParser - " + file);
    const DovelPtr dataset = session.model.property("dovel").value<DovelPtr>();
    QVERIFY(dataset);
    // The footer groups digits by thousands and the plain %1 below does not. Under 1000 both give
    // the same text; 1234 would show as "1,234" and fail for the wrong reason.
    QVERIFY(dataset->getIndividuals().size() < 1000);
    QCOMPARE(session.footerText("individuals"),
             QStringLiteral("Individuals: %1").arg(dataset->getIndividuals().size()));
    QCOMPARE(session.footerText("dovelitions"),
             QStringLiteral("Dovelitions: %1").arg(dataset->getDovelitions().size()));
    QCOMPARE(session.footerText("status"), "Successfully opened file: " + file);
    QVERIFY(session.window->actions.at("save_matricial")->isEnabled());
    QVERIFY(session.window->actions.at("save_xml")->isEnabled());
  }

  // Every pane shows its text from the start with nothing selected: after an open, after another
  // open over a selection of the user's, and after each save; none is drawn in the selection
  // colour.
  void panesShowTheirTextWithNothingSelected() {
    QTemporaryDir first;
    QTemporaryDir second;
    Session session;
    session.window->resize(1200, 800);
    session.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(session.window.get()));
    const auto nothingSelected = [&](const QString& when) {
      QStringList wrong;
      for (const QString& name : kPanes) {
        QTextEdit* pane = session.pane(name);
        const QTextCursor cursor = pane->textCursor();
        if (pane->document()->isEmpty()) wrong << name + " is empty";
        if (cursor.hasSelection())
          wrong << name +
                       QStringLiteral(" selects %1 characters").arg(cursor.selectedText().size());
        if (cursor.position() != 0)
          wrong << name + QStringLiteral(" has its cursor at %1").arg(cursor.position());
        if (pane->verticalScrollBar()->value() != 0 || pane->horizontalScrollBar()->value() != 0)
          wrong << name + " is scrolled";
        const QImage shown = pane->viewport()->grab().toImage();
        const QColor highlight = pane->palette().color(QPalette::Highlight);
        for (int y = 0; y < shown.height() && !wrong.contains(name + " shows a selection"); ++y)
          for (int x = 0; x < shown.width(); ++x)
            if (shown.pixelColor(x, y) == highlight) {
              wrong << name + " shows a selection";
              break;
            }
      }
      return wrong.isEmpty() ? QString() : when + ": " + wrong.join(", ");
    };

    session.openThroughDialog(copyInto(first, example("frogs.dovel")));
    QCOMPARE(nothingSelected("after the first open"), QString());

    for (const QString& name : kPanes) {
      session.pane(name)->selectAll();
      session.pane(name)->moveCursor(QTextCursor::End, QTextCursor::KeepAnchor);
    }
    session.openThroughDialog(copyInto(second, example("salamanders.xml")));
    QCOMPARE(nothingSelected("after an open over a selection"), QString());

    session.dialogs.saveAnswer = second.filePath("saved.dovel");
    session.trigger("save_matricial");
    QCOMPARE(nothingSelected("after saving Matricial"), QString());
    session.dialogs.saveAnswer = second.filePath("saved.xml");
    session.trigger("save_xml");
    QCOMPARE(nothingSelected("after saving XML"), QString());
    QVERIFY2(session.boxes.shown.isEmpty(), qPrintable(session.boxes.describe()));
  }

  void aLongFileNameIsWholeInTheTitleAndShortInTheStatus() {
    QTemporaryDir dir;
    const QString name = QStringLiteral("frogs-of-the-aare-and-emme-valleys.dovel");
    // Guards the example: the name must be long enough to be shortened in the status. Its first
    // and last 15 characters around three dots give "frogs-of-the-aa...e-valleys.dovel", 33
    // characters in place of 40.
    QCOMPARE(name.size(), 40);
    Session session;
    session.openThroughDialog(copyInto(dir, example("frogs.dovel"), name));
    QCOMPARE(session.window->windowTitle(), "DovelParser - " + name);
    QCOMPARE(session.footerText("status"),
             "Successfully opened file: " + name.first(15) + "..." + name.last(15));
  }

  void aFailedOpenShowsTheErrorAndKeepsWhatWasShown() {
    QTemporaryDir good;
    QTemporaryDir bad;
    Session session;
    session.openThroughDialog(copyInto(good, example("frogs.dovel")));
    // Taken with a file already open, so the comparison at the end proves that the earlier file is
    // still shown, not merely that the window is empty.
    const QString before = look(session);
    auto& boxes = session.boxes;
    // From here on only the boxes of the failing open count.
    boxes.shown.clear();

    session.openThroughDialog(copyInto(bad, data("broken.dovel")));

    QCOMPARE(boxes.shown.size(), 1);
    const ShownBox& box = boxes.shown.first();
    QCOMPARE(box.title, QStringLiteral("DovelParser"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.text, QStringLiteral("An exception occured:"));
    QCOMPARE(box.informative, QStringLiteral("Could not open file: broken.dovel"));
    // The details name each failure's kind and, for ours, where in the code it arose; the cause
    // (the reader's complaint) comes first.
    QVERIFY2(box.detailed.contains("format error (at dovel_parser/"), qPrintable(box.detailed));
    QVERIFY2(box.detailed.contains("file error (at dovel_parser/gui/model.cpp:"),
             qPrintable(box.detailed));
    QVERIFY(box.detailed.indexOf("format error") < box.detailed.indexOf("file error"));
    // The wait cursor must be gone before the box appears, or the user would be asked to click
    // while the pointer says to wait.
    QVERIFY(!box.waitCursor);

    // The status line is part of this comparison, so the "Opening …" text shown meanwhile must
    // have been replaced by the earlier status.
    QCOMPARE(look(session), before);
    // The folder changes before the file is opened, so also when opening fails.
    QCOMPARE(canonical(QDir::currentPath()), canonical(bad.path()));
  }

  void cancelledDialogsChangeNothing_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("open") << "open";
    QTest::newRow("save_matricial") << "save_matricial";
    QTest::newRow("save_xml") << "save_xml";
  }

  void cancelledDialogsChangeNothing() {
    QFETCH(QString, action);
    QTemporaryDir opened;
    QTemporaryDir elsewhere;
    Session session;
    session.openThroughDialog(copyInto(opened, example("frogs.dovel")));
    // The current folder is moved away from the opened file's. A cancelled action that changed
    // folders, or wrote a file under a relative name, would then be seen in one of the two.
    QDir::setCurrent(elsewhere.path());
    const QString before = look(session);
    const QStringList filesBefore = QDir(opened.path()).entryList(QDir::Files);
    auto& boxes = session.boxes;
    boxes.shown.clear();
    // openThroughDialog() left the path of the first open here; unless it is cleared, the Open row
    // would open that file again instead of being cancelled.
    session.dialogs.openAnswer.clear();
    session.dialogs.saveAnswer.clear();
    // Both counters are added up so that one check serves the open row and the two save rows;
    // exactly one dialog must have been asked.
    const int asked = session.dialogs.openCalls + session.dialogs.saveCalls;

    session.trigger(action);

    QCOMPARE(session.dialogs.openCalls + session.dialogs.saveCalls, asked + 1);
    QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.describe()));
    QCOMPARE(look(session), before);
    QCOMPARE(canonical(QDir::currentPath()), canonical(elsewhere.path()));
    QCOMPARE(QDir(opened.path()).entryList(QDir::Files), filesBefore);
    QVERIFY(QDir(elsewhere.path()).entryList(QDir::Files).isEmpty());
  }

  // ---- Saving ----

  void saveSuggestsTheOpenedFilesFolderAndName_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("openedAs");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("suggestedName");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("description");
    // The copy's name is independent of its contents: the source decides what is read and openedAs
    // what is suggested. "frogs.xml" saved as Matricial becomes "frogs.dovel", because the last
    // extension is replaced.
    QTest::newRow("XML input, Matricial form") << "salamanders.xml"
                                               << "frogs.xml"
                                               << "save_matricial"
                                               << "frogs.dovel"
                                               << "Matricial Dovel (*.dovel)"
                                               << "Matricial Dovel";
    // Here the suggestion is the very file that was opened; the test answers with a path in
    // another folder, so the input is not overwritten.
    QTest::newRow("XML input, XML form: the input's own path") << "salamanders.xml"
                                                               << "frogs.xml"
                                                               << "save_xml"
                                                               << "frogs.xml"
                                                               << "Dovel-XML (*.xml)"
                                                               << "Dovel-XML";
    // Matricial text under the name "frogs.tar.gz" still opens, so the extension does not decide
    // how a file is read. Only ".gz" is replaced, which gives "frogs.tar.dovel".
    QTest::newRow("only the last extension goes") << "frogs.dovel"
                                                  << "frogs.tar.gz"
                                                  << "save_matricial"
                                                  << "frogs.tar.dovel"
                                                  << "Matricial Dovel (*.dovel)"
                                                  << "Matricial Dovel";
    // ".hidden" is taken as a whole name with no extension, so the new one is added to it. Cutting
    // at its only dot would leave just ".xml".
    QTest::newRow("a leading dot starts no extension") << "frogs.dovel"
                                                       << ".hidden"
                                                       << "save_xml"
                                                       << ".hidden.xml"
                                                       << "Dovel-XML (*.xml)"
                                                       << "Dovel-XML";
    // There is nothing after the dot, so there is nothing to replace: "notes." keeps its dot and
    // gains ".dovel", hence the two dots.
    QTest::newRow("a trailing dot starts no extension") << "frogs.dovel"
                                                        << "notes."
                                                        << "save_matricial"
                                                        << "notes..dovel"
                                                        << "Matricial Dovel (*.dovel)"
                                                        << "Matricial Dovel";
  }

  void saveSuggestsTheOpenedFilesFolderAndName() {
    QFETCH(QString, source);
    QFETCH(QString, openedAs);
    QFETCH(QString, action);
    QFETCH(QString, suggestedName);
    QFETCH(QString, filter);
    QFETCH(QString, description);
    QTemporaryDir opened;
    QTemporaryDir target;
    Session session;
    session.openThroughDialog(copyInto(opened, example(source), openedAs));
    QVERIFY(session.window->actions.at(action)->isEnabled());
    // Gives "outdovel" or "outxml", names without a dot. The file is later read back under exactly
    // this name, so the check also fails if saving puts an extension of its own on the chosen
    // path.
    const QString destination = target.filePath("out" + QFileInfo(suggestedName).suffix());
    session.dialogs.saveAnswer = destination;
    auto& boxes = session.boxes;
    boxes.shown.clear();

    session.trigger(action);

    QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.describe()));
    QCOMPARE(session.dialogs.saveCalls, 1);
    QCOMPARE(session.dialogs.parent, session.window.get());
    QCOMPARE(session.dialogs.caption, QStringLiteral("DovelParser - Save File"));
    // The whole path is compared: the suggestion starts in the opened file's folder, wherever the
    // answer then sends it.
    QCOMPARE(session.dialogs.suggested, QDir(opened.path()).filePath(suggestedName));
    QCOMPARE(session.dialogs.filter, filter);

    const QString converted =
        session.modelText(action == "save_xml" ? "path_xml" : "path_matricial");
    // Saving must give the same bytes as the converted file the model already holds, not a fresh
    // conversion that might differ.
    QCOMPARE(readBytes(destination), readBytes(converted));
    QCOMPARE(session.footerText("status"),
             "Successfully saved " + description + " file: " + QFileInfo(destination).fileName());
  }

  void aFailedSaveShowsTheErrorAndKeepsTheStatus() {
    QTemporaryDir opened;
    Session session;
    session.openThroughDialog(copyInto(opened, example("frogs.dovel")));
    const QString before = look(session);
    // The parent folder does not exist, so the file cannot be created, whatever rights the user
    // running the tests has.
    session.dialogs.saveAnswer = opened.filePath("missing-folder/out.dovel");
    auto& boxes = session.boxes;
    boxes.shown.clear();

    session.trigger("save_matricial");

    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.first().text, QStringLiteral("An exception occured:"));
    QVERIFY2(boxes.shown.first().informative.contains("missing-folder/out.dovel"),
             qPrintable(boxes.shown.first().informative));
    QVERIFY(!boxes.shown.first().waitCursor);
    QCOMPARE(look(session), before);
    // Saving must not make the missing folder on its own.
    QVERIFY(!QFileInfo::exists(opened.filePath("missing-folder")));
  }

  // ---- The wait cursor ----

  void theWaitCursorShowsWhileOpeningAndSaving() {
    QTemporaryDir dir;
    Session session;
    QList<bool> waitingWhenShown;
    // Bound to the model, the slot runs at the moment a property changes, while the action is
    // still at work. Each call notes whether the wait cursor was up, so the list records both how
    // many changes came and under which cursor.
    auto probe = [&](const QVariant&) {
      const QCursor* cursor = QApplication::overrideCursor();
      waitingWhenShown.append(cursor && cursor->shape() == Qt::WaitCursor);
    };
    gui::bind(session.model.properties()["path_input"], gui::Slot(probe));
    gui::bind(session.model.properties()["status"], gui::Slot(probe));
    // Drops anything noted while the slots were being bound, so that only changes made by the
    // actions are counted.
    waitingWhenShown.clear();

    session.openThroughDialog(copyInto(dir, example("newts.dovel")));
    // Opening changes two watched properties, the input's path and the status, hence two entries;
    // the save below changes only the status, hence one.
    QCOMPARE(waitingWhenShown, QList<bool>({true, true}));
    // No override cursor may be left on the stack once the action is over; an unbalanced one would
    // keep the pointer waiting for good.
    QVERIFY(!QApplication::overrideCursor());

    waitingWhenShown.clear();
    session.dialogs.saveAnswer = dir.filePath("out.xml");
    session.trigger("save_xml");
    QCOMPARE(waitingWhenShown, QList<bool>({true}));
    QVERIFY(!QApplication::overrideCursor());
  }

  // While a file opens the window is painted afresh, under the wait cursor, with "Opening NAME…"
  // in the status line; then the model's status takes its place, or after a failure the status the
  // line had before comes back.
  void theStatusLineSaysWhatIsOpening() {
    QTemporaryDir dir;
    Session session;
    session.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(session.window.get()));
    EventLog log;
    QLabel& status = *session.window->findChild<QLabel*>("status");
    log.watch(*session.window, status);
    // The input's path is published once the file has been read. Noting the label's text at that
    // moment shows that the line still said "Opening …" then. Empty paths are passed over, so a
    // call made before any file is open adds nothing.
    gui::bind(session.model.properties()["path_input"], gui::Slot([&](const QVariant& path) {
                if (!path.toString().isEmpty()) log.entries << "opened: " + status.text();
              }));
    // Showing the window and binding the slot may have left entries; the sequence below has to
    // start with the open itself.
    log.entries.clear();

    session.openThroughDialog(copyInto(dir, example("frogs.dovel")));
    const QString ellipsis = QString(QChar(0x2026));
    // The first three entries are compared as a sequence: a full repaint, the status line painted
    // with its temporary text under the wait cursor, and only then the file's path. Later paints
    // vary and are left out.
    QCOMPARE(log.entries.mid(0, 3),
             QStringList({"window painted",
                          "status painted: Opening frogs.dovel" + ellipsis + " (waiting)",
                          "opened: Opening frogs.dovel" + ellipsis}));
    QCOMPARE(status.text(), QStringLiteral("Successfully opened file: frogs.dovel"));

    // A name too long for the status line is shortened there, as the model's status does.
    log.entries.clear();
    const QString name = QStringLiteral("frogs-of-the-aare-and-emme-valleys.dovel");
    session.openThroughDialog(copyInto(dir, example("frogs.dovel"), name));
    // The entry has no "(cut short)" in it, so the shortened name must also fit the label's real
    // width.
    QVERIFY2(log.entries.contains("status painted: Opening " + name.first(15) + "..." +
                                  name.last(15) + ellipsis + " (waiting)"),
             qPrintable(log.entries.join('\n')));

    // The same file again: the model's status does not change, and still replaces the line.
    session.openThroughDialog(dir.filePath("frogs.dovel"));
    QCOMPARE(status.text(), QStringLiteral("Successfully opened file: frogs.dovel"));

    log.entries.clear();
    session.boxes.shown.clear();
    session.openThroughDialog(copyInto(dir, data("broken.dovel")));
    QVERIFY2(log.entries.contains("status painted: Opening broken.dovel" + ellipsis + " (waiting)"),
             qPrintable(log.entries.join('\n')));
    // The earlier status must be back by the time the box has been answered, even though the last
    // successful open is some steps behind.
    QCOMPARE(session.boxes.shown.size(), 1);
    QCOMPARE(status.text(), QStringLiteral("Successfully opened file: frogs.dovel"));
    QVERIFY(!QApplication::overrideCursor());
  }

  // A damaged XML file is read as Matricial text and fails there; the details say where the XML
  // broke, before the Matricial reader's complaint.
  void aDamagedXmlFileSaysWhereTheXmlBroke() {
    QTemporaryDir dir;
    Session session;
    session.openThroughDialog(copyInto(dir, QStringLiteral(DOVEL_TEST_DATA "/xml/cut_off.xml")));
    QCOMPARE(session.boxes.shown.size(), 1);
    const ShownBox& box = session.boxes.shown.first();
    QCOMPARE(box.text, QStringLiteral("An exception occured:"));
    QCOMPARE(box.informative, QStringLiteral("Could not open file: cut_off.xml"));
    // A missing text gives -1. Asking that the first be at least 0 and each later one greater than
    // the one before proves at once that all three are present and in order, from the innermost
    // cause to the outermost failure.
    const qsizetype xml =
        box.detailed.indexOf("not well-formed XML: line 30, column 5: unclosed token");
    const qsizetype matricial = box.detailed.indexOf("cut_off.xml: no project_name statement");
    const qsizetype open = box.detailed.indexOf("Could not open file: cut_off.xml");
    QVERIFY2(xml >= 0 && matricial > xml && open > matricial, qPrintable(box.detailed));
  }

  // The details begin with why, one line each, in the user's words; the places in the program
  // come last, after a blank line. The dialog's own texts stay as they are.
  void theDetailsBeginWithTheReason_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("reason");
    QTest::newRow("damaged XML") << QStringLiteral(DOVEL_TEST_DATA "/xml/cut_off.xml")
                                 << "cut_off.xml"
                                 << QStringList{
                                        "File: FOLDER/cut_off.xml",
                                        "Line: 30",
                                        "Column: 5",
                                        "What is wrong: the file is not well-formed XML",
                                        "Cause: unclosed token",
                                        "Read as Matricial text: no project_name statement"};
    QTest::newRow("missing file") << QString() << "missing.xml"
                                  << QStringList{"File: FOLDER/missing.xml",
                                                 "What is wrong: cannot open the file: No such "
                                                 "file or directory"};
  }

  void theDetailsBeginWithTheReason() {
    QFETCH(QString, source);
    QFETCH(QString, name);
    QFETCH(QStringList, reason);
    QTemporaryDir dir;
    const QString path = source.isEmpty() ? dir.filePath(name) : copyInto(dir, source);
    Session session;
    session.openThroughDialog(path);
    QCOMPARE(session.boxes.shown.size(), 1);
    const ShownBox& box = session.boxes.shown.first();
    QCOMPARE(box.title, QStringLiteral("DovelParser"));
    QCOMPARE(box.text, QStringLiteral("An exception occured:"));
    QCOMPARE(box.informative, "Could not open file: " + name);
    const QStringList lines = box.detailed.split('\n');
    reason.replaceInStrings("FOLDER", dir.path());
    QCOMPARE(lines.mid(0, reason.size()), reason);
    // Then a blank line, and the program's own account, which names places in its code.
    QCOMPARE(lines.value(reason.size()), QString());
    const QStringList program = lines.mid(reason.size() + 1);
    QVERIFY2(!program.isEmpty() && program.first() == "In the program:", qPrintable(box.detailed));
    for (const QString& line : lines.mid(0, reason.size()))
      QVERIFY2(!line.contains(".cpp"), qPrintable(line));
    QVERIFY2(program.last().startsWith("file error (at dovel_parser/gui/model.cpp:"),
             qPrintable(box.detailed));
  }

  // ---- The panes' text ----

  // QTextEdit::setText would take these for web pages and show what it renders of them.
  void inputThatLooksLikeHtmlShowsAsPlainText_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("document type declaration first") << "doctype.xml";
    QTest::newRow("root element named table") << "table.xml";
  }

  void inputThatLooksLikeHtmlShowsAsPlainText() {
    QFETCH(QString, file);
    Session session;
    auto& boxes = session.boxes;
    boxes.shown.clear();
    // Opened where it lies, not from a copy, so the test data folder becomes the current one until
    // cleanup() goes back.
    session.openThroughDialog(data(file));
    QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.describe()));
    QCOMPARE(session.modelText("path_input"), data(file));
    QCOMPARE(session.pane("view_input")->toPlainText(), readUtf8(data(file)));
  }

  // The input pane decodes a file as the readers do: by its byte-order mark, or by the encoding
  // its XML declaration names; it shows the same characters that the reader found.
  void inputPaneDecodesTheFilesEncoding_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("start");
    // The second column is how the shown text must begin. It catches a byte-order mark left in
    // front as well as a wrong decoding of the first characters.
    QTest::newRow("ISO-8859-1 declared") << "latin1.xml"
                                         << "<?xml";
    QTest::newRow("windows-1252 declared") << "windows-1252.xml"
                                           << "<?xml";
    QTest::newRow("Shift_JIS declared") << "shift_jis.xml"
                                        << "<?xml";
    QTest::newRow("UTF-16 little-endian with a mark") << "utf16le_bom.xml"
                                                      << "<?xml";
    QTest::newRow("UTF-16 big-endian without a mark") << "utf16be.xml"
                                                      << "<?xml";
    QTest::newRow("UTF-8 with a mark") << "utf8_bom.dovel"
                                       << "begin dovel;";
  }

  void inputPaneDecodesTheFilesEncoding() {
    QFETCH(QString, file);
    QFETCH(QString, start);
    Session session;
    auto& boxes = session.boxes;
    boxes.shown.clear();
    session.openThroughDialog(data(file));
    QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.describe()));
    QCOMPARE(session.modelText("path_input"), data(file));

    const DovelPtr dataset = session.model.property("dovel").value<DovelPtr>();
    QVERIFY(dataset);
    // The name comes from the dataset, as the reader decoded it, so the pane is compared with the
    // reader and not with a spelling kept in the test.
    const QString projectName =
        QString::fromStdString(std::string(dataset->project_name().asText().view()));
    // Guards the test data: a name in plain ASCII looks the same in most of these encodings and
    // would let a wrong decoding pass.
    QVERIFY(std::any_of(projectName.cbegin(), projectName.cend(),
                        [](QChar c) { return c.unicode() > 0x7f; }));
    const QString shown = session.pane("view_input")->toPlainText();
    QVERIFY2(shown.startsWith(start), qPrintable(shown.left(40)));
    QVERIFY2(shown.contains(projectName), qPrintable(shown));
    // A replacement character would mean that some bytes did not fit the chosen encoding; a
    // byte-order mark belongs to the encoding and not to the text.
    QVERIFY(!shown.contains(QChar::ReplacementCharacter));
    QVERIFY(!shown.contains(QChar::ByteOrderMark));
  }

  // A pane whose file changed between the reader and the pane keeps its text; the rest of the
  // open goes on, and the failure is shown.
  void aPaneThatCannotReadItsFileKeepsItsText_data() {
    QTest::addColumn<QByteArray>("damage");
    QTest::addColumn<QString>("cause");
    // A null array tells the test to delete the file; the other rows give the new contents.
    QTest::newRow("the file vanished") << QByteArray() << "cannot open the file";
    // The byte 0xC3 opens a two-byte UTF-8 sequence and must be followed by one from 0x80 to 0xBF.
    // "(" is 0x28, so the sequence is broken.
    QTest::newRow("the bytes are not text")
        << QByteArray("begin dovel;\nproject_name = \xc3(;\n") << "not valid UTF-8 text";
    // 3 << 20 is 3,145,728 bytes, three whole mebibytes of valid text before the bad byte. A pane
    // that replaced its text as it read would already have lost the old contents by then.
    QTest::newRow("a byte that is not text after megabytes of text")
        << QByteArray(3 << 20, 'a') + QByteArray("\xc3(\n") << "not valid UTF-8 text";
  }

  void aPaneThatCannotReadItsFileKeepsItsText() {
    QFETCH(QByteArray, damage);
    QFETCH(QString, cause);
    QTemporaryDir first;
    QTemporaryDir second;
    Session session;
    session.openThroughDialog(copyInto(first, example("frogs.dovel")));
    const QString shownBefore = session.pane("view_input")->toPlainText();
    const QString path = copyInto(second, example("newts.dovel"));

    // The folder is published just before the input's path, after the file has been read.
    gui::bind(session.model.properties()["work_dir"], gui::Slot([&](const QVariant& folder) {
                // Only the second open may do damage; a call with any other folder leaves the file
                // alone.
                if (folder.toString() != second.path()) return;
                QFile file(path);
                // isNull() and not isEmpty(): only the array made without contents means "delete".
                if (damage.isNull()) {
                  file.remove();
                } else if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                  // The QFile closes at the end of the slot, which flushes the new bytes to disk
                  // before the input pane gets to read them.
                  file.write(damage);
                }
              }));
    auto& boxes = session.boxes;
    boxes.shown.clear();

    session.openThroughDialog(path);

    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.first().informative, QStringLiteral("Could not show file: newts.dovel"));
    QVERIFY2(boxes.shown.first().detailed.contains(cause),
             qPrintable(boxes.shown.first().detailed));
    // The pane still shows the first file, although title, status and the other panes have moved
    // on to the second. That mix is intended: the failure concerns one pane, not the open.
    QCOMPARE(session.pane("view_input")->toPlainText(), shownBefore);
    QVERIFY(session.paneTitle("view_input")->isEnabled());
    QCOMPARE(session.pane("view_matricial")->toPlainText(),
             readUtf8(session.modelText("path_matricial")));
    QCOMPARE(session.window->windowTitle(), QStringLiteral("DovelParser - newts.dovel"));
    QCOMPARE(session.footerText("status"), QStringLiteral("Successfully opened file: newts.dovel"));
  }

  // A large file goes into its pane a mebibyte at a time: a character whose bytes straddle two
  // pieces, and a CRLF whose LF begins the next piece, come out as in a small file.
  void aLargeFileShowsWhole() {
    // 1 << 20 is 1,048,576 bytes. The positions below are worked out from this size, so it has to
    // stay equal to the piece size the window reads with, or the special characters no longer fall
    // on the boundaries.
    const qsizetype piece = qsizetype{1} << 20;
    // The filler goes inside an XML comment, so the file grows large without gaining any elements.
    // It must not contain "--", which would end the comment early.
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n<!--";
    while (bytes.size() < piece - 1) bytes += bytes.size() % 61 == 0 ? "\r\n" : "x";
    // A filler step can add two bytes, so the loop could end one byte too far; this pins the
    // length to piece - 1. With the present numbers it lands there by itself, since 1048574 % 61
    // is 45 and the last step adds a single "x".
    bytes.truncate(piece - 1);
    // The byte 0xC3 becomes number 1048575, counted from 0, the last one in the first mebibyte,
    // and 0xA9 is the first one beyond it.
    bytes += "\xc3\xa9";  // é across the first boundary: the second piece begins with it
    while (bytes.size() < 2 * piece - 2) bytes += bytes.size() % 53 == 0 ? "\n" : "y";
    // The CR is byte 2097150 and the LF byte 2097151. With the é carried whole into the second
    // piece, that piece runs from byte 1048575 for a full mebibyte and so ends with the CR.
    bytes += "\r\n";  // the LF is the first byte of the third piece
    // Each line takes 5 bytes, one for z and two each for é and the line end, so these add 100,000
    // bytes of ordinary text after the last boundary.
    for (int line = 0; line < 20000; ++line) bytes += "z\u00e9\r\n";
    bytes += "-->\r\n</root>";
    QTemporaryDir dir;
    const QString path = dir.filePath("large.xml");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    Session session;
    session.openThroughDialog(path);
    QVERIFY2(session.boxes.shown.isEmpty(), qPrintable(session.boxes.describe()));
    // A text document keeps line ends as paragraph breaks and gives them back as LF, so the
    // expected text must not have any CR.
    const QString expected = QString::fromUtf8(bytes).replace("\r\n", "\n");
    const QString shown = session.pane("view_input")->toPlainText();
    // The sizes are compared first because their numbers say something when the test fails. The
    // texts then go through QVERIFY, which does not try to print megabytes of them.
    QCOMPARE(shown.size(), expected.size());
    QVERIFY(shown == expected);
    // With undo on, the document would remember every insertion of a large text that nobody can
    // edit.
    QVERIFY(!session.pane("view_input")->document()->isUndoRedoEnabled());
    QCOMPARE(session.pane("view_input")->document()->availableUndoSteps(), 0);
  }

  // ---- The footer and the title ----

  void countsAreGroupedByThousandsInAnyLocale_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");
    // An invalid variant is a count that is not known, shown as "-"; zero is a real count and
    // shows as "0".
    QTest::newRow("none") << QVariant() << "-";
    QTest::newRow("zero") << QVariant(0LL) << "0";
    QTest::newRow("three digits") << QVariant(999LL) << "999";
    QTest::newRow("four digits") << QVariant(1234LL) << "1,234";
    QTest::newRow("one million") << QVariant(1000000LL) << "1,000,000";
    QTest::newRow("an int") << QVariant(123456) << "123,456";
    // The largest 32-bit unsigned value: read as a signed int it would come out as -1.
    QTest::newRow("unsigned") << QVariant(4294967295U) << "4,294,967,295";
    QTest::newRow("negative") << QVariant(-1234567LL) << "-1,234,567";
    // The one value whose sign cannot be dropped within 64 bits, since the largest positive value
    // ends in 807 and not 808. Grouping must not begin by negating it.
    QTest::newRow("most negative")
        << QVariant(qlonglong(LLONG_MIN)) << "-9,223,372,036,854,775,808";
    // Values that are not whole numbers go through as their own text, without grouping.
    QTest::newRow("a real") << QVariant(2.5) << "2.5";
    QTest::newRow("a text") << QVariant(QStringLiteral("many")) << "many";
  }

  void countsAreGroupedByThousandsInAnyLocale() {
    QFETCH(QVariant, value);
    QFETCH(QString, shown);
    // A default-constructed QLocale takes the current default, which is put back below.
    const QLocale before;
    // German groups with full stops, so 1234 would show as "1.234" if the footer followed the
    // default locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Session session;
    for (const char* property : {"individuals", "dovelitions"}) {
      // Something else first, so that every row's value is a change.
      session.model.properties()[property]->setValue(QVariant(7LL));
      session.model.properties()[property]->setValue(value);
    }
    // Put back before the comparisons: a failed QCOMPARE returns from the test at once and would
    // leave the German locale to all later tests.
    QLocale::setDefault(before);
    QCOMPARE(session.footerText("individuals"), "Individuals: " + shown);
    QCOMPARE(session.footerText("dovelitions"), "Dovelitions: " + shown);
  }

  void titleFollowsTheInputName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow("null") << QString() << "DovelParser";
    // A string literal gives an empty string that is not null, so this row and the one above cover
    // both kinds of "no name".
    QTest::newRow("empty") << ""
                           << "DovelParser";
    QTest::newRow("a name") << "frogs.xml"
                            << "DovelParser - frogs.xml";
    QTest::newRow("a long name, not shortened")
        << "frogs-of-the-aare-and-emme-valleys.dovel"
        << "DovelParser - frogs-of-the-aare-and-emme-valleys.dovel";
  }

  void titleFollowsTheInputName() {
    QFETCH(QString, name);
    QFETCH(QString, title);
    Session session;
    // A real name first, so that the null and empty rows have to take it out of the title again
    // and are changes in the model.
    session.model.properties()["input_name"]->setValue(QStringLiteral("before.dovel"));
    QCOMPARE(session.window->windowTitle(), QStringLiteral("DovelParser - before.dovel"));
    session.model.properties()["input_name"]->setValue(name);
    QCOMPARE(session.window->windowTitle(), title);
  }

  // ---- Files given at start-up ----

  void filesGivenAtStartUpOpenInOrder_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("failures");
    QTest::newRow("one") << QStringList{"frogs.dovel"} << "frogs.dovel" << QStringList{};
    QTest::newRow("the last one is shown")
        << QStringList{"frogs.dovel", "salamanders.xml"} << "salamanders.xml" << QStringList{};
    QTest::newRow("a failure after a success")
        << QStringList{"frogs.dovel", "broken.dovel"} << "frogs.dovel"
        << QStringList{"Could not open file: broken.dovel"};
    QTest::newRow("a failure between two successes")
        << QStringList{"frogs.dovel", "broken.dovel", "newts.dovel"} << "newts.dovel"
        << QStringList{"Could not open file: broken.dovel"};
    // Nothing opens, so the expected name is a null string, which compares equal to the model's
    // name while it has no value.
    QTest::newRow("a file that is not there") << QStringList{"missing.dovel"} << QString()
                                              << QStringList{"Could not open file: missing.dovel"};
  }

  void filesGivenAtStartUpOpenInOrder() {
    QFETCH(QStringList, files);
    QFETCH(QString, shown);
    QFETCH(QStringList, failures);
    QTemporaryDir dir;
    QStringList paths;
    for (const QString& file : files) {
      const QString source = QFileInfo::exists(example(file)) ? example(file) : data(file);
      paths << (QFileInfo::exists(source) ? copyInto(dir, source) : dir.filePath(file));
    }

    Session session(paths);
    auto& boxes = session.boxes;
    // Nothing opens before the window is on the screen, however much the event loop runs
    // meanwhile; then the files, then the errors.
    for (int round = 0; round < 3; ++round) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
    QVERIFY(session.modelText("input_name").isNull());
    QVERIFY(boxes.shown.isEmpty());
    session.window->show();
    QTRY_COMPARE(boxes.shown.size(), failures.size());
    QTRY_COMPARE(session.modelText("input_name"), shown);
    for (qsizetype index = 0; index < failures.size(); ++index)
      QCOMPARE(boxes.shown[index].informative, failures[index]);
    if (!shown.isEmpty()) {
      QCOMPARE(session.pane("view_input")->toPlainText(), readUtf8(dir.filePath(shown)));
      QCOMPARE(session.window->windowTitle(), "DovelParser - " + shown);
    }
  }

  // The window comes first: a large study takes a while to open, and the user sees the window, and
  // what it is doing, meanwhile.
  void startUpFilesOpenOnceTheWindowIsShownAndPainted() {
    QTemporaryDir dir;
    Session session({copyInto(dir, example("frogs.dovel")), copyInto(dir, example("newts.dovel"))});
    EventLog log;
    log.watch(*session.window, *session.window->findChild<QLabel*>("status"));
    gui::bind(session.model.properties()["path_input"], gui::Slot([&](const QVariant& path) {
                // Logged among the paint events, so that the position of each open relative to
                // them can be read from one list.
                if (!path.toString().isEmpty())
                  log.entries << "opened " + QFileInfo(path.toString()).fileName();
              }));
    session.window->show();
    // The name of the last file given means that all of them have been dealt with.
    QTRY_COMPARE(session.modelText("input_name"), QStringLiteral("newts.dovel"));

    const QStringList& events = log.entries;
    const qsizetype shown = events.indexOf("shown");
    const qsizetype painted = events.indexOf("window painted");
    const qsizetype opened = events.indexOf("opened frogs.dovel");
    // indexOf() gives -1 for an entry that never came. Since "shown" must be at 0 or later and
    // each next one greater, a missing entry fails as surely as a wrong order.
    QVERIFY2(shown >= 0 && painted > shown && opened > painted, qPrintable(events.join('\n')));
    QVERIFY2(events.indexOf("opened newts.dovel") > opened, qPrintable(events.join('\n')));
    // Before the first open the window had been painted with its first status.
    QVERIFY2(events.indexOf("status painted: Open a file to begin.") < opened,
             qPrintable(events.join('\n')));
    QVERIFY(session.boxes.shown.isEmpty());
  }

  // Every relative path is made whole against the start folder before the first one opens:
  // opening a file moves the current folder to its own.
  void relativeStartUpPathsAreTakenFromTheStartFolder() {
    QTemporaryDir start;
    QVERIFY(QDir(start.path()).mkpath("studies/2021"));
    QTemporaryDir unused;
    const QString folder = start.filePath("studies/2021");
    const QString frogs = QDir(folder).filePath("frogs.dovel");
    const QString salamanders = QDir(folder).filePath("salamanders.xml");
    QVERIFY(QFile::copy(example("frogs.dovel"), frogs));
    QVERIFY(QFile::copy(example("salamanders.xml"), salamanders));
    // The start folder must be set before the Session is built, since that is when its relative
    // paths get their meaning.
    QDir::setCurrent(start.path());

    Session session({"studies/2021/frogs.dovel", "studies/2021/salamanders.xml"});
    QStringList opened;
    // Lists each opened path in turn, so the test sees both files and their order and not just the
    // last one.
    gui::bind(session.model.properties()["path_input"], gui::Slot([&](const QVariant& path) {
                if (!path.toString().isEmpty()) opened << canonical(path.toString());
              }));
    // Changed after the window is built but before any file opens. Paths resolved as late as the
    // open would be looked for here and not be found.
    QDir::setCurrent(unused.path());  // the folder the program started in counts, not a later one
    session.window->show();
    QTRY_COMPARE(session.modelText("input_name"), QStringLiteral("salamanders.xml"));
    QVERIFY2(session.boxes.shown.isEmpty(), qPrintable(session.boxes.describe()));
    QCOMPARE(opened, QStringList({canonical(frogs), canonical(salamanders)}));
    QCOMPARE(canonical(QDir::currentPath()), canonical(folder));
  }

  // A relative path is made whole at once: a later Open moves the current folder.
  void aRelativeStartUpPathKeepsPointingAtItsFile() {
    QTemporaryDir first;
    QTemporaryDir second;
    const QString path = copyInto(first, example("frogs.dovel"));
    QDir::setCurrent(first.path());
    Session session({"frogs.dovel"});
    session.window->show();
    QTRY_COMPARE(canonical(session.modelText("path_input")), canonical(path));
    // The model must hold the complete path: from a relative one, the folder suggested for saving
    // would move along with the current folder.
    QVERIFY(QFileInfo(session.modelText("path_input")).isAbsolute());

    auto& boxes = session.boxes;
    boxes.shown.clear();
    // A failed open leaves the first file in place but still moves the current folder to the
    // second, which sets the two apart for the check below.
    session.openThroughDialog(copyInto(second, data("broken.dovel")));
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(canonical(QDir::currentPath()), canonical(second.path()));

    // The save is cancelled on purpose; the dialog still records the suggested path, and that is
    // all the test needs.
    session.dialogs.saveAnswer.clear();
    session.trigger("save_matricial");
    QCOMPARE(canonical(QFileInfo(session.dialogs.suggested).path()), canonical(first.path()));
  }

  // ---- Dropping files ----

  void aDroppedFileOpensAsIfChosen() {
    QTemporaryDir dir;
    const QString path = copyInto(dir, example("salamanders.xml"));
    Session session;
    // The event goes to a text pane's viewport, the widget under the pointer when a user drops
    // there. The pane must not keep the drag for itself; QApplication offers an unaccepted one to
    // the parents in turn.
    QWidget* target = session.pane("view_matricial")->viewport();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(path)});

    // The enter event has to come first and be accepted, since Qt passes the drop to the widget
    // that accepted the enter.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());

    // Waited for, so the file may open after the drop event has already returned.
    QTRY_COMPARE(session.modelText("path_input"), path);
    QCOMPARE(session.pane("view_input")->toPlainText(), readUtf8(path));
    QCOMPARE(canonical(QDir::currentPath()), canonical(dir.path()));
  }

  void droppedTextIsRefused() {
    Session session;
    QWidget* target = session.pane("view_input")->viewport();
    QMimeData text;
    // The text is the path of a file that would open, so the refusal rests on its being text and
    // not a file URL.
    text.setText(example("frogs.dovel"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(!enter.isAccepted());
    // Gives an open that was queued in spite of the refusal the chance to run and be noticed.
    QCoreApplication::processEvents();
    QVERIFY(session.modelText("path_input").isNull());
  }

  // ---- Closing ----

  // The quit question carries the program's title; any answer but Yes keeps the window open.
  void escapeAsksBeforeClosing() {
    Session session;
    session.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(session.window.get()));
    // The key press returns only after the question has been answered by the watcher. It answers
    // Ok, which is not Yes, so the window must still be visible.
    QTest::keyClick(session.window.get(), Qt::Key_Escape);
    QCOMPARE(session.boxes.shown.size(), 1);
    QCOMPARE(session.boxes.shown.first().title, QStringLiteral("DovelParser"));
    QCOMPARE(session.boxes.shown.first().text, QStringLiteral("Are you sure you want to quit?"));
    QCOMPARE(session.boxes.shown.first().icon, QMessageBox::Question);
    QVERIFY(session.window->isVisible());
  }

  // ---- An unsaved edit ----

  // The title marks a study with an edit that no Save has written, until a Save writes it or
  // another file opens.
  void theTitleMarksAnUnsavedEdit() {
    Session session;
    QTemporaryDir dir;
    session.openThroughDialog(copyInto(dir, example("frogs.dovel")));
    QCOMPARE(session.window->windowTitle(), QStringLiteral("DovelParser - frogs.dovel"));
    editStudy(session.model);
    QCOMPARE(session.window->windowTitle(), QStringLiteral("DovelParser - *frogs.dovel"));
    session.dialogs.saveAnswer = dir.filePath("saved.xml");
    session.trigger("save_xml");
    QCOMPARE(session.window->windowTitle(), QStringLiteral("DovelParser - frogs.dovel"));
    editStudy(session.model);
    session.boxes.answers = {QMessageBox::Discard};
    session.openThroughDialog(copyInto(dir, example("newts.dovel")));
    QCOMPARE(session.boxes.shown.size(), 1);  // asked first
    QCOMPARE(session.window->windowTitle(), QStringLiteral("DovelParser - newts.dovel"));
  }

  // Closing with an unsaved edit asks Save, Discard or Cancel in place of the quit question.
  void closingWithAnUnsavedEditAsksToSave_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("saveAnswer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("saved");
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << QString() << false << false;
    QTest::newRow("discard") << int(QMessageBox::Discard) << QString() << true << false;
    QTest::newRow("save") << int(QMessageBox::Save) << QStringLiteral("saved.dovel") << true
                          << true;
    QTest::newRow("save, dialog cancelled")
        << int(QMessageBox::Save) << QString() << false << false;
  }

  void closingWithAnUnsavedEditAsksToSave() {
    QFETCH(int, answer);
    QFETCH(QString, saveAnswer);
    QFETCH(bool, closed);
    QFETCH(bool, saved);
    Session session;
    QTemporaryDir dir;
    session.openThroughDialog(copyInto(dir, example("frogs.dovel")));
    editStudy(session.model);
    session.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(session.window.get()));
    session.boxes.answers = {QMessageBox::StandardButton(answer)};
    session.dialogs.saveAnswer = saveAnswer.isEmpty() ? QString() : dir.filePath(saveAnswer);
    QTest::keyClick(session.window.get(), Qt::Key_Escape);
    QCOMPARE(session.boxes.shown.size(), 1);  // no quit question after it
    QCOMPARE(session.boxes.shown.first().title, QStringLiteral("DovelParser"));
    QCOMPARE(session.boxes.shown.first().text,
             QStringLiteral("The study frogs.dovel holds an edit that is not saved (a column added "
                            "to it)."));
    QCOMPARE(session.boxes.shown.first().informative, QStringLiteral("Save it before it is lost?"));
    QCOMPARE(session.window->isVisible(), !closed);
    QCOMPARE(QFileInfo::exists(dir.filePath("saved.dovel")), saved);
    if (saved) {
      // The form of the file opened, with the edit in it.
      const dovel::Dovel written =
          dovel::Dovel::fromPath(dir.filePath("saved.dovel").toStdString());
      QCOMPARE(written.project_name(), dovel::Value(dovel::Text("edited")));
    }
  }

  // Opening another file with an unsaved edit asks first; Cancel keeps the study and its edit.
  void openingAnotherFileWithAnUnsavedEditAsksFirst() {
    Session session;
    QTemporaryDir dir;
    session.openThroughDialog(copyInto(dir, example("frogs.dovel")));
    editStudy(session.model);
    session.boxes.answers = {QMessageBox::Cancel};
    session.dialogs.openAnswer = copyInto(dir, example("newts.dovel"));
    session.trigger("open");
    QCOMPARE(session.boxes.shown.size(), 1);
    QCOMPARE(session.modelText("input_name"), QStringLiteral("frogs.dovel"));
    QVERIFY(session.model.unsavedEdit());
    session.boxes.answers = {QMessageBox::Discard};
    session.trigger("open");
    QCOMPARE(session.modelText("input_name"), QStringLiteral("newts.dovel"));
    QVERIFY(!session.model.unsavedEdit());
    // Without an edit nothing is asked.
    session.openThroughDialog(copyInto(dir, example("salamanders.xml")));
    QCOMPARE(session.boxes.shown.size(), 2);
  }

  // The pane that has the keyboard focus shows it: its title is underlined in the highlight
  // colour, and no other is.
  void theFocusedPaneIsMarked() {
    Session session;
    QTemporaryDir dir;
    session.openThroughDialog(copyInto(dir, example("frogs.dovel")));
    session.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(session.window.get()));
    session.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(session.window.get()));
    QLabel* input = session.paneTitle("view_input");
    QLabel* xml = session.paneTitle("view_xml");
    const QString highlight = input->palette().color(QPalette::Highlight).name();
    const int height = xml->height();
    const auto underline = [](QLabel* title) {
      return pixelColour(*title, title->width() / 2, title->height() - 1);
    };
    session.pane("view_xml")->setFocus();
    QTRY_COMPARE(underline(xml), highlight);
    QVERIFY(underline(input) != highlight);
    session.pane("view_input")->setFocus();
    QTRY_COMPARE(underline(input), highlight);
    QVERIFY(underline(xml) != highlight);
    QCOMPARE(xml->height(), height);  // nothing moves
    // With DOVEL_SCREENSHOT_WINDOW set to a file name, the window as it stands is saved there
    // (docs/window.png is made so under Xvfb).
    if (const QByteArray shot = qgetenv("DOVEL_SCREENSHOT_WINDOW"); !shot.isEmpty()) {
      QVERIFY(session.window->grab().save(QString::fromLocal8Bit(shot)));
    }
  }

  // ---- The look ----

  // Header and Footer are chosen by their class names; if the rules did not apply, both would
  // show the window's own colour without borders.
  void headerAndFooterTakeTheirPaletteColours() {
    Session session;
    Main& window = *session.window;
    // Wide enough for a stretch between the tool bar and the logo whatever the desktop's font: a
    // wide one (a monospace font as the only one) takes most of the default width for the buttons.
    window.resize(1600, window.height());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QWidget* header = window.widgets.at("header");
    const QWidget* toolBar = header->findChild<QWidget*>("toolBar");
    const QWidget* projectLogo = header->findChild<QWidget*>("projectLogo");
    // In the stretch between the tool bar and the project logo only the header itself is drawn.
    const int x = (toolBar->geometry().right() + projectLogo->geometry().left()) / 2;
    QVERIFY(x > toolBar->geometry().right() + 8);
    QCOMPARE(pixelColour(*header, x, header->height() / 2), QStringLiteral("#ffffff"));  // Light
    QCOMPARE(pixelColour(*header, x, 0), QStringLiteral("#abaaa8"));                     // Mid
    QCOMPARE(pixelColour(*header, x, header->height() - 1), QStringLiteral("#8b8d8a"));  // Dark

    QWidget* footer = window.widgets.at("footer");
    QCOMPARE(footer->height(), 32);
    const QWidget* status = footer->findChild<QWidget*>("status");
    const QWidget* individuals = footer->findChild<QWidget*>("individuals");
    const int between = (status->geometry().right() + individuals->geometry().left()) / 2;
    QVERIFY(between > status->geometry().right());
    QCOMPARE(pixelColour(*footer, between, 0), QStringLiteral("#8b8d8a"));  // Dark
    QCOMPARE(pixelColour(*footer, between, footer->height() / 2), QStringLiteral("#eff1ee"));
  }

  void paneTitlesTakeTheirColoursByState() {
    Session session;
    Main& window = *session.window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The same label is sampled twice, so the colour has to follow its enabled state, which the
    // open below switches.
    QLabel* title = session.paneTitle("view_input");
    // Disabled before a file is open: background Mid; enabled afterwards: background Shadow.
    QCOMPARE(pixelColour(*title, 1, title->height() / 2), QStringLiteral("#abaaa8"));
    QTemporaryDir dir;
    session.openThroughDialog(copyInto(dir, example("frogs.dovel")));
    QVERIFY(title->isEnabled());
    QCOMPARE(pixelColour(*title, 1, title->height() / 2), QStringLiteral("#655c5d"));
  }

 private:
  // Set once before the first test and then only read, so every test starts from the same folder
  // whatever the ones before it did.
  QString startFolder_;
};

// Makes a full QApplication, which widgets need, then runs the private slots as tests. The moc
// output is included after the class because Q_OBJECT is used in a source file and not in a
// header.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
