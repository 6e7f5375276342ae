// Wizard-style window pieces: a header band with a tool's or a task's title, citation and
// description between a tool logo, a tool bar and a project logo (and its earlier form), a plain
// sub-header, a navigation footer set by modes, and a panel with title, flag and footer around a
// body.
//
// Style sheets select Header and HeaderOld by class name, so both live in the global namespace and
// are known to Qt under exactly these names. A unit with a Header class of its own need not
// include this header.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QList>
#include <QPair>
#include <QPixmap>
#include <QString>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

#include "common/utility.h"
#include "common/widgets/graphics.h"
#include "common/widgets/widgets.h"

// Named text values for Header::showTool and Header::showTask; a value without text is dropped.
using HeaderValues = std::initializer_list<std::pair<QString, std::optional<QString>>>;

// The text block of Header: the tool's title with its citation, or a task's title, above a
// description. The tool and the task title share a place.
class HeaderLabels : public QWidget {
  Q_OBJECT

 public:
  explicit HeaderLabels(QWidget* parent = nullptr);

  QLabel* tool;
  QLabel* citation;
  QLabel* task;
  QLabel* description;
};

// The tool bar of Header: 32-pixel icons with their text below.
class HeaderToolBar : public QToolBar {
  Q_OBJECT

 public:
  explicit HeaderToolBar(QWidget* parent = nullptr);
};

class Header : public QFrame {
  Q_OBJECT
  Q_PROPERTY(QPixmap logoTool READ logoTool WRITE setLogoTool)
  Q_PROPERTY(QPixmap logoProject READ logoProject WRITE setLogoProject)

 public:
  explicit Header(QWidget* parent = nullptr);

  // `showTool` with the three values, then `updateLabelWidth`.
  void setTool(const std::optional<QString>& title, const std::optional<QString>& citation = {},
               const std::optional<QString>& description = {});
  // Takes "title", "citation" and "description"; shows the tool title and citation.
  void showTool(HeaderValues values);
  // Takes "title" and "description"; shows the task title in place of the tool's.
  void showTask(HeaderValues values);
  // Lets the labels grow to their preferred width; they never shrink.
  void updateLabelWidth();

  QPixmap logoTool() const { return logoTool_; }
  void setLogoTool(const QPixmap& pixmap);
  QPixmap logoProject() const { return widgetLogoProject->logo(); }
  // Fails as ScalingImage::setLogo does for an empty image.
  void setLogoProject(const QPixmap& pixmap) { widgetLogoProject->setLogo(pixmap); }

  common::AttrDict<QString> dictTool{{"title", ""}, {"citation", ""}, {"description", ""}};
  common::AttrDict<QString> dictTask{{"title", ""}, {"description", ""}};

  HeaderLabels* labels = nullptr;
  QLabel* widgetLogoTool = nullptr;
  ScalingImage* widgetLogoProject = nullptr;
  HeaderToolBar* toolbar = nullptr;
  // An empty place between the tool bar and the project logo, for the tool's own widgets.
  QWidget* widget = nullptr;

 private:
  void draw();

  QPixmap logoTool_;
};

// The earlier header: description and citation between separators, tool bar, project logo.
class HeaderOld : public QFrame {
  Q_OBJECT
  Q_PROPERTY(QString description READ description WRITE setDescription)
  Q_PROPERTY(QString citation READ citation WRITE setCitation)
  Q_PROPERTY(QPixmap logoTool READ logoTool WRITE setLogoTool)
  Q_PROPERTY(QPixmap logoProject READ logoProject WRITE setLogoProject)

 public:
  explicit HeaderOld(QWidget* parent = nullptr);

  QString description() const { return description_; }
  void setDescription(const QString& text);
  QString citation() const { return citation_; }
  void setCitation(const QString& text);
  QPixmap logoTool() const { return logoTool_; }
  void setLogoTool(const QPixmap& pixmap);
  QPixmap logoProject() const { return labelLogoProject->logo(); }
  void setLogoProject(const QPixmap& pixmap) { labelLogoProject->setLogo(pixmap); }

  QLabel* labelDescription = nullptr;
  QLabel* labelCitation = nullptr;
  QLabel* labelLogoTool = nullptr;
  ScalingImage* labelLogoProject = nullptr;
  HeaderToolBar* toolbar = nullptr;

 private:
  void draw();

  QString description_;
  QString citation_;
  QPixmap logoTool_;
};

// A plain band below a header.
class Subheader : public QFrame {
  Q_OBJECT

 public:
  explicit Subheader(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
};

// The row of Back, Next, Exit, Cancel and New buttons of a wizard, set by the step's mode.
class NavigationFooter : public QFrame {
  Q_OBJECT

 public:
  enum class Mode { First, Middle, Final, Wait, Error, Frozen };
  Q_ENUM(Mode)
  enum class ButtonMode { Enabled, Disabled, Hidden };
  Q_ENUM(ButtonMode)

  using Action = std::function<void()>;

  explicit NavigationFooter(QWidget* parent = nullptr);

  // A new button with the text, kept in the footer's list; the caller places it.
  NavigationButton* addButton(const QString& text);
  // The footer's buttons in the order they were made.
  const QList<NavigationButton*>& buttons() const { return buttons_; }
  // The button of a name: "back", "next", "exit", "cancel" or "new"; null for any other name.
  NavigationButton* button(const QString& name) const;

  // Connects each operation to the clicked signal of the named button, beside earlier
  // connections. An unknown name fails with std::invalid_argument and connects nothing.
  void setButtonActions(const QList<QPair<QString, Action>>& actions);

  // Sets the five buttons and the focus for the mode, then gives every button of this footer its
  // default text back. A value that is not a mode fails with std::invalid_argument.
  void setMode(Mode mode, bool backwards = false);
  static void setButtonMode(QPushButton* button, ButtonMode mode);

  NavigationButton* back = nullptr;
  NavigationButton* next = nullptr;
  NavigationButton* exit = nullptr;
  NavigationButton* cancel = nullptr;
  NavigationButton* new_ = nullptr;  // "new", a word C++ keeps for itself

 private:
  void setModeFirst(bool backwards);
  void setModeMiddle(bool backwards);
  void setModeFinal(bool backwards);
  void setModeWait(bool backwards);
  void setModeError(bool backwards);
  void setModeFrozen(bool backwards);

  void setButtonModes(ButtonMode back, ButtonMode next, ButtonMode exit, ButtonMode cancel,
                      ButtonMode renew);

  using ModeOperation = void (NavigationFooter::*)(bool);
  static const QList<QPair<Mode, ModeOperation>> modeOperations;

  QList<NavigationButton*> buttons_;
};

// A titled panel: a title bar with an optional flag on its right, a body the owner fills, and a
// footer line below.
class Panel : public QWidget {
  Q_OBJECT

 public:
  explicit Panel(QWidget* parent = nullptr);

  std::optional<QString> title() const { return title_; }
  void setTitle(const std::optional<QString>& text);
  // A text shows the flag, also the empty text; no text hides it (its old text stays).
  std::optional<QString> flag() const { return flag_; }
  void setFlag(const std::optional<QString>& text);
  std::optional<QString> flagTip() const { return flagTip_; }
  void setFlagTip(const std::optional<QString>& text);
  // The empty text (or none) hides the footer line; any other text, a blank too, shows it.
  std::optional<QString> footer() const { return footer_; }
  void setFooter(const std::optional<QString>& text);

  QLabel* labelTitle = nullptr;
  QLabel* labelFlag = nullptr;
  QVBoxLayout* body = nullptr;
  QLabel* labelFoot = nullptr;

 private:
  void draw();

  std::optional<QString> title_;
  std::optional<QString> flag_;
  std::optional<QString> flagTip_;
  std::optional<QString> footer_;
};
