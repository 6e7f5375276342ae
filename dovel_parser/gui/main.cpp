#include "dovel_parser/gui/main.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QRegularExpression>
#include <QSizePolicy>
#include <QSplitter>
#include <QStyle>
#include <QTextEdit>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "common/widgets/graphics.h"
#include "dovel_parser/base/errors.h"
#include "dovel_parser/forms/file_entry.h"
#include "dovel_parser/forms/write_study.h"
#include "dovel_parser/gui/app/resources.h"
#include "dovel_parser/gui/app/skin.h"
#include "dovel_parser/gui/pane_layout.h"
#include "dovel_parser/gui/pane_text.h"
#include "dovel_parser/gui/partitions.h"
#include "dovel_parser/gui/utility.h"

// The window's own pieces live in an unnamed namespace: Qt then knows them by their bare class
// names, which the style rules "Header" and "Footer" select, and they stay apart from the kit's
// header widget of the same name.
namespace {

using gui::AppModel;
using gui::DovelType;
using gui::PaneText;

std::string text(const QString& value) {
  return value.toStdString();
}

// ---- The panes ----

// One read-only pane: a title above the text of a file.
class TextView : public QWidget {
  Q_OBJECT

 public:
  using FailureHandler = std::function<void(std::exception_ptr)>;

  explicit TextView(const QString& title, QWidget* parent = nullptr) : QWidget(parent) {
    label = new QLabel(title);
    label->setIndent(4);
    label->setMargin(2);
    label->setStyleSheet(app::skin::paneTitleStyle);

    widget = new QTextEdit;
    widget->setLineWrapMode(QTextEdit::NoWrap);
    widget->setFont(gui::paneFont());
    widget->document()->setDocumentMargin(8);
    widget->setAcceptRichText(false);
    widget->setReadOnly(true);
    // Nothing here is ever edited, so nothing is kept for undoing.
    widget->setUndoRedoEnabled(false);
    // The XML form is indented with tabs; four characters each keep deep nesting in view.
    widget->setTabStopDistance(4 *
                               QFontMetricsF(widget->font()).horizontalAdvance(QLatin1Char(' ')));
    // Lines of one fixed-pitch font that never wrap: only the lines shown are ever shaped.
    gui::PaneLayout::install(*widget->document());

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(widget, 1);
    widget->installEventFilter(this);
  }

  QLabel* label;
  QTextEdit* widget;

  // Who hears of a file that cannot be shown.
  FailureHandler onFailure;

  // The pane that has the keyboard focus shows it in its title (the style's "focused" rule), so
  // that the user sees where the keys and the selection go.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
      label->setProperty("focused", event->type() == QEvent::FocusIn);
      label->style()->unpolish(label);
      label->style()->polish(label);
    }
    return QWidget::eventFilter(watched, event);
  }

  // Shows the file, or nothing for a null path. A file that cannot be read as text leaves the
  // pane as it was and goes to `onFailure`.
  void open(const QString& path) {
    if (path.isEmpty()) {
      widget->clear();
      label->setEnabled(false);
      return;
    }
    std::optional<PaneText> content;
    try {
      try {
        content.emplace(path);
      } catch (...) {
        std::throw_with_nested(
            dovel::FileError("Could not show file: " + text(QFileInfo(path).fileName())));
      }
    } catch (...) {
      if (onFailure) onFailure(std::current_exception());
      return;
    }
    fillPane(*widget, *content);
    label->setEnabled(true);
  }
};

// The three panes side by side.
class Body : public QSplitter {
  Q_OBJECT

 public:
  Body(AppModel& model, const TextView::FailureHandler& onFailure) : QSplitter(Qt::Horizontal) {
    view_input = pane("Original input", "view_input", onFailure);
    view_matricial = pane("Parsed Matricial", "view_matricial", onFailure);
    view_xml = pane("Parsed XML", "view_xml", onFailure);
    for (int index = 0; index < count(); ++index) {
      setStretchFactor(index, 1);
      setCollapsible(index, true);
    }
    setStyleSheet("QSplitter::handle { height: 12px; }");
    setContentsMargins(32, 24, 32, 24);

    gui::bind(model.properties()["path_input"], view_input, &TextView::open);
    gui::bind(model.properties()["path_matricial"], view_matricial, &TextView::open);
    gui::bind(model.properties()["path_xml"], view_xml, &TextView::open);
  }

  TextView* view_input;
  TextView* view_matricial;
  TextView* view_xml;

 private:
  TextView* pane(const QString& title, const QString& name,
                 const TextView::FailureHandler& onFailure) {
    auto* view = new TextView(title);
    view->setObjectName(name);
    view->onFailure = onFailure;
    addWidget(view);
    return view;
  }
};

// ---- The footer ----

// Digits in groups of three, separated by commas whatever the locale.
QString groupedDigits(bool negative, qulonglong magnitude) {
  QString digits = QString::number(magnitude);
  for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
  return negative ? QLatin1Char('-') + digits : digits;
}

QString valueText(const QVariant& value) {
  if (gui::detail::isNullVariant(value)) return QStringLiteral("-");
  switch (value.metaType().id()) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong: {
      const qlonglong number = value.toLongLong();
      // The magnitude of the most negative number does not fit its own type.
      const qulonglong magnitude =
          number < 0 ? qulonglong(0) - static_cast<qulonglong>(number) : qulonglong(number);
      return groupedDigits(number < 0, magnitude);
    }
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
      return groupedDigits(false, value.toULongLong());
    default:
      return value.toString();
  }
}

// A number with its name in front: "Individuals: 1,234", or "Individuals: -" while there is none.
class InfoLabel : public QLabel {
  Q_OBJECT

 public:
  explicit InfoLabel(const QString& text, const QVariant& value = {}, QWidget* parent = nullptr)
      : QLabel(parent), prefix(text) {
    setValue(value);
  }

  QString prefix;

  void setValue(const QVariant& value = {}) { setText(prefix + ": " + valueText(value)); }
};

class Footer : public QFrame {
  Q_OBJECT

 public:
  explicit Footer(AppModel& model, QWidget* parent = nullptr) : QFrame(parent) {
    setFixedHeight(32);
    setStyleSheet(
        "Footer {"
        " color: palette(Shadow); background: palette(Window); border: 0px solid transparent;"
        " border-top: 1px solid palette(Dark); padding: 5px 10px 5px 10px; }"
        "Footer:disabled {"
        " color: palette(Mid); background: palette(Window); border: 1px solid palette(Mid); }");

    status = new QLabel("STATUS");
    status->setObjectName("status");
    individuals = new InfoLabel("Individuals");
    individuals->setObjectName("individuals");
    dovelitions = new InfoLabel("Dovelitions");
    dovelitions->setObjectName("dovelitions");

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(status);
    layout->addStretch(1);
    layout->addWidget(individuals);
    layout->addSpacing(8);
    layout->addWidget(dovelitions);

    gui::bind(model.properties()["individuals"], individuals, &InfoLabel::setValue);
    gui::bind(model.properties()["dovelitions"], dovelitions, &InfoLabel::setValue);
    gui::bind(model.properties()["status"], status, &QLabel::setText);
  }

  QLabel* status;
  InfoLabel* individuals;
  InfoLabel* dovelitions;
};

// ---- The header ----

class ToolLogo : public QLabel {
  Q_OBJECT

 public:
  explicit ToolLogo(QWidget* parent = nullptr) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    setPixmap(app::resources::pixmaps["logo_tool"].value());
  }
};

class ProjectLogo : public ScalingImage {
  Q_OBJECT

 public:
  ProjectLogo() {
    // The height first, so the logo is scaled to it as soon as it is set.
    setFixedHeight(64);
    setLogo(app::resources::pixmaps["logo_project"].value());
  }
};

class ToolBar : public QToolBar {
  Q_OBJECT

 public:
  explicit ToolBar(QWidget* parent = nullptr) : QToolBar(parent) {
    setIconSize(QSize(32, 32));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setStyleSheet(
        "QToolBar { spacing: 2px; }"
        "QToolButton {"
        " color: palette(Shadow); background: transparent; border: 1px solid transparent;"
        " border-radius: 2px; letter-spacing: 1px; font-weight: bold; font-size: 14px;"
        " min-width: 74px; min-height: 38px; padding: 0 8px 0 8px; margin: 0;"
        " text-align: right; }"
        "QToolButton:disabled { color: palette(Dark); }"
        "QToolButton:hover { background: palette(Window); border: 1px solid transparent; }"
        "QToolButton:pressed {"
        " background: palette(Midlight); border: 1px solid palette(Mid); border-radius: 2px; }"
        "QToolButton[popupMode=\"2\"]:pressed {"
        " padding-bottom: 5px; border: 1px solid palette(Dark); margin: 5px 1px 0 1px;"
        " border-bottom-right-radius: 0; border-bottom-left-radius: 0; }"
        "QToolButton::menu-indicator {"
        " image: none; width: 30px; border-bottom: 1px solid palette(Mid);"
        " subcontrol-origin: padding; subcontrol-position: bottom; }"
        "QToolButton::menu-indicator:disabled { border-bottom: 1px solid palette(Midlight); }"
        "QToolButton::menu-indicator:pressed { border-bottom: 0; }"
        // The drop-down part of a button that also acts on a click (Partitions): the tool bar's
        // own colours, not the style's dark frame.
        "QToolButton[popupMode=\"1\"] { padding-right: 22px; }"
        "QToolButton::menu-button {"
        " background: transparent; border: 1px solid transparent; border-radius: 2px;"
        " width: 18px; subcontrol-origin: padding; subcontrol-position: right center; }"
        "QToolButton::menu-button:hover { background: palette(Midlight); }"
        "QToolButton::menu-button:pressed { background: palette(Mid); }");
  }
};

class Header : public QFrame {
  Q_OBJECT

 public:
  explicit Header(QWidget* parent = nullptr) : QFrame(parent) { draw(); }

  ToolLogo* toolLogo = nullptr;
  ProjectLogo* projectLogo = nullptr;
  ToolBar* toolBar = nullptr;

 private:
  void draw() {
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
    setStyleSheet(
        "Header { background: palette(Light); border-top: 1px solid palette(Mid);"
        " border-bottom: 1px solid palette(Dark); }");

    toolLogo = new ToolLogo;
    toolLogo->setObjectName("toolLogo");
    toolBar = new ToolBar;
    toolBar->setObjectName("toolBar");
    projectLogo = new ProjectLogo;
    projectLogo->setObjectName("projectLogo");

    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolLogo);
    layout->addWidget(new VLineSeparator(1));
    layout->addSpacing(4);
    layout->addWidget(toolBar);
    layout->addSpacing(8);
    layout->addStretch(8);
    layout->addWidget(projectLogo);
  }
};

// ---- Dropping files on the window ----

QStringList localFiles(const QMimeData* data) {
  QStringList files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files.append(url.toLocalFile());
  return files;
}

// A file dropped anywhere on the window opens as one chosen in the Open dialog. The panes do not
// take drops (they are read-only), so the drop reaches the window.
class FileDropFilter : public QObject {
  Q_OBJECT

 public:
  explicit FileDropFilter(gui::Main* window) : QObject(window), window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_) return false;
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (localFiles(drag->mimeData()).isEmpty()) return false;
        drag->acceptProposedAction();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = localFiles(drop->mimeData());
        if (files.isEmpty()) return false;
        drop->acceptProposedAction();
        // Opened once the drop has finished, so the program the files came from need not wait.
        QMetaObject::invokeMethod(
            window_, [window = window_, files] { window->openFiles(files); }, Qt::QueuedConnection);
        return true;
      }
      default:
        return false;
    }
  }

 private:
  gui::Main* window_;
};

// ---- The window ----

// "DovelParser", or "DovelParser - " and the opened file's name.
QVariant windowTitleFor(const QVariant& inputName) {
  const QString name = inputName.toString();
  return name.isEmpty() ? app::title : app::title + " - " + name;
}

// The file name without its last extension; a dot that begins or ends the name starts none.
QString stem(const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0 || dot == fileName.size() - 1) return fileName;
  return fileName.first(dot);
}

// The error dialog names each failure's kind and, for ours, the place in the code it came from.
common::ExceptionLink describeFailure(const std::exception& failure) {
  const auto* ours = dynamic_cast<const dovel::Error*>(&failure);
  if (!ours) return common::describeException(failure);
  QString where = QString::fromUtf8(ours->sourceFile());
  // From the project's folders down: the build machine's own folders tell nobody anything.
  for (const QString& top : {QStringLiteral("/dovel_parser/"), QStringLiteral("/common/")}) {
    if (const qsizetype at = where.lastIndexOf(top); at >= 0) {
      where = where.sliced(at + 1);
      break;
    }
  }
  if (!where.isEmpty()) where += QLatin1Char(':') + QString::number(ours->sourceLine());
  return {QString::fromUtf8(ours->kind()), QString::fromUtf8(failure.what()), where};
}

// One failure of a chain as the user is told it: where in which file, and what is wrong there.
struct Reason {
  QString file;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  QString what;
  // The well-formedness trial of a file that looks like XML: the failure after it is the
  // Matricial reading of the same file, tried once the XML was found damaged.
  bool damagedXml = false;
};

// A failure to read a file names it first: "PATH: what".
Reason fileReason(const std::exception& failure) {
  static const QRegularExpression named(QStringLiteral("^(/[^\\n]*?): (.*)$"),
                                        QRegularExpression::DotMatchesEverythingOption);
  const QString message = QString::fromUtf8(failure.what());
  if (const auto match = named.match(message);
      match.hasMatch() && dynamic_cast<const dovel::FileError*>(&failure))
    return {match.captured(1), 0, 0, match.captured(2)};
  return {{}, 0, 0, message};
}

Reason reasonOf(const std::exception& failure) {
  if (const auto* xml = dynamic_cast<const dovel::NotWellFormedXmlError*>(&failure))
    return {QString::fromStdString(xml->file()), xml->line(), xml->column(),
            QString::fromStdString(xml->reason()), true};
  if (const auto* format = dynamic_cast<const dovel::FormatError*>(&failure);
      format && format->hasPlace())
    return {QString::fromStdString(format->file()), format->line(), format->column(),
            QString::fromStdString(format->reason())};
  return fileReason(failure);
}

// The failure's causes (std::throw_with_nested) and then the failure, causes first.
void collectReasons(const std::exception& failure, std::vector<Reason>& reasons) {
  try {
    std::rethrow_if_nested(failure);
  } catch (const std::exception& cause) {
    collectReasons(cause, reasons);
  } catch (...) {
    reasons.push_back({{}, 0, 0, QStringLiteral("A failure of unknown kind")});
  }
  reasons.push_back(reasonOf(failure));
}

// The error dialog's details: first why, in the user's words, one line each (the file, the line
// and the column, what is wrong, and for a damaged XML file what broke it and what reading it as
// Matricial text found); then, after a blank line, each failure of the chain with its kind and
// the place in the program it arose, for a report of a fault in the program.
QString failureDetails(const std::exception& failure) {
  std::vector<Reason> reasons;
  collectReasons(failure, reasons);
  // The causes; a failure with none is its own reason.
  if (reasons.size() > 1) reasons.pop_back();
  QString file;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  QStringList told;
  bool afterDamagedXml = false;
  for (const Reason& reason : reasons) {
    if (file.isEmpty()) file = reason.file;
    if (line == 0 && reason.line != 0) {
      line = reason.line;
      column = reason.column;
    }
    if (reason.damagedXml) {
      told << QStringLiteral("What is wrong: the file is not well-formed XML");
      told << QStringLiteral("Cause: ") + reason.what;
      afterDamagedXml = true;
    } else if (afterDamagedXml) {
      told << QStringLiteral("Read as Matricial text: ") + reason.what +
                  (reason.line == 0 ? QString() : QStringLiteral(" (line %1)").arg(reason.line));
    } else {
      told << QStringLiteral("What is wrong: ") + reason.what;
    }
  }
  QStringList lines;
  if (!file.isEmpty()) lines << QStringLiteral("File: ") + file;
  if (line != 0) lines << QStringLiteral("Line: %1").arg(line);
  if (column != 0) lines << QStringLiteral("Column: %1").arg(column);
  lines << told << QString() << QStringLiteral("In the program:");
  for (const common::ExceptionLink& link : common::exceptionChain(failure, describeFailure)) {
    lines << link.kind +
                 (link.where.isEmpty() ? QString() : QStringLiteral(" (at %1)").arg(link.where)) +
                 QStringLiteral(": ") + link.message;
  }
  return lines.join(QLatin1Char('\n'));
}

Header& headerOf(const common::AttrDict<QWidget*>& widgets) {
  return *static_cast<Header*>(widgets.at("header"));
}

QLabel& statusOf(const common::AttrDict<QWidget*>& widgets) {
  return *static_cast<Footer*>(widgets.at("footer"))->status;
}

// Each path made whole against the current folder, before any of them is opened: opening one
// makes its folder the current one.
QStringList wholePaths(const QStringList& paths) {
  QStringList whole;
  whole.reserve(paths.size());
  for (const QString& path : paths) {
    const QFileInfo file(path);
    whole.append(path.isEmpty() || file.isAbsolute() ? path : file.absoluteFilePath());
  }
  return whole;
}

// Opens the files given at start-up once the window has been painted on the screen: the user sees
// the window, and what it is doing, at once, however long a large study takes to open.
class OpenWhenPainted : public QObject {
  Q_OBJECT

 public:
  OpenWhenPainted(gui::Main* window, QStringList files)
      : QObject(window), window_(window), files_(std::move(files)) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Paint && !done_) {
      done_ = true;
      // Queued: the paint under way reaches the screen before the call runs.
      QMetaObject::invokeMethod(
          window_, [window = window_, files = files_] { window->openFiles(files); },
          Qt::QueuedConnection);
      deleteLater();
    }
    return false;
  }

 private:
  gui::Main* window_;
  QStringList files_;
  bool done_ = false;
};

}  // namespace

namespace gui {

// The wait cursor while the window works, and a count of the work under way.
class Main::Busy {
 public:
  explicit Busy(Main& window) : window_(window) {
    ++window_.busy_;
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;
  ~Busy() {
    QApplication::restoreOverrideCursor();
    --window_.busy_;
  }

 private:
  Main& window_;
};

FileDialogs FileDialogs::platform() {
  return {
      [](QWidget* parent, const QString& caption) {
        return QFileDialog::getOpenFileName(parent, caption);
      },
      [](QWidget* parent, const QString& caption, const QString& suggested, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
      },
  };
}

Main::Main(QWidget* parent, const QStringList& files) : Main(app::model(), parent, files) {}

Main::Main(AppModel& model, QWidget* parent, const QStringList& files)
    : ToolDialog(parent), model_(model), dialogs_(FileDialogs::platform()) {
  title = app::title;
  setExceptionDescriber(describeFailure);
  setExceptionReporter(failureDetails);
  setWindowIcon(app::resources::icons["app"].value());
  resize(800, 500);
  draw();
  act();
  gui::bind(model_.properties()["input_name"], this, &QWidget::setWindowTitle,
            [this](const QVariant& name) { return titleFor(name.toString()); });
  connect(&model_, &AppModel::unsavedEditChanged, this,
          [this] { setWindowTitle(titleFor(model_._property_input_name_getter()).toString()); });

  setAcceptDrops(true);
  installEventFilter(new FileDropFilter(this));

  // Made whole now, against the folder the program was started in.
  if (!files.isEmpty()) new OpenWhenPainted(this, wholePaths(files));
}

QVariant Main::titleFor(QString name) const {
  // A study with an edit that no Save has written: "*" before its name.
  if (model_.unsavedEdit() && !name.isEmpty()) name.prepend(QLatin1Char('*'));
  return windowTitleFor(name);
}

std::optional<bool> Main::filterReject() {
  // A study without an edit gets the quit question; one with an edit asks what to do with it.
  if (!model_.unsavedEdit()) return true;
  if (!settleUnsavedEdit()) return false;
  return std::nullopt;
}

bool Main::settleUnsavedEdit() {
  if (!model_.unsavedEdit()) return true;
  auto* question =
      new QMessageBox(QMessageBox::Question, title,
                      "The study " + model_._property_input_name_getter() +
                          " holds an edit that is not saved (a column added to it).",
                      QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
  question->setObjectName("unsavedEdit");
  question->setInformativeText("Save it before it is lost?");
  question->setDefaultButton(QMessageBox::Save);
  switch (msgShow(question)) {
    case QMessageBox::Save: {
      // In the form of the file opened, or XML where the Matricial form cannot hold the edited
      // study, under a name the user picks.
      const StudyPtr& study = model_.study();
      const bool xml = study && dovel::formToHold(study->dovel, study->form) == dovel::Form::XML;
      handleSave(xml ? DovelType::XML : DovelType::Matricial);
      // A save cancelled or failed keeps the edit, and the window with it.
      return !model_.unsavedEdit();
    }
    case QMessageBox::Discard:
      return true;
    default:
      return false;
  }
}

void Main::setFileDialogs(FileDialogs dialogs) {
  dialogs_ = std::move(dialogs);
}

void Main::draw() {
  auto* header = new Header;
  header->setObjectName("header");
  auto* sidebar = new QWidget;
  sidebar->setObjectName("sidebar");
  auto* body = new Body(model_, [this](std::exception_ptr failure) { recordFailure(failure); });
  body->setObjectName("body");
  auto* footer = new Footer(model_);
  footer->setObjectName("footer");
  widgets.set("header", header);
  widgets.set("sidebar", sidebar);
  widgets.set("body", body);
  widgets.set("footer", footer);

  auto* layout = new QGridLayout(this);
  layout->setSpacing(0);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setColumnStretch(1, 1);
  layout->addWidget(header, 0, 0, 1, 2);
  layout->addWidget(sidebar, 1, 0);
  layout->addWidget(body, 1, 1);
  layout->addWidget(footer, 2, 0, 1, 2);
}

void Main::act() {
  auto* open = new QAction(app::resources::icons["open"].value(), "&Open", this);
  open->setShortcut(QKeySequence::Open);
  open->setStatusTip("Open an existing file");
  connect(open, &QAction::triggered, this, &Main::handleOpen);

  auto* saveMatricial = new QAction(app::resources::icons["save"].value(), "&Matricial", this);
  saveMatricial->setStatusTip("Save Matricial");
  connect(saveMatricial, &QAction::triggered, this, &Main::handleSaveMatricial);

  auto* saveXml = new QAction(app::resources::icons["save"].value(), "&XML", this);
  saveXml->setStatusTip("Save XML");
  connect(saveXml, &QAction::triggered, this, &Main::handleSaveXML);

  actions.set("open", open);
  actions.set("save_matricial", saveMatricial);
  actions.set("save_xml", saveXml);
  ToolBar& toolBar = *headerOf(widgets).toolBar;
  for (const auto& [key, action] : actions) toolBar.addAction(action);

  gui::bind(model_.properties()["ready"], saveMatricial, &QAction::setEnabled);
  gui::bind(model_.properties()["ready"], saveXml, &QAction::setEnabled);

  addPartitionsAction(*this, toolBar, model_,
                      [this](const std::exception& failure) { showException(failure); });
}

void Main::handleOpen() {
  if (!settleUnsavedEdit()) return;
  const QString path = dialogs_.openFileName(this, app::title + " - Open File");
  if (path.isEmpty()) return;
  openChosen(path);
  reportFailures();
}

void Main::handleSave(const DovelType& type) {
  const QString input = model_._property_path_input_getter();
  const QString name = stem(QFileInfo(input).fileName()) + type.extension();
  const QString suggested = QDir(model_._property_work_dir_getter()).filePath(name);
  const QString filter = type.description() + " (*" + type.extension() + ")";
  const QString destination =
      dialogs_.saveFileName(this, app::title + " - Save File", suggested, filter);
  if (destination.isEmpty()) return;
  {
    const Busy busy(*this);
    try {
      model_.save(destination, type);
    } catch (...) {
      recordFailure(std::current_exception());
    }
  }
  reportFailures();
}

void Main::handleSaveMatricial() {
  handleSave(DovelType::Matricial);
}

void Main::handleSaveXML() {
  handleSave(DovelType::XML);
}

void Main::openFiles(const QStringList& paths) {
  for (const QString& path : wholePaths(paths)) openChosen(path);
  reportFailures();
}

void Main::openChosen(const QString& path) {
  // The model keeps the path it was given; a relative one would point elsewhere once a later
  // Open has changed the current folder.
  const QString absolute = wholePaths({path}).constFirst();
  QDir::setCurrent(QFileInfo(absolute).absolutePath());
  const Busy busy(*this);
  // Until the model's own status takes its place, the status line says what is under way, and
  // the whole window is painted afresh first: the work below keeps the event loop waiting, and a
  // file dialog that has just closed would otherwise leave its image on the window meanwhile.
  QLabel& status = statusOf(widgets);
  status.setText(QStringLiteral("Opening ") + AppModel::shorten(QFileInfo(absolute).fileName()) +
                 QChar(0x2026));
  // The line takes the width of its new text now, not once the event loop comes round to it.
  if (QLayout* line = status.parentWidget()->layout()) line->activate();
  repaint();
  try {
    model_.open(absolute);
  } catch (...) {
    recordFailure(std::current_exception());
  }
  // The model's status: the new one, or after a failure the one it had before.
  status.setText(model_._property_status_getter());
}

void Main::recordFailure(std::exception_ptr failure) {
  failures_.push_back(std::move(failure));
  // A pane that failed while nothing of the window's was under way (the model was changed from
  // elsewhere) is reported once control is back in the event loop.
  if (busy_ == 0) reportFailuresLater();
}

void Main::reportFailures() {
  // Taken first: a failure recorded while a dialog is open waits for the next report.
  const std::vector<std::exception_ptr> failures = std::exchange(failures_, {});
  for (const std::exception_ptr& failure : failures) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& error) {
      showException(error);
    } catch (...) {
      showException(std::runtime_error("A failure of unknown kind"));
    }
  }
}

void Main::reportFailuresLater() {
  if (reportQueued_) return;
  reportQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        reportQueued_ = false;
        reportFailures();
      },
      Qt::QueuedConnection);
}

}  // namespace gui

#include "main.moc"
