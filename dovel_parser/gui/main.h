// The desktop program's one window.
//
// The window shows a file beside its two conversions: a header with the tool logo, the tool bar
// (Open, Matricial, XML) and the project logo; three read-only panes with the opened file, its
// Matricial text and its XML text; a footer with the status line and the numbers of individuals
// and dovelitions. It keeps no state of its own: every widget that shows something binds one
// property of the application model when it is built, and the actions call the model's `open`
// and `save`, showing any failure in the error dialog.
#pragma once

#include <QAction>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "common/utility.h"
#include "common/widgets/dialogs.h"
#include "dovel_parser/gui/app/globals.h"
#include "dovel_parser/gui/model.h"

namespace gui {

// The file dialogs the window asks. The platform's own are modal and cannot be answered without a
// display, so a test puts answers of its own in their place. An empty path means cancelled.
struct FileDialogs {
  std::function<QString(QWidget* parent, const QString& caption)> openFileName;
  std::function<QString(QWidget* parent, const QString& caption, const QString& suggested,
                        const QString& filter)>
      saveFileName;

  // The platform's open-file and save-file dialogs, with Qt's default options.
  static FileDialogs platform();
};

class Main : public ToolDialog {
  Q_OBJECT

 public:
  // A window on the program's one model. The files are made whole against the current folder at
  // once, and opened in order once the window has been shown and painted, each as if chosen in the
  // Open dialog; the last one that opens is shown, then the failures.
  explicit Main(QWidget* parent = nullptr, const QStringList& files = {});
  // The same on a model of the caller's.
  explicit Main(AppModel& model, QWidget* parent = nullptr, const QStringList& files = {});

  // `header`, `sidebar`, `body` and `footer`, in this order.
  common::AttrDict<QWidget*> widgets;
  // `open`, `save_matricial` and `save_xml`, in this order; owned by the window.
  common::AttrDict<QAction*> actions;

  AppModel& model() const noexcept { return model_; }
  void setFileDialogs(FileDialogs dialogs);

  // Asks for a file and opens it; its folder becomes the current folder first.
  void handleOpen();
  // Asks where to save the converted file of that form, suggesting the opened file's folder and
  // name with the form's extension, and saves it there.
  void handleSave(const DovelType& type);
  void handleSaveMatricial();
  void handleSaveXML();

  // Opens the files in order as if each had been chosen in the Open dialog, then shows what
  // failed. Relative paths are all taken from the current folder at the time of the call, before
  // the first one opens. While a file opens, the status line reads "Opening NAME…" under the wait
  // cursor, until the model's own status takes its place.
  void openFiles(const QStringList& paths);

  // Closing the window: the quit question for a study without an edit; for one with an unsaved
  // edit, Save, Discard or Cancel instead.
  std::optional<bool> filterReject() override;

  // Asks what to do with an unsaved edit before it would be lost (Save, Discard, Cancel); true
  // when it may go: there was none, it was saved, or the user discards it.
  bool settleUnsavedEdit();

 private:
  class Busy;

  void draw();
  void act();
  // "DovelParser - NAME", with "*" before NAME while the study holds an unsaved edit.
  QVariant titleFor(QString name) const;

  // Opens one file as chosen in the Open dialog and records a failure instead of showing it.
  void openChosen(const QString& path);
  // A failure to be shown in the error dialog once the work under way is done.
  void recordFailure(std::exception_ptr failure);
  // Shows every recorded failure in the error dialog, in the order they arose.
  void reportFailures();
  void reportFailuresLater();

  AppModel& model_;
  FileDialogs dialogs_;
  std::vector<std::exception_ptr> failures_;
  int busy_ = 0;
  bool reportQueued_ = false;
};

}  // namespace gui
