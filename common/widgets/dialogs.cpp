#include "common/widgets/dialogs.h"

#include <QPointer>
#include <QScreen>
#include <QTextEdit>
#include <algorithm>
#include <typeinfo>

ToolDialog::ToolDialog(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), title(QStringLiteral("Orvinta")) {}

std::optional<bool> ToolDialog::filterReject() {
  return true;
}

void ToolDialog::onReject() {}

void ToolDialog::reject() {
  reject(false);
}

void ToolDialog::reject(bool force) {
  if (!force) {
    const std::optional<bool> ask = filterReject();
    if (ask.has_value()) {
      if (!*ask) return;
      auto* question =
          messageBox(QMessageBox::Question, QStringLiteral("Are you sure you want to quit?"),
                     QMessageBox::Yes | QMessageBox::No);
      question->setDefaultButton(QMessageBox::Yes);
      if (msgShow(question) != QMessageBox::Yes) return;
    }
  }
  onReject();
  QDialog::reject();
}

void ToolDialog::msgCloseAll() {
  // Only plain message boxes: a class derived from QMessageBox is the subclass's own affair.
  for (QObject* child : children()) {
    if (typeid(*child) != typeid(QMessageBox)) continue;
    static_cast<QMessageBox*>(child)->reject();
  }
}

QMessageBox::StandardButton ToolDialog::msgShow(QMessageBox* dialog) {
  msgCloseAll();
  const QPointer<QMessageBox> box = dialog;
  const int result = box->exec();
  // A box closed by another box's arrival is still a child until its own exec has returned.
  if (box) box->deleteLater();
  return static_cast<QMessageBox::StandardButton>(result);
}

void ToolDialog::showException(const std::exception& exception) {
  auto* box =
      messageBox(QMessageBox::Critical, QStringLiteral("An exception occured:"), QMessageBox::Ok);
  box->setInformativeText(QString::fromUtf8(exception.what()));
  box->setDetailedText(reporter_ ? reporter_(exception)
                                 : common::exceptionReport(exception, describer_));
  // The details name files and places in the code: wide enough for a path and a message on one
  // line, and as wide as this window where that is wider. A message box grows no wider than
  // 1000 pixels, nor than its screen less 480, and its margins take some of that.
  if (auto* details = box->findChild<QTextEdit*>()) {
    int width = std::max(kMinimumDetailsWidth, this->width());
    if (const QScreen* screen = box->screen())
      width = std::min(width, std::min(screen->availableGeometry().width() - 480, 1000) - 60);
    details->setMinimumWidth(std::max(width, 0));
  }
  msgShow(box);
}

void ToolDialog::setExceptionDescriber(common::ExceptionDescriber describer) {
  describer_ = describer ? std::move(describer) : common::describeException;
}

void ToolDialog::setExceptionReporter(ExceptionReporter reporter) {
  reporter_ = std::move(reporter);
}

QMessageBox* ToolDialog::messageBox(QMessageBox::Icon icon, const QString& text,
                                    QMessageBox::StandardButtons buttons) {
  return new QMessageBox(icon, title, text, buttons, this);
}
