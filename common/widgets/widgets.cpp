/*
 * Gives Qt's buttons, text view and line edit the kit's look and behaviour, through style sheets
 * and signal connections set up in the constructors. Colours come from palette roles, so the
 * widgets follow the palette. The log view sends its calls to itself as signals, so text is
 * inserted in one place; the search field keeps its action and the connection to it as a pair.
 */
#include "common/widgets/widgets.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

namespace {

// A rule for :focus:hover is more specific than one for plain :pressed, so the pressed rule names
// :focus:pressed too and then wins by coming later.
const QString pushButtonStyle = QStringLiteral(
    "QPushButton {"
    " border: 1px solid palette(Mid);"
    " background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,"
    " stop: 0 palette(Light), stop: 1 palette(Window));"
    " color: palette(Text); padding: 5px 15px; min-width: 80px; outline: none; }"
    "QPushButton:hover {"
    " border: 1px solid;"
    " border-color: qlineargradient(x1: -1, y1: 0, x2: 0, y2: 2,"
    " stop: 0 palette(Midlight), stop: 1 palette(Mid));"
    " background: palette(Light); }"
    "QPushButton:focus:hover { border: 1px solid palette(Highlight); background: palette(Light); }"
    "QPushButton:focus:!hover {"
    " border: 1px solid palette(Highlight);"
    " background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 10,"
    " stop: 0 palette(Light), stop: 1 palette(Highlight)); }"
    "QPushButton:focus:pressed, QPushButton:pressed {"
    " border: 1px solid palette(Highlight); background: palette(Midlight); }"
    "QPushButton:disabled {"
    " border: 1px solid;"
    " border-color: qlineargradient(x1: 0, y1: -1, x2: 0, y2: 2,"
    " stop: 0 palette(Midlight), stop: 1 palette(Dark));"
    " background: palette(Midlight); color: palette(Dark); }");

const QString searchWidgetStyle = QStringLiteral(
    "SearchWidget { padding: 4px; padding-left: 4px; border: 1px solid palette(Mid);"
    " border-radius: 0px; min-width: 160px; }"
    "SearchWidget:focus { border: 1px solid palette(Highlight); }");

}  // namespace

PushButton::PushButton(QWidget* parent) : QPushButton(parent) {
  dress({});
}

PushButton::PushButton(const QString& text, QWidget* parent, std::function<void()> onclick)
    : QPushButton(text, parent) {
  dress(std::move(onclick));
}

PushButton::PushButton(const QIcon& icon, const QString& text, QWidget* parent,
                       std::function<void()> onclick)
    : QPushButton(icon, text, parent) {
  dress(std::move(onclick));
}

void PushButton::dress(std::function<void()> onclick) {
  setStyleSheet(pushButtonStyle);
  if (onclick) connect(this, &QPushButton::clicked, this, std::move(onclick));
}

NavigationButton::NavigationButton(const QString& text, QWidget* parent)
    : PushButton(text, parent), defaultText_(text) {}

void NavigationButton::setText(const QString& text) {
  // Only a null text restores the default; an empty one that is not null leaves the button blank.
  // The call is qualified because a plain setText would call this function again.
  QPushButton::setText(text.isNull() ? defaultText_ : text);
}

TextEditLogger::TextEditLogger(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  connect(this, &TextEditLogger::appendRequested, this, &TextEditLogger::appendText);
  connect(this, &TextEditLogger::resetRequested, this, &QPlainTextEdit::clear);
}

void TextEditLogger::append(const QVariant& value) {
  emit appendRequested(value.toString());
}

void TextEditLogger::reset() {
  emit resetRequested();
}

void TextEditLogger::appendText(const QString& text) {
  // insertPlainText writes at the cursor and replaces a selection. The user may have clicked or
  // selected text in the view, so the cursor first goes to the end, which also drops the
  // selection.
  moveCursor(QTextCursor::End);
  insertPlainText(text);
  QScrollBar* bar = verticalScrollBar();
  bar->setValue(bar->maximum());
  moveCursor(QTextCursor::End);
}

SearchWidget::SearchWidget(QWidget* parent) : QLineEdit(parent) {
  dress();
}

SearchWidget::SearchWidget(const QString& contents, QWidget* parent) : QLineEdit(contents, parent) {
  dress();
}

void SearchWidget::dress() {
  setPlaceholderText(QStringLiteral("Search"));
  setStyleSheet(searchWidgetStyle);
}

void SearchWidget::setSearchAction(QAction* action) {
  // Without this, Return would trigger the earlier action as well. On the first call the
  // connection is empty and disconnecting it does nothing.
  disconnect(searchConnection_);
  // The QPointer turns null when the action is deleted elsewhere, so a dead action is not touched
  // here.
  if (searchAction_) removeAction(searchAction_);
  searchAction_ = action;
  searchConnection_ = connect(this, &QLineEdit::returnPressed, action, &QAction::trigger);
  addAction(action, QLineEdit::TrailingPosition);
}

void SearchWidget::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // A mouse press that brings the focus is handled after this event and would clear a selection
  // made now. The zero timer selects once control is back in the event loop.
  QTimer::singleShot(0, this, &QLineEdit::selectAll);
}
