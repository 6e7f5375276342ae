#include "dovel_parser/gui/model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/forms/write_study.h"
#include "dovel_parser/gui/paths.h"

namespace gui {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

std::string text(const QString& value) {
  return value.toStdString();
}

// Moves the freshly written files over the converted files of the same name, all or nothing: a
// file that was replaced is put back when a later one cannot be moved.
class Replacement {
 public:
  Replacement() = default;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement() {
    if (committed_) {
      for (const Step& step : steps_) removeQuietly(step.aside);
    } else {
      for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) undo(*step);
    }
  }

  void move(const fs::path& fresh, const fs::path& target) {
    Step step{fresh, target, fs::path(target.string() + ".old"), false};
    std::error_code error;
    if (fs::exists(fs::symlink_status(target, error))) {
      fs::rename(target, step.aside, error);
      if (error)
        throw dovel::FileError(target.string() + ": cannot replace the file: " + error.message());
      step.setAside = true;
    }
    steps_.push_back(step);
    fs::rename(fresh, target, error);
    if (error)
      throw dovel::FileError(target.string() + ": cannot replace the file: " + error.message());
    steps_.back().moved = true;
  }

  void commit() { committed_ = true; }

 private:
  struct Step {
    fs::path fresh;
    fs::path target;
    fs::path aside;
    bool setAside;
    bool moved = false;
  };

  static void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
  }

  static void undo(const Step& step) {
    std::error_code ignored;
    if (step.moved) fs::rename(step.target, step.fresh, ignored);
    if (step.setAside) fs::rename(step.aside, step.target, ignored);
  }

  std::vector<Step> steps_;
  bool committed_ = false;
};

// The freshly written files of one open; removed unless they were moved into place.
class FreshFiles {
 public:
  FreshFiles(fs::path matricial, fs::path xml)
      : matricial_(std::move(matricial)), xml_(std::move(xml)) {}
  FreshFiles(const FreshFiles&) = delete;
  FreshFiles& operator=(const FreshFiles&) = delete;
  ~FreshFiles() {
    std::error_code ignored;
    fs::remove(matricial_, ignored);
    fs::remove(xml_, ignored);
  }
  const fs::path& matricial() const { return matricial_; }
  const fs::path& xml() const { return xml_; }

 private:
  fs::path matricial_;
  fs::path xml_;
};

// Copies a file so that the destination is replaced only by a complete copy.
void copyFile(const QString& source, const QString& destination) {
  // The same writer as the conversions: a temporary file beside the destination, flushed to disk
  // and renamed over it, keeping a replaced file's permissions and a link's target, and refusing
  // a destination that is a folder, a pipe or a device.
  dovel::InputFile input(localPath(source));
  dovel::AtomicFileWriter output(localPath(destination));
  std::string chunk(kCopyChunk, '\0');
  while (const std::size_t got = input.read(chunk.data(), chunk.size())) {
    output.write(std::string_view(chunk.data(), got));
  }
  output.commit();
}

}  // namespace

struct AppModel::Converted {
  std::shared_ptr<dovel::ReadStudy> study;
  DovelPtr dataset;  // the study's dataset, sharing its life
  QString matricialPath;
  QString xmlPath;
  qlonglong individuals = 0;
  qlonglong dovelitions = 0;
};

AppModel::AppModel(QObject* parent)
    : PropertyObject(parent), temp_dir(QDir::tempPath() + "/dovel_XXXXXX") {
  if (!temp_dir.isValid()) {
    throw dovel::FileError("Could not create a temporary folder in " + text(QDir::tempPath()) +
                           ": " + text(temp_dir.errorString()));
  }
  _property_ready_setter(false);
  _property_work_dir_setter(QString());
  _property_input_name_setter(QString());
  _property_individuals_setter(QVariant());
  _property_dovelitions_setter(QVariant());
  _property_status_setter(QStringLiteral("Open a file to begin."));
}

AppModel::~AppModel() = default;

QString AppModel::temp_path() const {
  return temp_dir.path();
}

QString AppModel::shorten(const QString& name) {
  const QList<uint> codes = name.toUcs4();
  if (codes.size() < 30) return name;
  const std::u32string characters(codes.cbegin(), codes.cend());
  return QString::fromUcs4(characters.data(), 15) + "..." +
         QString::fromUcs4(characters.data() + characters.size() - 15, 15);
}

void AppModel::open(const QString& path) {
  const QString fileName = QFileInfo(path).fileName();
  Converted converted;
  try {
    converted = convert(path, fileName);
  } catch (...) {
    dovel::throwWithCause(dovel::FileError("Could not open file: " + text(fileName)));
  }
  publish(path, fileName, converted, "Successfully opened file: " + shorten(fileName));
}

AppModel::Converted AppModel::convert(const QString& path, const QString& fileName) {
  // One read serves everything shown of the file: the dataset, and the places that the check of
  // the study (the partitions window) gives its findings.
  dovel::ReadOptions options;
  options.positions = true;
  Converted converted;
  converted.study = std::make_shared<dovel::ReadStudy>(
      dovel::read(dovel::Source::file(localPath(path)), options));
  writeConverted(converted, fileName);
  return converted;
}

void AppModel::writeConverted(Converted& converted, const QString& fileName) {
  converted.dataset = DovelPtr(converted.study, &converted.study->dovel);
  converted.individuals = static_cast<qlonglong>(converted.dataset->getIndividuals().size());
  converted.dovelitions = static_cast<qlonglong>(converted.dataset->getDovelitions().size());
  // A study whose subsets the Matricial form cannot number (named, or numbered with a gap) has no
  // Matricial text that reads back as it: its Matricial pane stays empty, and a Matricial save is
  // refused (`save`).
  const bool matricial =
      dovel::formToHold(*converted.dataset, dovel::Form::Matricial) == dovel::Form::Matricial;
  converted.matricialPath = matricial ? temp_path() + "/" + fileName + ".parsed.dovel" : QString();
  converted.xmlPath = temp_path() + "/" + fileName + ".parsed.xml";

  // Written under fresh names first: the converted files of the state being shown stay as they
  // are until both new ones are complete. No converted file name ends in ".new".
  const fs::path matricialTarget = localPath(temp_path() + "/" + fileName + ".parsed.dovel");
  const fs::path xmlTarget = localPath(converted.xmlPath);
  const FreshFiles fresh(matricialTarget.string() + ".new", xmlTarget.string() + ".new");
  if (matricial) dovel::writeStudy(*converted.dataset, dovel::Form::Matricial, fresh.matricial());
  dovel::writeStudy(*converted.dataset, dovel::Form::XML, fresh.xml());

  Replacement replacement;
  if (matricial) replacement.move(fresh.matricial(), matricialTarget);
  replacement.move(fresh.xml(), xmlTarget);
  replacement.commit();
}

void AppModel::edit(std::shared_ptr<dovel::ReadStudy> study, const QString& what,
                    const QString& done) {
  if (!study || !study_ || study == study_) {
    throw dovel::FileError("Could not apply the change: " + text(what) +
                           ": there is no edited study to show");
  }
  const QString fileName = _property_input_name_getter();
  Converted converted;
  converted.study = std::move(study);
  try {
    writeConverted(converted, fileName);
  } catch (...) {
    dovel::throwWithCause(dovel::FileError("Could not apply the change: " + text(what)));
  }
  // The input file is as it was, so its pane keeps its text; the converted panes reload.
  announcePath("path_matricial", converted.matricialPath);
  announcePath("path_xml", converted.xmlPath);
  _property_individuals_setter(QVariant(converted.individuals));
  _property_dovelitions_setter(QVariant(converted.dovelitions));
  study_ = converted.study;
  setUnsavedEdit(true);
  _property_dovel_setter(converted.dataset);
  _property_status_setter(done);
}

void AppModel::setUnsavedEdit(bool unsaved) {
  if (unsavedEdit_ == unsaved) return;
  unsavedEdit_ = unsaved;
  emit unsavedEditChanged(unsaved);
}

void AppModel::publish(const QString& path, const QString& fileName, const Converted& converted,
                       const QString& status) {
  _property_work_dir_setter(QFileInfo(path).path());
  announcePath("path_input", path);
  announcePath("path_matricial", converted.matricialPath);
  announcePath("path_xml", converted.xmlPath);
  _property_input_name_setter(fileName);
  _property_individuals_setter(QVariant(converted.individuals));
  _property_dovelitions_setter(QVariant(converted.dovelitions));
  study_ = converted.study;
  setUnsavedEdit(false);
  _property_dovel_setter(converted.dataset);
  _property_ready_setter(true);
  _property_status_setter(status);
}

// The panes reload on every successful open, so a file path notifies also when it is unchanged.
void AppModel::announcePath(const char* property, const QString& path) {
  const PropertyRef reference = *properties()[QString::fromLatin1(property)];
  if (PropertyTraits<QString>::equal(reference.value().toString(), path)) {
    reference.update();
  } else {
    reference.setValue(path);
  }
}

void AppModel::save(const QString& destination, const DovelType& type) {
  if (type == DovelType::Matricial && study_ &&
      dovel::formToHold(study_->dovel, dovel::Form::Matricial) != dovel::Form::Matricial) {
    // Refused, in the library's words and before any byte is written: the file stays as it was.
    dovel::writeStudy(study_->dovel, dovel::Form::Matricial, localPath(destination));
  }
  const QString source = type == DovelType::Matricial ? _property_path_matricial_getter()
                                                      : _property_path_xml_getter();
  if (source.isNull()) {
    throw dovel::FileError("There is no converted " + text(type.description()) +
                           " file to save: no file has been opened");
  }
  copyFile(source, destination);
  setUnsavedEdit(false);
  _property_status_setter("Successfully saved " + type.description() +
                          " file: " + shorten(QFileInfo(destination).fileName()));
}

}  // namespace gui
