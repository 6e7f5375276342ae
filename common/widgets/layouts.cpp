/*
 * Builds the bands and panels of a wizard window and switches what they show. The header merges
 * named texts into one dictionary for the tool and one for the task, then fills the labels from
 * the dictionary in use and hides the labels of the other. The navigation footer looks a mode up
 * in a table of member functions; the one found sets five button states and, where a button is
 * usable, the focus. Each draw method runs in its constructor, because the setters use the widgets
 * it creates without a null check. Optional texts in the panel are stored as given, so its getters
 * still tell no text from an empty one.
 */
#include "common/widgets/layouts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMetaEnum>
#include <QSizePolicy>
#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

// Borders, margins and padding add up to the same in the pressed popup rule as in the normal one,
// so the content does not jump: at the top 4 + 2 becomes 5 + 1, at the sides 0 + 2 becomes 1 + 1,
// and at the bottom 4 + 2 + 0 becomes 0 + 1 + 5. Change these numbers together.
const QString headerToolBarStyle = QStringLiteral(
    "QToolBar { spacing: 2px; }"
    "QToolButton { color: palette(ButtonText); background: transparent;"
    " border: 2px solid transparent; border-radius: 3px; font-size: 14px;"
    " min-width: 50px; min-height: 60px; padding: 6px 0px 0px 0px; margin: 4px 0px 4px 0px; }"
    "QToolButton:hover { background: palette(Window); border: 2px solid transparent; }"
    "QToolButton:pressed { background: palette(Midlight); border: 2px solid palette(Mid);"
    " border-radius: 3px; }"
    "QToolButton[popupMode=\"2\"]:pressed { padding-bottom: 5px;"
    " border: 1px solid palette(Dark); margin: 5px 1px 0px 1px;"
    " border-bottom-left-radius: 0px; border-bottom-right-radius: 0px; }"
    "QToolButton::menu-indicator { image: none; width: 30px;"
    " border-bottom: 2px solid palette(Mid);"
    " subcontrol-origin: padding; subcontrol-position: bottom; }"
    "QToolButton::menu-indicator:disabled { border-bottom: 2px solid palette(Midlight); }"
    "QToolButton::menu-indicator:pressed { border-bottom: 0px; }");

// The placeholder stays on show until a setter replaces it. The style has no selector because it
// is set on the label itself.
QLabel* styledLabel(const QString& placeholder, Qt::Alignment alignment, const QString& style,
                    QWidget* parent) {
  auto* label = new QLabel(placeholder, parent);
  label->setAlignment(alignment);
  label->setStyleSheet(style);
  return label;
}

// Replaces the entries of `dict` named in `values`; nulls and unknown names are dropped.
void merge(common::AttrDict<QString>& dict, HeaderValues values) {
  // A dropped entry leaves the text of an earlier call in place: after a title "A" and a citation
  // "B", passing only the title "C" shows "C" with "B". To clear a text, pass an empty string, not
  // a null.
  for (const auto& [name, value] : values)
    if (value && dict.contains(name)) dict.set(name, *value);
}

}  // namespace

HeaderLabels::HeaderLabels(QWidget* parent) : QWidget(parent) {
  tool = styledLabel(QStringLiteral("TOOL"), Qt::AlignBottom,
                     QStringLiteral("color: palette(Text); font-size: 14px; letter-spacing: 1px;"
                                    " font-weight: bold; text-decoration: underline;"),
                     this);
  citation = styledLabel(QStringLiteral("CITATION"), Qt::AlignBottom,
                         QStringLiteral("color: palette(Shadow); font-size: 12px;"
                                        " font-style: italic;"),
                         this);
  task = styledLabel(QStringLiteral("TASK"), Qt::AlignBottom,
                     QStringLiteral("color: palette(Shadow); font-size: 14px; font-weight: bold;"
                                    " letter-spacing: 1px;"),
                     this);
  description = styledLabel(QStringLiteral("DESCRIPTION"), Qt::AlignTop,
                            QStringLiteral("color: palette(Text); font-size: 12px;"
                                           " letter-spacing: 1px;"),
                            this);

  auto* layout = new QGridLayout(this);
  // The tool title and the task title have rows of their own, but a hidden widget takes no room in
  // the grid, so whichever is visible sits directly above the description. The description starts
  // in column 1, and the minimum width of column 0 indents it under the title.
  layout->addWidget(tool, 1, 0, 1, 2);
  layout->addWidget(citation, 1, 2);
  layout->addWidget(task, 2, 0, 1, 2);
  layout->addWidget(description, 3, 1, 1, 3);
  // Equal stretch in the empty outer rows centres the text block vertically, with at least 6
  // pixels above and below.
  for (const int row : {0, 4}) {
    layout->setRowStretch(row, 2);
    layout->setRowMinimumHeight(row, 6);
  }
  // Column 3 holds only the end of the description's span and takes the spare width, which keeps
  // the citation close to the title.
  layout->setColumnStretch(3, 1);
  layout->setColumnMinimumWidth(0, 4);
  layout->setHorizontalSpacing(4);
  layout->setVerticalSpacing(4);
  layout->setContentsMargins(0, 0, 0, 4);
}

HeaderToolBar::HeaderToolBar(QWidget* parent) : QToolBar(parent) {
  setIconSize(QSize(32, 32));
  setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
  setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  setStyleSheet(headerToolBarStyle);
}

Header::Header(QWidget* parent) : QFrame(parent) {
  draw();
}

// Creates the child widgets first and then lines them up from left to right. The project logo
// starts out null and takes next to no width until setLogoProject is called.
void Header::draw() {
  labels = new HeaderLabels(this);
  widgetLogoTool = new QLabel(this);
  widgetLogoTool->setAlignment(Qt::AlignCenter);
  widgetLogoProject = new ScalingImage({}, this);
  toolbar = new HeaderToolBar(this);
  widget = new QWidget(this);

  // Maximum in the vertical direction stops the band from growing beyond its size hint when the
  // window gets taller.
  setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
  setStyleSheet(
      QStringLiteral("Header { background: palette(Light);"
                     " border-top: 1px solid palette(Mid);"
                     " border-bottom: 1px solid palette(Dark); }"));

  auto* layout = new QHBoxLayout(this);
  layout->setSpacing(0);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addSpacing(8);
  layout->addWidget(widgetLogoTool);
  layout->addSpacing(8);
  layout->addWidget(labels, 0);
  layout->addSpacing(8);
  layout->addWidget(toolbar, 0);
  // The only stretch in the row: this widget takes up the spare width and pushes the project logo
  // to the right edge.
  layout->addWidget(widget, 1);
  layout->addSpacing(12);
  layout->addWidget(widgetLogoProject);
}

void Header::setTool(const std::optional<QString>& title, const std::optional<QString>& citation,
                     const std::optional<QString>& description) {
  showTool({{"title", title}, {"citation", citation}, {"description", description}});
  // Has to follow showTool, since the size hint depends on the new texts and on which labels are
  // visible. showTool and showTask alone leave the minimum width as it is.
  updateLabelWidth();
}

void Header::showTool(HeaderValues values) {
  merge(dictTool, values);
  // The lookups rely on the keys that the dictionaries are initialised with; merge replaces their
  // values but adds no names.
  labels->tool->setText(dictTool.at("title"));
  labels->citation->setText(dictTool.at("citation"));
  labels->description->setText(dictTool.at("description"));
  labels->task->setVisible(false);
  labels->tool->setVisible(true);
  labels->citation->setVisible(true);
}

// Works on a dictionary separate from the tool's, so a later showTool with an empty list brings
// back the tool's title, citation and description unchanged.
void Header::showTask(HeaderValues values) {
  merge(dictTask, values);
  labels->task->setText(dictTask.at("title"));
  labels->description->setText(dictTask.at("description"));
  labels->tool->setVisible(false);
  labels->citation->setVisible(false);
  labels->task->setVisible(true);
}

void Header::updateLabelWidth() {
  // With a minimum of 200 and a hint of 260 the minimum becomes 260; a later hint of 180 leaves it
  // there, so the tool bar beside the labels does not move back and forth as texts change.
  labels->setMinimumWidth(std::max(labels->minimumWidth(), labels->sizeHint().width()));
}

void Header::setLogoTool(const QPixmap& pixmap) {
  widgetLogoTool->setPixmap(pixmap);
  logoTool_ = pixmap;
}

HeaderOld::HeaderOld(QWidget* parent) : QFrame(parent) {
  draw();
}

// The two inner box layouts are made without a parent and pass to the outer layout through
// addLayout. The separators likewise get this frame as their parent when they are added to its
// layout.
void HeaderOld::draw() {
  labelDescription = styledLabel(QStringLiteral("DESCRIPTION"), Qt::AlignBottom,
                                 QStringLiteral("color: palette(Text); font-size: 12px;"
                                                " font-weight: bold; letter-spacing: 1px;"),
                                 this);
  labelCitation = styledLabel(QStringLiteral("CITATION"), Qt::AlignTop,
                              QStringLiteral("color: palette(Shadow); font-size: 12px;"), this);
  labelLogoTool = new QLabel(this);
  labelLogoTool->setAlignment(Qt::AlignCenter);
  labelLogoProject = new ScalingImage({}, this);
  toolbar = new HeaderToolBar(this);

  auto* projectBox = new QHBoxLayout;
  projectBox->setContentsMargins(2, 4, 2, 4);
  projectBox->addWidget(labelLogoProject);

  auto* labelBox = new QVBoxLayout;
  // The stretches at both ends centre the two labels as a pair; the extra 4 pixels at the bottom
  // lift them slightly.
  labelBox->addStretch(1);
  labelBox->addWidget(labelDescription);
  labelBox->addWidget(labelCitation);
  labelBox->addStretch(1);
  labelBox->addSpacing(4);
  labelBox->setSpacing(4);

  setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
  setStyleSheet(
      QStringLiteral("HeaderOld { background: palette(Light);"
                     " border-top: 2px solid palette(Mid);"
                     " border-bottom: 1px solid palette(Dark); }"));

  auto* layout = new QHBoxLayout(this);
  layout->setSpacing(0);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addSpacing(8);
  layout->addWidget(labelLogoTool);
  layout->addSpacing(6);
  layout->addWidget(new VLineSeparator);
  layout->addSpacing(12);
  layout->addLayout(labelBox, 0);
  layout->addSpacing(12);
  layout->addWidget(new VLineSeparator);
  layout->addSpacing(8);
  layout->addWidget(toolbar, 0);
  layout->addStretch(1);
  layout->addWidget(new VLineSeparator);
  layout->addLayout(projectBox, 0);
  layout->addSpacing(2);
}

void HeaderOld::setDescription(const QString& text) {
  labelDescription->setText(text);
  description_ = text;
}

void HeaderOld::setCitation(const QString& text) {
  labelCitation->setText(text);
  citation_ = text;
}

void HeaderOld::setLogoTool(const QPixmap& pixmap) {
  labelLogoTool->setPixmap(pixmap);
  logoTool_ = pixmap;
}

// The selector matches QFrame and its subclasses, QLabel among them, so labels placed inside the
// band take on its background and borders unless they have a style of their own.
Subheader::Subheader(QWidget* parent, Qt::WindowFlags flags) : QFrame(parent, flags) {
  setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
  setStyleSheet(
      QStringLiteral("QFrame { background-color: palette(Midlight);"
                     " border-style: solid; border-width: 1px 0px 1px 0px;"
                     " border-color: palette(Mid); }"));
}

// Connects each mode to the method that applies it. A new Mode value needs an entry here, or
// setMode throws for it.
const QList<QPair<NavigationFooter::Mode, NavigationFooter::ModeOperation>>
    NavigationFooter::modeOperations = {
        {Mode::First, &NavigationFooter::setModeFirst},
        {Mode::Middle, &NavigationFooter::setModeMiddle},
        {Mode::Final, &NavigationFooter::setModeFinal},
        {Mode::Wait, &NavigationFooter::setModeWait},
        {Mode::Error, &NavigationFooter::setModeError},
        {Mode::Frozen, &NavigationFooter::setModeFrozen},
};

// Creates the buttons in one order, which buttons() reports, and places them in another. Cancel
// and New are neighbours, as are Next and Exit, because every mode shows exactly one of each pair,
// so the visible one takes the other's place. No mode is applied here; the owner has to call
// setMode.
NavigationFooter::NavigationFooter(QWidget* parent) : QFrame(parent) {
  back = addButton(QStringLiteral("< &Back"));
  next = addButton(QStringLiteral("&Next >"));
  exit = addButton(QStringLiteral("E&xit"));
  cancel = addButton(QStringLiteral("&Cancel"));
  new_ = addButton(QStringLiteral("&New"));

  setStyleSheet(
      QStringLiteral("QFrame { border-style: solid; border-width: 1px 0px 0px 0px;"
                     " border-color: palette(Mid); }"));
  auto* layout = new QHBoxLayout(this);
  layout->setSpacing(8);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->addWidget(cancel);
  layout->addWidget(new_);
  layout->addStretch(1);
  layout->addWidget(back);
  layout->addWidget(next);
  layout->addWidget(exit);
}

NavigationButton* NavigationFooter::addButton(const QString& text) {
  auto* button = new NavigationButton(text, this);
  buttons_.append(button);
  return button;
}

// Compares names with letter case and knows only the five built-in buttons. One made by a separate
// call to addButton is in buttons() but is not found here.
NavigationButton* NavigationFooter::button(const QString& name) const {
  const QList<QPair<QString, NavigationButton*>> named = {
      {"back", back}, {"next", next}, {"exit", exit}, {"cancel", cancel}, {"new", new_}};
  for (const auto& [known, button] : named)
    if (known == name) return button;
  return nullptr;
}

// All names are checked before the first connection is made, so one wrong name cannot leave the
// list half connected. Passing the same action twice makes it run twice for each click.
void NavigationFooter::setButtonActions(const QList<QPair<QString, Action>>& actions) {
  for (const auto& [name, action] : actions)
    if (!button(name))
      throw std::invalid_argument("No navigation button named \"" + name.toStdString() + "\"");
  for (const auto& [name, action] : actions)
    connect(button(name), &QPushButton::clicked, this, action);
}

// The lookup comes first, so an unknown mode throws before any button has changed. Because the
// default texts are restored last, a special caption for a step has to be set after this call.
// Buttons added from outside get their text reset too, but their visibility and enabled state are
// left alone.
void NavigationFooter::setMode(Mode mode, bool backwards) {
  const auto entry = std::find_if(modeOperations.cbegin(), modeOperations.cend(),
                                  [mode](const auto& pair) { return pair.first == mode; });
  if (entry == modeOperations.cend())
    throw std::invalid_argument("Mode " + std::to_string(static_cast<int>(mode)) +
                                " has no matching method.");
  (this->*(entry->second))(backwards);
  for (NavigationButton* button : buttons_) button->setText();
}

// Hidden also disables the button: Enabled gives visible and enabled, Disabled gives visible only,
// Hidden gives neither.
void NavigationFooter::setButtonMode(QPushButton* button, ButtonMode mode) {
  button->setVisible(mode != ButtonMode::Hidden);
  button->setEnabled(mode == ButtonMode::Enabled);
}

// All five parameters have the same type, so the compiler does not notice swapped arguments. The
// order is back, next, exit, cancel, new.
void NavigationFooter::setButtonModes(ButtonMode backMode, ButtonMode nextMode, ButtonMode exitMode,
                                      ButtonMode cancelMode, ButtonMode newMode) {
  setButtonMode(back, backMode);
  setButtonMode(next, nextMode);
  setButtonMode(exit, exitMode);
  setButtonMode(cancel, cancelMode);
  setButtonMode(new_, newMode);
}

// The direction is ignored but stays in the signature, because the mode table holds methods of one
// type.
void NavigationFooter::setModeFirst(bool) {
  using enum ButtonMode;
  setButtonModes(Disabled, Enabled, Hidden, Disabled, Hidden);
  // Focus is set after the button states here and in the other modes, since a disabled button
  // cannot take it and a focused button loses it on being disabled.
  next->setFocus();
}

// The only mode that uses the direction: after a step back the focus stays on Back, so pressing
// the same key again goes on in that direction.
void NavigationFooter::setModeMiddle(bool backwards) {
  using enum ButtonMode;
  setButtonModes(Enabled, Enabled, Hidden, Disabled, Hidden);
  (backwards ? back : next)->setFocus();
}

// At the last step Exit replaces Next and New replaces Cancel; Back stays usable.
void NavigationFooter::setModeFinal(bool) {
  using enum ButtonMode;
  setButtonModes(Enabled, Hidden, Enabled, Hidden, Enabled);
  exit->setFocus();
}

// Cancel is the one usable button while work is running, and it takes the focus.
void NavigationFooter::setModeWait(bool) {
  using enum ButtonMode;
  setButtonModes(Disabled, Disabled, Hidden, Enabled, Hidden);
  cancel->setFocus();
}

// Going back is the only way on from an error, so Back alone is enabled.
void NavigationFooter::setModeError(bool) {
  using enum ButtonMode;
  setButtonModes(Enabled, Disabled, Hidden, Disabled, Hidden);
  back->setFocus();
}

// Disables the three visible buttons and sets no focus, as none of them could take it.
void NavigationFooter::setModeFrozen(bool) {
  using enum ButtonMode;
  setButtonModes(Disabled, Disabled, Hidden, Disabled, Hidden);
}

Panel::Panel(QWidget* parent) : QWidget(parent) {
  draw();
}

// The flag starts hidden, whereas the title and the footer show their placeholders until they are
// set. The body layout is left empty for the owner and belongs to the panel's main layout once
// added.
void Panel::draw() {
  labelTitle = new QLabel(QStringLiteral("TITLE GO HERE"), this);
  labelTitle->setIndent(4);
  labelTitle->setMargin(2);
  labelTitle->setStyleSheet(QStringLiteral(
      "QLabel { font-size: 14px; font-weight: bold; letter-spacing: 1px;"
      " color: palette(Light); background: palette(Shadow);"
      " border-right: 1px solid palette(Dark); border-bottom: 2px solid palette(Shadow);"
      " border-bottom-left-radius: 0px; border-top-right-radius: 1px; padding-top: 2px; }"
      "QLabel:disabled { background: palette(Mid); border-right: 1px solid palette(Mid);"
      " border-bottom: 2px solid palette(Mid); }"));

  labelFlag = new QLabel(this);
  labelFlag->setVisible(false);
  labelFlag->setIndent(4);
  labelFlag->setMargin(2);
  labelFlag->setStyleSheet(QStringLiteral(
      "QLabel { font-size: 12px; font-weight: bold; letter-spacing: 1px;"
      " color: palette(Light); background: palette(Mid);"
      " border-right: 1px solid palette(Midlight); border-bottom: 2px solid palette(Midlight);"
      " border-bottom-left-radius: 1px; border-top-right-radius: 1px; padding-top: 1px; }"
      "QLabel:disabled { background: palette(Midlight); border-right: 1px solid palette(Light);"
      " border-bottom: 2px solid palette(Light); }"));

  body = new QVBoxLayout;

  labelFoot = new QLabel(QStringLiteral("FOOTER"), this);
  labelFoot->setAlignment(Qt::AlignCenter);
  labelFoot->setStyleSheet(
      QStringLiteral("QLabel { color: palette(Shadow); background: palette(Window);"
                     " border: 1px solid palette(Mid); padding: 5px 10px 5px 10px; }"
                     "QLabel:disabled { color: palette(Mid); background: palette(Window);"
                     " border: 1px solid palette(Mid); }"));

  auto* top = new QHBoxLayout;
  top->setSpacing(4);
  // The title takes the spare width of the bar, so the flag keeps its natural width at the right
  // edge.
  top->addWidget(labelTitle, 1);
  top->addWidget(labelFlag, 0);

  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(0);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(top, 0);
  layout->addLayout(body, 1);
  layout->addWidget(labelFoot, 0);
}

// No text empties the title bar but does not hide it, unlike the flag and the footer.
void Panel::setTitle(const std::optional<QString>& text) {
  title_ = text;
  labelTitle->setText(text.value_or(QString()));
}

void Panel::setFlag(const std::optional<QString>& text) {
  flag_ = text;
  if (text) labelFlag->setText(*text);
  labelFlag->setVisible(text.has_value());
}

// An empty tool tip makes Qt show none, which is how no text switches the tip off.
void Panel::setFlagTip(const std::optional<QString>& text) {
  flagTip_ = text;
  labelFlag->setToolTip(text.value_or(QString()));
}

// No text and an empty text look the same on screen, but footer() returns whichever was given. A
// blank such as " " is not empty, so it keeps the line visible.
void Panel::setFooter(const std::optional<QString>& text) {
  footer_ = text;
  const QString shown = text.value_or(QString());
  labelFoot->setVisible(!shown.isEmpty());
  labelFoot->setText(shown);
}
