// Small widgets of the kit: a push button with square borders, the navigation button that
// remembers its text, a log view fed from any thread, and a search field.
#pragma once

#include <QAction>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QVariant>
#include <functional>

// A push button with square borders and a light gradient. `onclick`, when given, is connected to
// the button's clicked signal.
class PushButton : public QPushButton {
  Q_OBJECT

 public:
  explicit PushButton(QWidget* parent = nullptr);
  explicit PushButton(const QString& text, QWidget* parent = nullptr,
                      std::function<void()> onclick = {});
  PushButton(const QIcon& icon, const QString& text, QWidget* parent = nullptr,
             std::function<void()> onclick = {});

 private:
  void dress(std::function<void()> onclick);
};

// A button of a navigation footer. It remembers the text it was made with, so that a text a tool
// sets for one step goes back to the default at the next change of mode.
class NavigationButton : public PushButton {
  Q_OBJECT

 public:
  explicit NavigationButton(const QString& text, QWidget* parent = nullptr);

  QString defaultText() const { return defaultText_; }

  // Sets the text; a null text (or none) restores the default one. Called through a pointer to a
  // Qt base class, Qt's own setText runs instead.
  void setText(const QString& text = QString());

 private:
  QString defaultText_;
};

// A read-only log view. append and reset may be called from any thread: they only emit a signal,
// which Qt delivers to the view's own thread, where the text changes, in the order of the calls.
class TextEditLogger : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TextEditLogger(QWidget* parent = nullptr);

  // Appends the value's text form where the text ends; no line break is added.
  void append(const QVariant& value);
  // Empties the view.
  void reset();

 signals:
  void appendRequested(const QString& text);
  void resetRequested();

 private:
  void appendText(const QString& text);
};

// A line edit for search words, with a placeholder and an optional search action at its end.
class SearchWidget : public QLineEdit {
  Q_OBJECT

 public:
  explicit SearchWidget(QWidget* parent = nullptr);
  explicit SearchWidget(const QString& contents, QWidget* parent = nullptr);

  // Return in the field triggers the action, which is shown inside the field at its end. It takes
  // the place of an action set before.
  void setSearchAction(QAction* action);

 protected:
  // Selects the whole text once the focus has arrived, so typing replaces the last search.
  void focusInEvent(QFocusEvent* event) override;

 private:
  void dress();
  QPointer<QAction> searchAction_;
  QMetaObject::Connection searchConnection_;
};
