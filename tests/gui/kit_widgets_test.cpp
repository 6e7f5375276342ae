// The wizard-style pieces of the kit: header, navigation footer, panel, log view, search field
// and push buttons.
#include <QAction>
#include <QHBoxLayout>
#include <QThread>
#include <QVBoxLayout>
#include <QtTest>
#include <stdexcept>

#include "common/widgets/layouts.h"
#include "common/widgets/widgets.h"

using Mode = NavigationFooter::Mode;

namespace {

// A new QPixmap of a given size has undefined contents until it is filled.
QPixmap filledPixmap(int width, int height) {
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::darkCyan);
  return pixmap;
}

// A window around one widget, shown and active, so focus and style sheets take effect.
struct Shown {
  // The layout makes the child a child of `window`, which deletes it at the end of the test. Pass
  // widgets made with `new`; one on the stack would be deleted twice or wrongly.
  QWidget window;
  explicit Shown(QWidget* child, QSize size = {600, 200}) {
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(child);
    window.resize(size);
    window.show();
    window.activateWindow();
  }
  // Activation comes from the window system some time after the request. Tests that look at focus
  // have to wait for this; tests that only read pixels can settle for an exposed window.
  bool ready() { return QTest::qWaitForWindowActive(&window); }
};

// Renders the window into an image and reads one pixel. `point` is in the widget's own
// coordinates, and mapTo shifts it by the widget's position, so `widget` must lie inside `window`.
QColor colourAt(QWidget& window, QWidget* widget, QPoint point) {
  const QImage image = window.grab().toImage();
  return image.pixelColor(widget->mapTo(&window, point));
}

// Style sheets take their palette(…) colours from the application's palette, as the program sets
// it; this one lasts for one test.
class AppPalette {
 public:
  AppPalette(std::initializer_list<std::pair<QPalette::ColorRole, const char*>> colours)
      : saved_(QApplication::palette()) {
    QPalette palette = saved_;
    // setColor without a colour group sets the role for active, inactive and disabled widgets
    // alike, so the colour doesn't depend on the window's state.
    for (const auto& [role, colour] : colours) palette.setColor(role, QColor(colour));
    QApplication::setPalette(palette);
  }
  // Also runs when a failed comparison returns early from the test. Declared before the widgets,
  // the object outlives them, since locals are destroyed in reverse order.
  ~AppPalette() { QApplication::setPalette(saved_); }

 private:
  QPalette saved_;
};

}  // namespace

// Lets a Mode travel through the QVariant columns of a data table. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(Mode)

class KitWidgetsTest : public QObject {
  Q_OBJECT

 private slots:
  // Style sheets select these classes by name, so Qt must know them under exactly these names.
  void styledClassesCarryTheirOwnNames() {
    Header header;
    HeaderOld old;
    SearchWidget search;
    QCOMPARE(QString(header.metaObject()->className()), QStringLiteral("Header"));
    QCOMPARE(QString(old.metaObject()->className()), QStringLiteral("HeaderOld"));
    QCOMPARE(QString(search.metaObject()->className()), QStringLiteral("SearchWidget"));
  }

  void headerRuleTakesThePaletteLight_data() {
    QTest::addColumn<bool>("old");
    QTest::newRow("Header") << false;
    QTest::newRow("HeaderOld") << true;
  }

  void headerRuleTakesThePaletteLight() {
    QFETCH(bool, old);
    AppPalette palette({{QPalette::Light, "#123456"}});
    // The two branches have unrelated pointer types as far as `?:` is concerned, so one is cast to
    // the common base.
    QWidget* header = old ? static_cast<QWidget*>(new HeaderOld) : new Header;
    Shown shown(header);
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    const QPoint inside(header->width() - 3, header->height() / 2);
    QCOMPARE(colourAt(shown.window, header, inside).name(), QStringLiteral("#123456"));
  }

  // A rule written for the class name reaches a Header also from a style sheet further up.
  void headerIsSelectableByName() {
    auto* header = new Header;
    // A widget's own style sheet wins over one set on an ancestor. Header's own rule is cleared
    // first, or the window's green could not show.
    header->setStyleSheet(QString());
    Shown shown(header);
    shown.window.setStyleSheet("Header { background: #00aa00; }");
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    const QPoint inside(header->width() - 3, header->height() / 2);
    QCOMPARE(colourAt(shown.window, header, inside).name(), QStringLiteral("#00aa00"));
  }

  void headerShowsPlaceholdersAtFirst() {
    Header header;
    const HeaderLabels& labels = *header.labels;
    QCOMPARE(labels.tool->text(), QStringLiteral("TOOL"));
    QCOMPARE(labels.citation->text(), QStringLiteral("CITATION"));
    QCOMPARE(labels.task->text(), QStringLiteral("TASK"));
    QCOMPARE(labels.description->text(), QStringLiteral("DESCRIPTION"));
    // The header is never shown here, so isVisible would be false for every label. isVisibleTo
    // asks whether the label would appear if the header did; other tests without a window rely on
    // it too.
    for (QLabel* label : {labels.tool, labels.citation, labels.task, labels.description})
      QVERIFY(label->isVisibleTo(&header));
    QVERIFY(header.logoTool().isNull());
    QVERIFY(header.logoProject().isNull());
    // The keys fix which texts each dictionary accepts and in what order. A task has no citation.
    QCOMPARE(header.dictTool.keys(), QStringList({"title", "citation", "description"}));
    QCOMPARE(header.dictTask.keys(), QStringList({"title", "description"}));
  }

  void setToolKeepsWhatIsNotGiven() {
    Header header;
    header.setTool("Frog Sorter", "Frogs et al. 2024", "Sorts frogs");
    // std::nullopt means "leave as it is", so the citation from the first call survives while the
    // title and description change.
    header.setTool("Newt Sorter", std::nullopt, "Sorts newts");
    QCOMPARE(header.labels->tool->text(), QStringLiteral("Newt Sorter"));
    QCOMPARE(header.labels->citation->text(), QStringLiteral("Frogs et al. 2024"));
    QCOMPARE(header.labels->description->text(), QStringLiteral("Sorts newts"));
    // Unknown keys such as "author" are dropped, not added, and keys left out keep their earlier
    // values.
    header.showTool({{"author", "Nobody"}, {"citation", "Newts 2025"}});
    QCOMPARE(header.dictTool.keys(), QStringList({"title", "citation", "description"}));
    QCOMPARE(header.dictTool.at("title"), QStringLiteral("Newt Sorter"));
    QCOMPARE(header.labels->citation->text(), QStringLiteral("Newts 2025"));
  }

  void toolAndTaskShareTheirPlace() {
    Header header;
    header.setTool("Frog Sorter", "Frogs 2024", "Sorts frogs");
    // Showing the task hides the tool's title and citation labels, and the one description label
    // now carries the task's text. The stray "citation" must neither enter dictTask nor overwrite
    // the hidden label.
    header.showTask({{"title", "Step 2"}, {"description", "Pick the file"}, {"citation", "x"}});
    const HeaderLabels& labels = *header.labels;
    QVERIFY(!labels.tool->isVisibleTo(&header));
    QVERIFY(!labels.citation->isVisibleTo(&header));
    QVERIFY(labels.task->isVisibleTo(&header));
    QCOMPARE(labels.task->text(), QStringLiteral("Step 2"));
    QCOMPARE(labels.description->text(), QStringLiteral("Pick the file"));
    QCOMPARE(labels.citation->text(), QStringLiteral("Frogs 2024"));
    QVERIFY(!header.dictTask.contains("citation"));

    // An empty list changes no text but still switches the view. "Sorts frogs" has to come back
    // from the stored tool texts, since the shared label held "Pick the file" until now.
    header.showTool({});
    QVERIFY(labels.tool->isVisibleTo(&header));
    QVERIFY(labels.citation->isVisibleTo(&header));
    QVERIFY(!labels.task->isVisibleTo(&header));
    QCOMPARE(labels.description->text(), QStringLiteral("Sorts frogs"));
    // A null title keeps the stored "Step 2", just as a missing key would.
    header.showTask({{"title", std::nullopt}});
    QCOMPARE(labels.task->text(), QStringLiteral("Step 2"));
  }

  void labelWidthOnlyGrows() {
    Header header;
    header.setTool("A rather long title of a tool that sorts frogs", "Someone 2024", "Sorts");
    const int wide = header.labels->minimumWidth();
    QVERIFY(wide > 0);
    // The minimum width stays at the widest text so far, so going back to a short title doesn't
    // make the header's layout jump. Only a text wider than that raises it again.
    header.setTool("Short", "", "");
    QCOMPARE(header.labels->minimumWidth(), wide);
    header.setTool("An even longer title of a tool that sorts frogs and newts alike", "", "");
    QVERIFY(header.labels->minimumWidth() > wide);
  }

  void headerLogosAreRemembered_data() {
    QTest::addColumn<bool>("old");
    QTest::newRow("Header") << false;
    QTest::newRow("HeaderOld") << true;
  }

  void headerLogosAreRemembered() {
    QFETCH(bool, old);
    Header header;
    HeaderOld headerOld;
    // The two header classes are driven through their Qt properties, so one test body serves both.
    // It depends on the properties having the same names in each.
    QObject& target = old ? static_cast<QObject&>(headerOld) : header;
    const QPixmap tool = filledPixmap(40, 40);
    const QPixmap project = filledPixmap(128, 64);
    QVERIFY(target.property("logoProject").value<QPixmap>().isNull());
    target.setProperty("logoTool", tool);
    target.setProperty("logoProject", project);
    // Copies of a QPixmap share their cache key until one is changed. Equal keys show that the
    // getter hands back the pixmap that was set, not a scaled or redrawn one.
    QCOMPARE(target.property("logoTool").value<QPixmap>().cacheKey(), tool.cacheKey());
    QCOMPARE(target.property("logoProject").value<QPixmap>().cacheKey(), project.cacheKey());
    QLabel* toolLabel = old ? headerOld.labelLogoTool : header.widgetLogoTool;
    QCOMPARE(toolLabel->pixmap().size(), QSize(40, 40));
  }

  void headerRefusesAnEmptyProjectLogo() {
    Header header;
    // A null pixmap is refused with an exception, although a null one is what the getter gives
    // before any logo is set.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, header.setLogoProject(QPixmap()));
  }

  void oldHeaderRemembersItsTexts() {
    HeaderOld header;
    // The getter stays null while the label already shows its placeholder, so a caller can tell
    // "not set yet" from a real text.
    QVERIFY(header.description().isNull());
    QCOMPARE(header.labelDescription->text(), QStringLiteral("DESCRIPTION"));
    QCOMPARE(header.labelCitation->text(), QStringLiteral("CITATION"));
    header.setDescription("Sorts frogs");
    header.setCitation("Frogs 2024");
    QCOMPARE(header.description(), QStringLiteral("Sorts frogs"));
    QCOMPARE(header.citation(), QStringLiteral("Frogs 2024"));
    QCOMPARE(header.labelDescription->text(), QStringLiteral("Sorts frogs"));
    QCOMPARE(header.labelCitation->text(), QStringLiteral("Frogs 2024"));
  }

  void headerToolBarShowsTextUnderIcons() {
    Header header;
    QCOMPARE(header.toolbar->iconSize(), QSize(32, 32));
    QCOMPARE(header.toolbar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    // Maximum makes the size hint the upper limit: spare height in a window goes to other widgets
    // and not to the header.
    QCOMPARE(header.sizePolicy().verticalPolicy(), QSizePolicy::Maximum);
  }

  void newFooterShowsEveryButton() {
    NavigationFooter footer;
    // Before the first setMode all five buttons are visible and enabled. This order is also the
    // order of the letters in the mode table below.
    QCOMPARE(footer.buttons(), QList<NavigationButton*>({footer.back, footer.next, footer.exit,
                                                         footer.cancel, footer.new_}));
    QStringList texts;
    for (NavigationButton* button : footer.buttons()) {
      QVERIFY(button->isVisibleTo(&footer));
      QVERIFY(button->isEnabled());
      texts.append(button->text());
    }
    QCOMPARE(texts, QStringList({"< &Back", "&Next >", "E&xit", "&Cancel", "&New"}));
    // The name is "new" although the field is `new_`, since `new` is a C++ keyword. An unknown
    // name gives a null pointer and no exception.
    QCOMPARE(footer.button("new"), footer.new_);
    QCOMPARE(footer.button("help"), nullptr);
  }

  void footerModes_data() {
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QString>(
        "states");  // back next exit cancel new: E enabled, D disabled, H hidden
    QTest::addColumn<QString>("focus");
    QTest::newRow("First") << Mode::First << false << "DEHDH"
                           << "next";
    QTest::newRow("Middle") << Mode::Middle << false << "EEHDH"
                            << "next";
    // Going backwards leaves the same buttons usable as going forwards; only the focus moves, from
    // "next" to "back".
    QTest::newRow("Middle backwards") << Mode::Middle << true << "EEHDH"
                                      << "back";
    QTest::newRow("Final") << Mode::Final << false << "EHEHE"
                           << "exit";
    // Read by position: back and next disabled, exit hidden, cancel enabled, new hidden. Cancel is
    // the one usable button, so it gets the focus.
    QTest::newRow("Wait") << Mode::Wait << false << "DDHEH"
                          << "cancel";
    QTest::newRow("Error") << Mode::Error << false << "EDHDH"
                           << "back";
    // With no enabled button left, the footer must leave the focus where it was, in the search
    // field.
    QTest::newRow("Frozen") << Mode::Frozen << false << "DDHDH"
                            << "search";
  }

  void footerModes() {
    QFETCH(Mode, mode);
    QFETCH(bool, backwards);
    QFETCH(QString, states);
    QFETCH(QString, focus);
    auto* holder = new QWidget;
    auto* search = new SearchWidget(holder);
    auto* footer = new NavigationFooter(holder);
    auto* layout = new QVBoxLayout(holder);
    layout->addWidget(search);
    layout->addWidget(footer);
    Shown shown(holder);
    QVERIFY(shown.ready());
    // The focus starts outside the footer, so a button that has it afterwards got it from setMode,
    // and the Frozen row can show that nothing took it away.
    search->setFocus();
    QVERIFY(search->hasFocus());

    footer->setMode(mode, backwards);
    const QStringList names = {"back", "next", "exit", "cancel", "new"};
    for (int i = 0; i < names.size(); ++i) {
      NavigationButton* button = footer->button(names[i]);
      QCOMPARE(button->isVisible(), states[i] != 'H');
      // Enabled must match 'E' exactly, so a hidden button has to be disabled as well. For "DEHDH"
      // that means exit and new are both invisible and disabled.
      QCOMPARE(button->isEnabled(), states[i] == 'E');
    }
    // "search" is no button name, so it is picked out before the footer is asked.
    QWidget* expected = focus == "search" ? static_cast<QWidget*>(search) : footer->button(focus);
    QCOMPARE(QApplication::focusWidget(), expected);
  }

  void modeChangeRestoresDefaultTexts() {
    NavigationFooter footer;
    NavigationFooter other;
    footer.next->setText("&Finish");
    footer.cancel->setText("&Stop");
    other.next->setText("&Convert");
    QCOMPARE(footer.next->text(), QStringLiteral("&Finish"));
    // A mode change puts the default texts back, so custom texts have to be set after setMode. The
    // second footer keeps "&Convert", which shows that the reset reaches just the footer's own
    // buttons.
    footer.setMode(Mode::Middle);
    QCOMPARE(footer.next->text(), QStringLiteral("&Next >"));
    QCOMPARE(footer.cancel->text(), QStringLiteral("&Cancel"));
    QCOMPARE(other.next->text(), QStringLiteral("&Convert"));
  }

  void unknownModeFails() {
    NavigationFooter footer;
    try {
      // The cast makes a value outside the named modes. It must end in an exception that carries
      // the number, and QFAIL ends the test if none comes.
      footer.setMode(static_cast<Mode>(42));
      QFAIL("no failure");
    } catch (const std::invalid_argument& error) {
      QCOMPARE(QString(error.what()), QStringLiteral("Mode 42 has no matching method."));
    }
  }

  void navigationButtonRestoresItsText() {
    NavigationButton button("&Next >");
    button.setText("&Go");
    QCOMPARE(button.text(), QStringLiteral("&Go"));
    // An empty text is a real text and leaves the button blank. The default returns when setText
    // is called without an argument.
    button.setText("");
    QCOMPARE(button.text(), QString(""));
    button.setText();
    QCOMPARE(button.text(), QStringLiteral("&Next >"));
    QCOMPARE(button.defaultText(), QStringLiteral("&Next >"));
  }

  void addedButtonJoinsTheList() {
    NavigationFooter footer;
    NavigationButton* help = footer.addButton("&Help");
    QCOMPARE(footer.buttons().size(), 6);
    QCOMPARE(footer.buttons().last(), help);
    QCOMPARE(help->parent(), &footer);
    help->setText("&More help");
    // The added button is not among the five the modes name, yet setMode must reset its text too,
    // so it has to go through the same list as the others.
    footer.setMode(Mode::First);
    QCOMPARE(help->text(), QStringLiteral("&Help"));
  }

  void buttonActionsAddToEarlierOnes() {
    NavigationFooter footer;
    QStringList calls;
    footer.setButtonActions({{"next", [&] { calls << "next 1"; }}});
    // Later actions are added to earlier ones and run in the order they were given: one click on
    // "next" records "next 1" and then "next 2".
    footer.setButtonActions(
        {{"next", [&] { calls << "next 2"; }}, {"new", [&] { calls << "new"; }}});
    footer.next->click();
    footer.new_->click();
    QCOMPARE(calls, QStringList({"next 1", "next 2", "new"}));

    calls.clear();
    // The names are checked before anything is connected. "back" is valid and comes first, but the
    // unknown "help" must stop the whole call, so the click below records nothing. Connecting
    // while walking the list would leave a half-applied set.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             footer.setButtonActions({{"back", [&] { calls << "back"; }},
                                                      {"help", [&] { calls << "help"; }}}));
    footer.back->click();
    QVERIFY(calls.isEmpty());
  }

  void pushButtonRunsItsOperation() {
    int clicks = 0;
    PushButton button("&Run", nullptr, [&clicks] { ++clicks; });
    button.click();
    button.click();
    QCOMPARE(clicks, 2);
    // A button made without an operation can be clicked with no effect, so the count stays at 2.
    PushButton plain("&Plain");
    plain.click();
    QCOMPARE(clicks, 2);
  }

  // The button's gradient runs from the palette's Light at the top to its Window at the bottom.
  void pushButtonGradientFollowsThePalette() {
    AppPalette palette({{QPalette::Light, "#ff0000"}, {QPalette::Window, "#0000ff"}});
    auto* button = new PushButton("Gradient");
    // Without focus the button is drawn in its normal look, and a focus style can't disturb the
    // colours read below.
    button->setFocusPolicy(Qt::NoFocus);
    Shown shown(button, {200, 80});
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    const QColor top = colourAt(shown.window, button, {button->width() / 2, 2});
    const QColor bottom =
        colourAt(shown.window, button, {button->width() / 2, button->height() - 3});
    // The sampled pixels lie a little inside the edges, where the gradient has already begun to
    // mix. The test therefore asks which colour dominates and not for exact red or blue.
    QVERIFY2(top.red() > top.blue(), qPrintable(top.name()));
    QVERIFY2(bottom.blue() > bottom.red(), qPrintable(bottom.name()));
  }

  void panelFooterHidesOnlyWhenEmpty_data() {
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<bool>("visible");
    QTest::newRow("text") << std::optional<QString>("3 files") << true;
    // A single space counts as text: the footer isn't trimmed, so a blank one can hold its place
    // in the layout.
    QTest::newRow("blank") << std::optional<QString>(" ") << true;
    QTest::newRow("empty") << std::optional<QString>("") << false;
    QTest::newRow("none") << std::optional<QString>() << false;
  }

  void panelFooterHidesOnlyWhenEmpty() {
    QFETCH(std::optional<QString>, text);
    QFETCH(bool, visible);
    Panel panel(nullptr);
    QVERIFY(panel.labelFoot->isVisibleTo(&panel));
    QCOMPARE(panel.labelFoot->text(), QStringLiteral("FOOTER"));
    panel.setFooter(text);
    QCOMPARE(panel.labelFoot->isVisibleTo(&panel), visible);
    // The getter must tell "" from std::nullopt, although both hide the label.
    QCOMPARE(panel.footer(), text);
    // The text is read only in visible rows, because dereferencing the empty optional of the
    // "none" row would be undefined.
    if (visible) QCOMPARE(panel.labelFoot->text(), *text);
  }

  void panelFlagShowsAnyText() {
    Panel panel(nullptr);
    QVERIFY(!panel.labelFlag->isVisibleTo(&panel));
    QCOMPARE(panel.flag(), std::nullopt);
    panel.setFlag("DRAFT");
    QVERIFY(panel.labelFlag->isVisibleTo(&panel));
    QCOMPARE(panel.labelFlag->text(), QStringLiteral("DRAFT"));
    // Clearing the flag hides the label but leaves its old text in place. Ask `flag()` for the
    // current value, not the label.
    panel.setFlag(std::nullopt);
    QVERIFY(!panel.labelFlag->isVisibleTo(&panel));
    QCOMPARE(panel.labelFlag->text(), QStringLiteral("DRAFT"));
    QCOMPARE(panel.flag(), std::nullopt);
    // Unlike the footer, an empty flag is shown; std::nullopt alone hides it.
    panel.setFlag("");
    QVERIFY(panel.labelFlag->isVisibleTo(&panel));
    QCOMPARE(panel.labelFlag->text(), QString());
    QCOMPARE(panel.flag(), std::optional<QString>(""));
  }

  void panelTitleAndFlagTip() {
    Panel panel(nullptr);
    QCOMPARE(panel.labelTitle->text(), QStringLiteral("TITLE GO HERE"));
    // The placeholder is just label text, so the title still counts as not set.
    QCOMPARE(panel.title(), std::nullopt);
    panel.setTitle("Individuals");
    QCOMPARE(panel.labelTitle->text(), QStringLiteral("Individuals"));
    QCOMPARE(panel.title(), std::optional<QString>("Individuals"));
    panel.setFlagTip("Not saved yet");
    QCOMPARE(panel.labelFlag->toolTip(), QStringLiteral("Not saved yet"));
    panel.setFlagTip(std::nullopt);
    QCOMPARE(panel.labelFlag->toolTip(), QString());
    QCOMPARE(panel.flagTip(), std::nullopt);
  }

  void panelBodyStandsBetweenTitleAndFooter() {
    auto* panel = new Panel(nullptr);
    auto* content = new QWidget;
    // A bare QWidget has no size hint of its own, so the minimum height gives it a real band to
    // compare against.
    content->setMinimumHeight(40);
    panel->body->addWidget(content);
    Shown shown(panel, {300, 200});
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    // QRect's bottom is the last row inside the rectangle (top + height - 1), so a strict `<` also
    // holds for widgets that touch without a gap.
    QVERIFY(panel->labelTitle->geometry().bottom() < content->geometry().top());
    QVERIFY(content->geometry().bottom() < panel->labelFoot->geometry().top());
  }

  void loggerRunsAppendsOnInOneLine() {
    TextEditLogger logger;
    QVERIFY(logger.isReadOnly());
    // QTextEdit's own append starts a new paragraph each time. Here the pieces, numbers included,
    // run on in one line, and a new block comes only from a "\n" in the text.
    logger.append("Read ");
    logger.append(12);
    logger.append(" individuals, score ");
    logger.append(0.5);
    QCOMPARE(logger.toPlainText(), QStringLiteral("Read 12 individuals, score 0.5"));
    logger.append("\nDone");
    QCOMPARE(logger.document()->blockCount(), 2);
    logger.reset();
    QCOMPARE(logger.toPlainText(), QString());
  }

  void loggerTakesTextFromOtherThreads() {
    TextEditLogger logger;
    QString expected;
    for (int i = 0; i < 200; ++i) expected += QString::number(i) + ";";
    // Widgets may be touched only from the main thread, so reset and append have to pass their
    // work over to it and keep its order. Text written before the reset must vanish, and the 200
    // pieces must follow as "0;1;2;" and so on.
    std::unique_ptr<QThread> worker(QThread::create([&logger] {
      logger.reset();
      for (int i = 0; i < 200; ++i) logger.append(QString::number(i) + ";");
    }));
    logger.append("before the reset");
    worker->start();
    // The main thread is blocked here and handles no events. A logger that made the worker wait
    // for the main thread would hang at this line.
    QVERIFY(worker->wait());
    // Work handed over by the worker is carried out once the event loop runs again, so the
    // comparison is retried while events are processed.
    QTRY_COMPARE(logger.toPlainText(), expected);
  }

  void searchFieldTriggersItsAction() {
    SearchWidget field;
    QCOMPARE(field.placeholderText(), QStringLiteral("Search"));
    QAction first("Find");
    QAction second("Find again");
    QSignalSpy firstTriggered(&first, &QAction::triggered);
    QSignalSpy secondTriggered(&second, &QAction::triggered);
    field.setSearchAction(&first);
    QVERIFY(field.actions().contains(&first));
    QTest::keyClick(&field, Qt::Key_Return);
    QCOMPARE(firstTriggered.count(), 1);
    // Setting a new action replaces the old one. The next Return must raise the second count to 1
    // and leave the first at 1.
    field.setSearchAction(&second);
    QVERIFY(!field.actions().contains(&first));
    QTest::keyClick(&field, Qt::Key_Return);
    QCOMPARE(firstTriggered.count(), 1);
    QCOMPARE(secondTriggered.count(), 1);
  }

  void searchFieldSelectsAllOnFocus() {
    auto* holder = new QWidget;
    auto* other = new QLineEdit(holder);
    auto* field = new SearchWidget("frogs", holder);
    auto* layout = new QVBoxLayout(holder);
    layout->addWidget(other);
    layout->addWidget(field);
    Shown shown(holder);
    QVERIFY(shown.ready());
    other->setFocus();
    QVERIFY(!field->hasSelectedText());
    // QLineEdit selects its text by itself when focus arrives by Tab, but not by mouse. The mouse
    // reason thus tests what SearchWidget adds. The selection may come a moment later, hence the
    // retrying comparison.
    field->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(field->selectedText(), QStringLiteral("frogs"));
  }

  void searchFieldBorderTakesHighlightOnFocus() {
    AppPalette palette({{QPalette::Mid, "#00ff00"}, {QPalette::Highlight, "#ff00ff"}});
    auto* holder = new QWidget;
    auto* other = new QLineEdit(holder);
    auto* field = new SearchWidget(holder);
    auto* layout = new QVBoxLayout(holder);
    layout->addWidget(other);
    layout->addWidget(field);
    Shown shown(holder);
    QVERIFY(shown.ready());
    // The other field takes the focus first, so the border is read in its unfocused colour before
    // the change.
    other->setFocus();
    // Row 0 is the topmost line of the field, so the pixel lies on the border itself and well away
    // from the corners.
    const QPoint edge(field->width() / 2, 0);
    QCOMPARE(colourAt(shown.window, field, edge).name(), QStringLiteral("#00ff00"));
    field->setFocus();
    QCOMPARE(colourAt(shown.window, field, edge).name(), QStringLiteral("#ff00ff"));
    QVERIFY(field->minimumSizeHint().width() >= 160);
  }

  void subheaderIsAPlainBand() {
    Subheader subheader;
    QCOMPARE(subheader.sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    QCOMPARE(subheader.sizePolicy().verticalPolicy(), QSizePolicy::Maximum);
    // The band is not rendered here; the check reads the style sheet's text, so it depends on the
    // exact spelling "palette(Midlight)".
    QVERIFY(subheader.styleSheet().contains("palette(Midlight)"));
  }
};

// Creates the QApplication that every widget and pixmap above needs, then runs the slots. The moc
// output below has to come after the class it describes.
QTEST_MAIN(KitWidgetsTest)
#include "kit_widgets_test.moc"
