// "Delimit on this tree...": one of the library's delimitation methods on the tree beside the
// study, in a small dialog built from the method's option table (a check box for a flag, a field
// for a value with its default shown), with replicate trees for support, their progress and a way
// to cancel. The delimitation is appended to the model's study as an edit, as the consensus
// column is, which the main window's Save actions then write.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dovel_parser/delimit/method.h"
#include "dovel_parser/delimit/replicates.h"
#include "dovel_parser/gui/model.h"
#include "dovel_parser/tree/newick.h"

namespace gui {

class DelimitDialog : public QDialog {
  Q_OBJECT

 public:
  // The dialog delimits a copy of the tree, named `treeName` in messages.
  DelimitDialog(const dovel::PhyloTree& tree, QString treeName, QWidget* parent = nullptr);
  ~DelimitDialog() override;

  // The method chosen, and its settings as the fields give them (fields left empty are absent,
  // so that the method applies its defaults).
  const dovel::delimit::Method& chosenMethod() const;
  dovel::delimit::Settings settings() const;

  // Starts the delimitation on a thread of its own (the replicates then on every core); the
  // dialog says how far it got, and `finished` or `failed` follows on the dialog's thread.
  void start();
  // Asks a running delimitation to stop; it then fails as cancelled.
  void stop();
  bool running() const noexcept { return worker_.joinable() && !done_; }

  // The delimitation, once `finished` was signalled.
  const std::optional<dovel::delimit::Delimitation>& result() const noexcept { return result_; }

  QComboBox* method = nullptr;
  QWidget* options = nullptr;
  QLineEdit* replicates = nullptr;
  QPushButton* browseReplicates = nullptr;
  QSpinBox* burnin = nullptr;
  QCheckBox* addIndividuals = nullptr;
  QProgressBar* progress = nullptr;
  QLabel* status = nullptr;
  QPushButton* run = nullptr;
  QPushButton* cancel = nullptr;
  // The option fields of the chosen method, by option name: a QCheckBox or a QLineEdit.
  std::map<std::string, QWidget*> fields;

  // The file dialog for the replicates, or a test's answer.
  std::function<QString(QWidget*)> openReplicatesName;

 signals:
  void finished();
  void failed(QString message);

 private:
  void showOptions();
  void finish();
  void join();

  dovel::PhyloTree tree_;
  QString treeName_;
  std::vector<dovel::PhyloTree> replicateTrees_;
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  bool done_ = false;
  std::exception_ptr failure_;
  std::optional<dovel::delimit::Delimitation> result_;
};

// The hook of the partitions window: the dialog for its tree; once the delimitation is done, the
// study with it appended as one more dovelition replaces the model's study as an edit. Failures
// (a tip that is no individual, a refused tree) go to `onFailure`.
void delimitOnTree(QWidget& parent, AppModel& model, const dovel::PhyloTree& tree,
                   const QString& treeName, std::function<void(const std::exception&)> onFailure);

// The model's study with the delimitation appended; raises dovel::Error as an import does.
std::shared_ptr<dovel::ReadStudy> studyWithDelimitation(const dovel::ReadStudy& study,
                                                        const dovel::delimit::Delimitation& done,
                                                        const dovel::PhyloTree& tree,
                                                        const QString& treeName,
                                                        bool addIndividuals);

}  // namespace gui
