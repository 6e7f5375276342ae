// The partitions window: the picture of the open study's partitions, its check findings and how far
// its partitions agree, beside the main window. It follows the model's study, so it shows the
// study of whichever file was opened last, and both the picture and the findings come from that
// one read of the file; closing it leaves the main window as it was.
#pragma once

#include <QAction>
#include <QByteArray>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "dovel_parser/document/placement.h"
#include "dovel_parser/gui/model.h"
#include "dovel_parser/tools/picture.h"

namespace gui {

// The picture drawn at the width of the area that shows it, with the individual, subset and score
// under the mouse as a tooltip.
class PictureView : public QWidget {
  Q_OBJECT

 public:
  explicit PictureView(QWidget* parent = nullptr);

  // The picture, its SVG text and the placements it was drawn from (kept alive by the caller).
  void setPicture(const dovel::Picture* picture, const dovel::Placements* placements,
                  const QByteArray& svg);
  // Lays the view out for an area of that size: the area's width, and the height that the
  // picture's proportions give.
  void fit(QSize area);
  // What the tooltip says at a point of the view; empty where nothing is drawn.
  QString describeAt(QPointF point) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  double scale() const;

  const dovel::Picture* picture_ = nullptr;
  const dovel::Placements* placements_ = nullptr;
  QByteArray svg_;
  QPixmap rendered_;
  double scale_ = 1;
};

class PartitionsWindow : public QWidget {
  Q_OBJECT

 public:
  using SaveFileName = std::function<QString(QWidget* parent, const QString& caption,
                                             const QString& suggested, const QString& filters)>;
  using FailureHandler = std::function<void(const std::exception&)>;

  explicit PartitionsWindow(AppModel& model, QWidget* parent = nullptr);
  ~PartitionsWindow() override;

  // Shows the study: the picture of its dataset and the check of that same read; null clears
  // the window.
  void showStudy(const StudyPtr& study);
  // Redraws the picture with the dovelition at that position of the list as the reference.
  void setReference(int index);
  // Asks where to save the picture and writes it there, as PNG when the name ends in .png and as
  // SVG otherwise.
  void handleSave();
  // Writes the picture, replacing the file only once it is whole; raises dovel::Error.
  void savePicture(const QString& path) const;

  // The platform's save dialog, or a test's answers.
  SaveFileName saveFileName;
  // Who shows a failure to save; by default a message box.
  FailureHandler onFailure;

  QComboBox* reference = nullptr;
  QPushButton* save = nullptr;
  QScrollArea* scroll = nullptr;
  PictureView* view = nullptr;
  QTreeWidget* findings = nullptr;
  QTableWidget* agreement = nullptr;

  const QByteArray& svg() const noexcept { return svg_; }

 protected:
  // Follows the width of the picture's area.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void draw();
  // The model's `dovel` changed: shows the model's study, whose dataset it is.
  void followModel(const DovelPtr& dataset);
  void redraw();
  void showFindings();
  void showAgreement();
  void fit();

  AppModel& model_;
  StudyPtr study_;
  std::unique_ptr<dovel::Placements> placements_;
  std::unique_ptr<dovel::Picture> picture_;
  QByteArray svg_;
};

// The PNG image of an SVG picture at its own size, on white; empty when it cannot be drawn.
QByteArray renderPng(const QByteArray& svg);

// Adds the "&Partitions" action to the tool bar, enabled while the model holds a study, opening the
// window (one, made on first use as a window of its own parented to `owner`).
QAction* addPartitionsAction(QWidget& owner, QToolBar& toolBar, AppModel& model,
                             PartitionsWindow::FailureHandler onFailure);

}  // namespace gui
