// The base of a tool's main window: it asks before it closes, keeps at most one of its message
// boxes open at a time and shows every failure of a user action in one error dialog.
#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "common/utility.h"

class ToolDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ToolDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

  // The window title of every message box the dialog shows (not the dialog's own title).
  QString title;

  // How a request to close is handled: true asks the user first, false keeps the dialog open,
  // no value closes it at once.
  virtual std::optional<bool> filterReject();
  // Called just before the dialog is actually rejected.
  virtual void onReject();

  // Escape and the window's close button come here.
  void reject() override;
  // With `force`, closes without asking and without consulting filterReject.
  void reject(bool force);

  // Rejects every message box among the dialog's direct children.
  void msgCloseAll();
  // Closes the other message boxes, then runs this one modally; returns the button that closed it
  // (QMessageBox::NoButton when it was closed otherwise). The box is deleted afterwards.
  QMessageBox::StandardButton msgShow(QMessageBox* dialog);

  // The error dialog for the failure being handled; returns when the user has closed it. Its
  // details box is kMinimumDetailsWidth pixels wide, or as wide as this dialog where that is wider,
  // as far as the screen leaves room.
  static constexpr int kMinimumDetailsWidth = 600;
  void showException(const std::exception& exception);

  // How the error dialog names the kind and place of each failure in its details.
  void setExceptionDescriber(common::ExceptionDescriber describer);
  // The whole details text of the error dialog, in place of the chain's report; none (the
  // default) keeps the report.
  using ExceptionReporter = std::function<QString(const std::exception&)>;
  void setExceptionReporter(ExceptionReporter reporter);

 private:
  QMessageBox* messageBox(QMessageBox::Icon icon, const QString& text,
                          QMessageBox::StandardButtons buttons);

  common::ExceptionDescriber describer_ = common::describeException;
  ExceptionReporter reporter_;
};
