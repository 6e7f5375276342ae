#include "dovel_parser/gui/partitions.h"

#include <QBuffer>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QSvgRenderer>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>

#include "common/resources.h"
#include "common/svg_picture.h"
#include "common/widgets/graphics.h"
#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/number_text.h"
#include "dovel_parser/document/layout.h"
#include "dovel_parser/gui/app/globals.h"
#include "dovel_parser/gui/app/resources.h"
#include "dovel_parser/gui/app/skin.h"
#include "dovel_parser/gui/paths.h"
#include "dovel_parser/tools/check.h"
#include "dovel_parser/tools/compare.h"

namespace gui {

namespace {

QString fromText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A section title in the look of the main window's pane titles.
QLabel* sectionTitle(const QString& text) {
  auto* label = new QLabel(text);
  label->setIndent(4);
  label->setMargin(2);
  label->setStyleSheet(app::skin::paneTitleStyle);
  return label;
}

// A titled section: the title above the content.
QWidget* section(const QString& title, QWidget* content, QWidget* above = nullptr) {
  auto* holder = new QWidget;
  auto* layout = new QVBoxLayout(holder);
  layout->setSpacing(0);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(sectionTitle(title));
  if (above) layout->addWidget(above);
  layout->addWidget(content, 1);
  return holder;
}

QString scoreText(const dovel::Map* membership) {
  if (!membership) return {};
  const dovel::Value* score = membership->find(dovel::keys::score);
  if (!score) return {};
  if (score->isInteger()) return QString::number(score->asInteger());
  if (score->isReal()) return QString::number(score->asReal(), 'g', 6);
  if (score->isText()) return fromText(score->textView());
  return {};
}

QString indexText(const std::optional<double>& value) {
  return value ? QString::number(*value, 'f', 2) : QStringLiteral("-");
}

QVariant titleFor(const QVariant& inputName) {
  const QString name = inputName.toString();
  const QString title = app::title + " - Partitions";
  return name.isEmpty() ? title : title + " - " + name;
}

}  // namespace

QByteArray renderPng(const QByteArray& svg) {
  return common::svgToPng(svg).png;
}

// ---- PictureView ----

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
}

void PictureView::setPicture(const dovel::Picture* picture, const dovel::Placements* placements,
                             const QByteArray& svg) {
  picture_ = picture;
  placements_ = placements;
  svg_ = svg;
  rendered_ = QPixmap();
  update();
}

double PictureView::scale() const {
  return scale_;
}

void PictureView::fit(QSize area) {
  if (!picture_ || picture_->width <= 0 || picture_->height <= 0) {
    scale_ = 1;
    setFixedSize(area.width(), 0);
    return;
  }
  // As wide as the area, but larger than its own size only as far as the whole picture still
  // shows without scrolling: a small study does not become giant bars.
  scale_ =
      std::min(area.width() / picture_->width, std::max(1.0, area.height() / picture_->height));
  setFixedSize(area.width(), static_cast<int>(std::ceil(picture_->height * scale_)));
  rendered_ = QPixmap();
  update();
}

void PictureView::paintEvent(QPaintEvent*) {
  if (!picture_ || svg_.isEmpty()) return;
  const double factor = scale();
  const QSize size(static_cast<int>(std::ceil(picture_->width * factor)),
                   static_cast<int>(std::ceil(picture_->height * factor)));
  // Drawn once per size: repainting a large picture on every scroll would be slow.
  if (rendered_.size() != size * devicePixelRatioF()) {
    rendered_ = QPixmap(size * devicePixelRatioF());
    rendered_.setDevicePixelRatio(devicePixelRatioF());
    rendered_.fill(Qt::white);
    QPainter painter(&rendered_);
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer(svg_).render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  }
  QPainter painter(this);
  painter.drawPixmap(0, 0, rendered_);
}

QString PictureView::describeAt(QPointF point) const {
  if (!picture_ || !placements_) return {};
  const double factor = scale();
  const auto spot = picture_->spotAt(point.x() / factor, point.y() / factor);
  if (!spot) return {};
  const dovel::DovelitionColumn& column = placements_->dovelitions[spot->column];
  const std::size_t first = picture_->rowStart[spot->row];
  const std::size_t end = picture_->rowStart[spot->row + 1];
  QStringList lines;
  if (end - first == 1) {
    const std::uint32_t individual = picture_->order[first];
    lines << fromText(placements_->individuals[individual].view());
    const std::uint32_t subset = column.subsetOf[individual];
    if (subset == dovel::kUnplaced) {
      lines << fromText(column.heading) + ": in no subset";
    } else {
      lines << fromText(column.heading) + ": subset " +
                   fromText(column.subsetLabels[subset].view());
      const QString score = scoreText(column.membershipOf[individual]);
      if (!score.isEmpty()) lines << "score " + score;
    }
  } else {
    lines << QString("%1 individuals, %2 to %3")
                 .arg(end - first)
                 .arg(fromText(placements_->individuals[picture_->order[first]].view()))
                 .arg(fromText(placements_->individuals[picture_->order[end - 1]].view()));
    for (const dovel::Picture::Bar& bar : picture_->columns[spot->column].bars) {
      if (spot->row >= bar.firstRow && spot->row < bar.firstRow + bar.rows) {
        lines << fromText(column.heading) + ": mostly subset " +
                     fromText(column.subsetLabels[bar.subset].view());
      }
    }
  }
  if (spot->column != picture_->reference) {
    lines << "adjusted Rand with " + fromText(picture_->columns[picture_->reference].heading) +
                 ": " + indexText(picture_->columns[spot->column].adjustedRand);
  }
  return lines.join('\n');
}

bool PictureView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = describeAt(help->pos());
    if (text.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), text, this);
    }
    return true;
  }
  return QWidget::event(event);
}

// ---- PartitionsWindow ----

PartitionsWindow::PartitionsWindow(AppModel& model, QWidget* parent)
    : QWidget(parent, Qt::Window), model_(model) {
  saveFileName = [](QWidget* parent, const QString& caption, const QString& suggested,
                    const QString& filters) {
    return QFileDialog::getSaveFileName(parent, caption, suggested, filters);
  };
  onFailure = [this](const std::exception& failure) {
    QMessageBox::critical(this, app::title, QString::fromUtf8(failure.what()));
  };
  setWindowIcon(app::resources::icons["app"].value());
  resize(900, 720);
  draw();
  gui::bind(model_.properties()["input_name"], this, &QWidget::setWindowTitle, titleFor);
  gui::bind(model_.properties()["dovel"], this, &PartitionsWindow::followModel);
}

PartitionsWindow::~PartitionsWindow() = default;

void PartitionsWindow::draw() {
  reference = new QComboBox;
  reference->setObjectName("reference");
  reference->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  connect(reference, &QComboBox::currentIndexChanged, this, &PartitionsWindow::setReference);
  save = new QPushButton("&Save picture...");
  save->setObjectName("save");
  connect(save, &QPushButton::clicked, this, &PartitionsWindow::handleSave);

  auto* controls = new QWidget;
  auto* controlsLayout = new QHBoxLayout(controls);
  controlsLayout->setContentsMargins(4, 4, 4, 4);
  auto* orderBy = new QLabel("&Order by:");
  orderBy->setBuddy(reference);
  controlsLayout->addWidget(orderBy);
  controlsLayout->addWidget(reference);
  controlsLayout->addStretch(1);
  controlsLayout->addWidget(save);

  view = new PictureView;
  scroll = new QScrollArea;
  scroll->setWidget(view);
  scroll->setWidgetResizable(false);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scroll->setBackgroundRole(QPalette::Base);
  scroll->viewport()->installEventFilter(this);

  findings = new QTreeWidget;
  findings->setObjectName("findings");
  findings->setHeaderLabels({"Severity", "Where", "Record", "What"});
  findings->setRootIsDecorated(false);
  findings->setAlternatingRowColors(true);
  findings->setWordWrap(false);

  agreement = new QTableWidget;
  agreement->setObjectName("agreement");
  agreement->setEditTriggers(QAbstractItemView::NoEditTriggers);
  agreement->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

  auto* lower = new QSplitter(Qt::Horizontal);
  lower->addWidget(section("Findings", findings));
  lower->addWidget(section("Adjusted Rand", agreement));
  lower->setStretchFactor(0, 1);
  lower->setStretchFactor(1, 1);
  lower->setSizes({470, 400});
  lower->setHandleWidth(12);

  auto* splitter = new QSplitter(Qt::Vertical);
  splitter->addWidget(section("Partitions", scroll, controls));
  splitter->addWidget(lower);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({460, 180});
  splitter->setHandleWidth(12);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->addWidget(splitter);
}

void PartitionsWindow::followModel(const DovelPtr& dataset) {
  const StudyPtr& study = model_.study();
  showStudy(dataset && study && &study->dovel == dataset.get() ? study : nullptr);
}

void PartitionsWindow::showStudy(const StudyPtr& study) {
  study_ = study;
  placements_.reset();
  if (study_) {
    try {
      placements_ =
          std::make_unique<dovel::Placements>(dovel::placeIndividuals(study_->dovel.dovelDict()));
    } catch (const std::exception& failure) {
      onFailure(failure);
    }
  }
  const QSignalBlocker quiet(reference);
  reference->clear();
  if (placements_) {
    for (const dovel::DovelitionColumn& column : placements_->dovelitions) {
      reference->addItem(fromText(column.heading));
    }
  }
  reference->setEnabled(reference->count() > 1);
  redraw();
  showFindings();
  showAgreement();
}

void PartitionsWindow::setReference(int index) {
  if (index < 0) return;
  redraw();
}

void PartitionsWindow::redraw() {
  view->setPicture(nullptr, nullptr, {});
  picture_.reset();
  svg_.clear();
  if (placements_) {
    dovel::PictureOptions options;
    options.reference = static_cast<std::size_t>(std::max(0, reference->currentIndex()));
    std::string title;
    if (const dovel::Value* name = study_->dovel.dovelDict().find(dovel::keys::projectName);
        name && name->isText()) {
      title = name->textView();
    }
    picture_ = std::make_unique<dovel::Picture>(dovel::drawPicture(*placements_, options, title));
    const std::string text = dovel::pictureSvg(*picture_, *placements_);
    svg_ = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    view->setPicture(picture_.get(), placements_.get(), svg_);
  }
  save->setEnabled(picture_ != nullptr);
  fit();
}

void PartitionsWindow::fit() {
  view->fit(scroll->viewport()->size());
}

bool PartitionsWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll->viewport() && event->type() == QEvent::Resize) fit();
  return QWidget::eventFilter(watched, event);
}

void PartitionsWindow::showFindings() {
  findings->clear();
  if (!study_) return;
  QList<QTreeWidgetItem*> items;
  try {
    // The very document the picture shows, as it was read, with the places of its records.
    const dovel::CheckReport report = dovel::checkStudy(*study_);
    for (const dovel::Finding& finding : report.findings) {
      QString where;
      if (finding.place.known()) {
        where = "line " + QString::number(finding.place.line);
        if (finding.place.column != 0) where += ", column " + QString::number(finding.place.column);
      }
      items << new QTreeWidgetItem(QStringList{dovel::severityName(finding.severity), where,
                                               fromText(finding.record),
                                               fromText(finding.message)});
    }
    if (report.findings.empty()) {
      items << new QTreeWidgetItem(QStringList{"", "", "", "Nothing to report."});
    }
  } catch (const std::exception& failure) {
    items << new QTreeWidgetItem(QStringList{"error", "", "", QString::fromUtf8(failure.what())});
  }
  findings->addTopLevelItems(items);
  for (int c = 0; c < 3; ++c) findings->resizeColumnToContents(c);
}

void PartitionsWindow::showAgreement() {
  agreement->clear();
  agreement->setRowCount(0);
  agreement->setColumnCount(0);
  if (!placements_) return;
  const dovel::Comparison comparison = dovel::comparePartitions(*placements_);
  const int count = static_cast<int>(comparison.dovelitions.size());
  agreement->setRowCount(count);
  agreement->setColumnCount(count);
  QStringList headings;
  for (const auto& dovelition : comparison.dovelitions) headings << fromText(dovelition.heading);
  agreement->setHorizontalHeaderLabels(headings);
  agreement->setVerticalHeaderLabels(headings);
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j < count; ++j) {
      auto* cell = new QTableWidgetItem(indexText(comparison.agreements[i][j].adjustedRand));
      cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      cell->setToolTip(QString("%1 individuals compared, %2 identical subsets")
                           .arg(comparison.agreements[i][j].compared)
                           .arg(comparison.agreements[i][j].identicalSubsets));
      agreement->setItem(i, j, cell);
    }
  }
}

void PartitionsWindow::handleSave() {
  if (svg_.isEmpty()) return;
  const QFileInfo input(model_._property_path_input_getter());
  const QString suggested =
      QDir(model_._property_work_dir_getter()).filePath(input.completeBaseName() + ".svg");
  QString path = saveFileName(this, app::title + " - Save Picture", suggested,
                              "SVG picture (*.svg);;PNG image (*.png)");
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) path += ".svg";
  try {
    savePicture(path);
  } catch (const std::exception& failure) {
    onFailure(failure);
  }
}

void PartitionsWindow::savePicture(const QString& path) const {
  QByteArray bytes = svg_;
  if (QFileInfo(path).suffix().compare("png", Qt::CaseInsensitive) == 0) {
    bytes = renderPng(svg_);
    if (bytes.isEmpty()) throw dovel::Error("the picture could not be drawn as PNG");
  }
  dovel::writeFileAtomically(localPath(path), std::string_view(bytes.constData(), bytes.size()));
}

QAction* addPartitionsAction(QWidget& owner, QToolBar& toolBar, AppModel& model,
                             PartitionsWindow::FailureHandler onFailure) {
  const QIcon icon =
      VectorIcon(common::resources::get_local(app::resources::package(), "icons/partitions.svg"),
                 app::skin::colormap);
  auto* action = new QAction(icon, "&Partitions", &owner);
  action->setObjectName("partitions");
  action->setStatusTip("Show the partitions of the study");
  QObject::connect(action, &QAction::triggered, &owner, [&owner, &model, onFailure] {
    auto* window = owner.findChild<PartitionsWindow*>("partitionsWindow");
    if (!window) {
      window = new PartitionsWindow(model, &owner);
      window->setObjectName("partitionsWindow");
      if (onFailure) window->onFailure = onFailure;
    }
    window->show();
    window->raise();
    window->activateWindow();
  });
  toolBar.addAction(action);
  gui::bind(model.properties()["ready"], action, &QAction::setEnabled);
  return action;
}

}  // namespace gui
