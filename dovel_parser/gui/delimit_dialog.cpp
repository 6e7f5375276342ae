/*
 * Runs a species delimitation on a worker thread for a dialog and turns the outcome into an edit
 * of the model's study. start() reads the widgets, clears the last outcome and launches the
 * worker, which writes result_ or failure_ and queues finish() back on the dialog's thread.
 * finish() joins the worker before it reads either one, so these two need no lock; the atomic
 * cancel_ is how a stop request reaches a run under way. delimitOnTree() shows the dialog and, on
 * finished, has studyWithDelimitation() build the new study.
 */
#include "dovel_parser/gui/delimit_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/delimit/delimitation_study.h"
#include "dovel_parser/gui/paths.h"

namespace gui {

namespace {

std::string toUtf8(const QString& text) {
  return text.toUtf8().toStdString();
}

}  // namespace

DelimitDialog::DelimitDialog(const dovel::PhyloTree& tree, QString treeName, QWidget* parent)
    : QDialog(parent), tree_(tree), treeName_(std::move(treeName)) {
  setObjectName("delimitDialog");
  setWindowTitle("Delimit on this tree");

  method = new QComboBox;
  method->setObjectName("method");
  for (const dovel::delimit::Method* each : dovel::delimit::methods()) {
    // Methods that take another input than a tree are left out. The title is what the user sees;
    // the name, kept as item data, is what chosenMethod() looks up.
    if (each->input != dovel::delimit::MethodInput::Tree) continue;
    method->addItem(QString::fromUtf8(each->title), QString::fromUtf8(each->name));
  }
  options = new QWidget;
  options->setObjectName("options");
  new QFormLayout(options);

  replicates = new QLineEdit;
  replicates->setObjectName("replicates");
  replicates->setPlaceholderText("none");
  replicates->setToolTip(
      "Replicate trees (Newick, one per line, or a NEXUS trees block): each "
      "species' support is the share of them that hold it");
  browseReplicates = new QPushButton("&Browse...");
  // Held in a std::function so that it can be replaced. The file dialog starts in the folder part
  // of treeName_: "/data/a.nwk" gives "/data", and a bare "a.nwk" gives ".".
  openReplicatesName = [this](QWidget* owner) {
    return QFileDialog::getOpenFileName(owner, "Replicate trees", QFileInfo(treeName_).path(),
                                        "Trees (*.nwk *.newick *.tre *.trees *.nex *.nexus);;All "
                                        "files (*)");
  };
  connect(browseReplicates, &QPushButton::clicked, this, [this] {
    const QString path = openReplicatesName(this);
    if (!path.isEmpty()) replicates->setText(path);
  });
  burnin = new QSpinBox;
  burnin->setObjectName("burnin");
  // The lower bound of 0 matters: start() casts the value to std::size_t, where a negative number
  // would become a huge one.
  burnin->setRange(0, 1000000);
  addIndividuals = new QCheckBox("Add tips that are not individuals of the study");
  addIndividuals->setObjectName("addIndividuals");

  progress = new QProgressBar;
  progress->setObjectName("progress");
  progress->setRange(0, 1);
  progress->setValue(0);
  progress->hide();
  status = new QLabel;
  status->setObjectName("status");
  status->setWordWrap(true);

  run = new QPushButton("&Delimit");
  run->setObjectName("run");
  run->setDefault(true);
  cancel = new QPushButton("Cancel");
  cancel->setObjectName("cancel");
  connect(run, &QPushButton::clicked, this, &DelimitDialog::start);
  // One button, two roles: during a run it asks the worker to stop and leaves the dialog open,
  // otherwise it closes the dialog.
  connect(cancel, &QPushButton::clicked, this, [this] {
    if (running()) {
      stop();
    } else {
      reject();
    }
  });

  auto* replicatesRow = new QHBoxLayout;
  replicatesRow->addWidget(replicates, 1);
  replicatesRow->addWidget(browseReplicates);
  auto* form = new QFormLayout;
  form->addRow("&Method:", method);
  form->addRow(options);
  form->addRow("&Replicates:", replicatesRow);
  form->addRow("B&urn-in:", burnin);
  form->addRow(addIndividuals);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(run);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(progress);
  layout->addWidget(status);
  layout->addLayout(buttons);

  // Connected after the combo box is filled, so adding the items did not trigger it; the fields of
  // the initial method therefore need the direct call below.
  connect(method, &QComboBox::currentIndexChanged, this, &DelimitDialog::showOptions);
  showOptions();
}

// The worker uses tree_, cancel_ and other members through `this`, so it must end before they are
// destroyed. The flag is set first to shorten the wait in join(), which blocks until the worker
// returns.
DelimitDialog::~DelimitDialog() {
  cancel_.store(true);
  join();
}

void DelimitDialog::join() {
  if (worker_.joinable()) worker_.join();
}

const dovel::delimit::Method& DelimitDialog::chosenMethod() const {
  // With no match, as when the combo box is empty, the first method of the whole table stands in;
  // this needs a table with at least one entry.
  const dovel::delimit::Method* chosen =
      dovel::delimit::methodNamed(toUtf8(method->currentData().toString()));
  return chosen ? *chosen : *dovel::delimit::methods().front();
}

// The chosen method's option table as fields: a check box per flag, a line edit per value with
// the default as its placeholder.
void DelimitDialog::showOptions() {
  // The cast relies on the constructor having given `options` a QFormLayout. removeRow() deletes
  // the widgets of the row, so the pointers in `fields` dangle until the map is cleared.
  auto* form = static_cast<QFormLayout*>(options->layout());
  while (form->rowCount() > 0) form->removeRow(0);
  fields.clear();
  for (const dovel::delimit::MethodOption& option : chosenMethod().options) {
    const QString help = QString::fromUtf8(option.help);
    if (!option.argument) {
      auto* box = new QCheckBox(QString::fromUtf8(option.name));
      box->setObjectName(QString::fromUtf8(option.name));
      box->setToolTip(help);
      form->addRow(box);
      fields[option.name] = box;
      continue;
    }
    auto* field = new QLineEdit;
    field->setObjectName(QString::fromUtf8(option.name));
    field->setToolTip(help);
    if (option.defaultValue) field->setPlaceholderText(QString::fromUtf8(option.defaultValue));
    form->addRow(QString::fromUtf8(option.name) + ":", field);
    fields[option.name] = field;
  }
}

// The kind of widget decides how an option is read: a ticked box sets the bare name, a line edit
// sets name and trimmed text. " 5 " is passed as "5", and a field of blanks counts as empty.
dovel::delimit::Settings DelimitDialog::settings() const {
  dovel::delimit::Settings settings;
  for (const auto& [name, widget] : fields) {
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
      if (box->isChecked()) settings.set(name);
    } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
      const QString text = field->text().trimmed();
      if (!text.isEmpty()) settings.set(name, toUtf8(text));
    }
  }
  return settings;
}

void DelimitDialog::start() {
  if (running()) return;
  // Assigning a new thread to a std::thread that is still joinable would terminate the program.
  join();
  // Cleared before the worker exists, because from its launch until finish() joins it these belong
  // to the worker. A failure_ left from an earlier run would make finish() report a successful run
  // as failed.
  result_.reset();
  failure_ = nullptr;
  done_ = false;
  cancel_.store(false);
  const dovel::delimit::Method& chosen = chosenMethod();
  // Widgets may be used on the GUI thread only, so their values are copied here for the worker.
  // Option fields stay editable during the run, but changes to them no longer affect it.
  const dovel::delimit::Settings chosenSettings = settings();
  const QString replicatesPath = replicates->text().trimmed();
  const auto burn = static_cast<std::size_t>(burnin->value());
  run->setEnabled(false);
  method->setEnabled(false);
  progress->setVisible(!replicatesPath.isEmpty());
  // An empty range makes Qt show a busy bar until the first progress call brings a total. Without
  // replicates the bar stays hidden.
  progress->setRange(0, 0);
  status->setText("Delimiting...");
  // Capturing the reference by value would copy the Method; the pointer keeps to the entry itself.
  const dovel::delimit::Method* chosenPointer = &chosen;
  worker_ = std::thread([this, chosenPointer, chosenSettings, replicatesPath, burn] {
    try {
      dovel::delimit::MethodInputs inputs;
      inputs.name = toUtf8(treeName_);
      inputs.tree = &tree_;
      if (!replicatesPath.isEmpty()) {
        replicateTrees_ = dovel::delimit::readReplicateTrees(localPath(replicatesPath), burn);
        inputs.replicates = &replicateTrees_;
        inputs.replicatesName = toUtf8(replicatesPath);
      }
      inputs.cancel = &cancel_;
      inputs.progress = [this](std::size_t doneCount, std::size_t total) {
        // The callback may not touch widgets off the GUI thread, so it queues the update with the
        // counts copied: 40 of 100 sets the range to 0..100 and the value to 40.
        QMetaObject::invokeMethod(
            this,
            [this, doneCount, total] {
              progress->setRange(0, static_cast<int>(total));
              progress->setValue(static_cast<int>(doneCount));
              status->setText(
                  QString("Delimited %1 of %2 replicate trees").arg(doneCount).arg(total));
            },
            Qt::QueuedConnection);
      };
      result_ = dovel::delimit::delimit(*chosenPointer, inputs, chosenSettings);
    } catch (...) {
      // An exception that leaves a thread's function terminates the program, so it is stored for
      // finish() to rethrow. Cancelled runs take this path too.
      failure_ = std::current_exception();
    }
    // Queued, since finish() joins this very thread and so cannot run on it. Qt drops the call if
    // the dialog is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { finish(); }, Qt::QueuedConnection);
  });
}

// Returns at once; the buttons and the bar are reset later by finish(), when the worker has
// noticed the flag and returned.
void DelimitDialog::stop() {
  cancel_.store(true);
  status->setText("Cancelling...");
}

void DelimitDialog::finish() {
  // The wait is short, as queueing this call was the worker's last step. After it running() is
  // false and the worker's writes can be read.
  join();
  done_ = true;
  run->setEnabled(true);
  method->setEnabled(true);
  progress->hide();
  if (failure_) {
    QString message;
    try {
      std::rethrow_exception(failure_);
    } catch (const std::exception& error) {
      message = QString::fromUtf8(error.what());
    }
    status->setText(message);
    emit failed(message);
    return;
  }
  // No failure means that delimit() returned, so result_ holds a value here.
  const auto& groups = result_->result.partition.groups;
  status->setText(QString("%1 species").arg(groups.size()));
  emit finished();
}

std::shared_ptr<dovel::ReadStudy> studyWithDelimitation(const dovel::ReadStudy& study,
                                                        const dovel::delimit::Delimitation& done,
                                                        const dovel::PhyloTree& tree,
                                                        const QString& treeName,
                                                        bool addIndividuals) {
  dovel::ImportSettings settings;
  settings.addIndividuals = addIndividuals;
  // Done before the study is copied, so an exception leaves nothing half made. The caller's study
  // is not changed: the new content goes into the copy below.
  dovel::ImportResult made = dovel::delimit::delimitationStudy(
      done.result.partition, tree, toUtf8(treeName), settings, &study.dovel, study.name);
  auto edited = std::make_shared<dovel::ReadStudy>(study);
  // The declarations describe the study as read, not the edited one.
  edited->declarations.reset();
  edited->dovel = std::move(made.dovel);
  return edited;
}

void delimitOnTree(QWidget& parent, AppModel& model, const dovel::PhyloTree& tree,
                   const QString& treeName, std::function<void(const std::exception&)> onFailure) {
  auto* dialog = new DelimitDialog(tree, treeName, &parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The dialog is not modal and outlives this call, so the tree, its name and the failure handler
  // are captured by value. The model is captured by reference and must outlive the dialog.
  QObject::connect(
      dialog, &DelimitDialog::finished, &parent, [dialog, &model, tree, treeName, onFailure] {
        // Fetched when the run ends, not when the dialog opens, so the delimitation is added to
        // the study the model holds by then. With no study the dialog just stays open.
        const StudyPtr& study = model.study();
        if (!study) return;
        try {
          auto edited = studyWithDelimitation(*study, *dialog->result(), tree, treeName,
                                              dialog->addIndividuals->isChecked());
          // Still the method that ran: its combo box was disabled during the run, and this handler
          // is called directly from within finish(). The addIndividuals box, by contrast, counts
          // as it stands now.
          const QString what = QString("delimit with %1").arg(dialog->chosenMethod().name);
          const QString done = QString("Added the delimitation by %1: %2 species")
                                   .arg(dialog->chosenMethod().name)
                                   .arg(dialog->result()->result.partition.groups.size());
          model.edit(std::move(edited), what, done);
          dialog->accept();
        } catch (const std::exception& failure) {
          // The dialog is not accepted here, so the user can change the choices and delimit again.
          onFailure(failure);
        }
      });
  dialog->show();
}

}  // namespace gui
