// The state of the desktop program and what it does with a file: open it (read it, convert it into
// both forms in a private folder, publish the result) and save one of the converted forms
// elsewhere. The window binds its widgets to the observable properties and calls `open` and
// `save`; the model knows nothing of windows.
#pragma once

#include <QMetaType>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

#include "dovel_parser/dovel.h"
#include "dovel_parser/gui/utility.h"

// The dataset travels through the `dovel` property as a shared pointer: compared by identity.
using DovelPtr = std::shared_ptr<dovel::Dovel>;
Q_DECLARE_METATYPE(DovelPtr)

namespace gui {

// The read of an opened file, shared by the model and whoever shows it.
using StudyPtr = std::shared_ptr<const dovel::ReadStudy>;

// The two converted forms, in this order: `DovelType::Matricial` and `DovelType::XML`.
class DovelType {
 public:
  static const DovelType Matricial;
  static const DovelType XML;

  QString description() const { return QString::fromLatin1(description_); }
  QString extension() const { return QString::fromLatin1(extension_); }
  // The text form of a member is its description.
  QString toString() const { return description(); }

  friend constexpr bool operator==(const DovelType& a, const DovelType& b) {
    return a.description_ == b.description_;
  }

 private:
  constexpr DovelType(const char* description, const char* extension)
      : description_(description), extension_(extension) {}

  const char* description_;
  const char* extension_;
};

// Constant: usable by any other unit at any time, also during start-up.
inline constexpr DovelType DovelType::Matricial{"Matricial Dovel", ".dovel"};
inline constexpr DovelType DovelType::XML{"Dovel-XML", ".xml"};

class AppModel : public PropertyObject {
  Q_OBJECT

  // Paths are texts; every property here is null until a file has been opened, except `status`
  // and `ready`.
  DOVEL_PROPERTY(QString, path_input)
  DOVEL_PROPERTY(QString, path_matricial)
  DOVEL_PROPERTY(QString, path_xml)
  DOVEL_PROPERTY(QString, work_dir)
  DOVEL_PROPERTY(QString, input_name)
  DOVEL_PROPERTY(QVariant, individuals)
  DOVEL_PROPERTY(QVariant, dovelitions)
  DOVEL_PROPERTY(QString, status)
  DOVEL_PROPERTY(bool, ready)
  DOVEL_PROPERTY(DovelPtr, dovel)

 public:
  // Creates the private temporary folder; a folder that cannot be created is an error
  // (dovel::FileError), since nothing could be opened without it.
  explicit AppModel(QObject* parent = nullptr);
  ~AppModel() override;

  // Reads the file, writes both converted forms into the temporary folder, then publishes the
  // new state. On any failure raises dovel::FileError "Could not open file: " and the file name,
  // with the failure nested as its cause, and changes nothing: neither a property nor the
  // converted files of the state being shown.
  void open(const QString& path);

  // Copies the converted file of that form to the destination, replacing it only once the whole
  // copy has been written, and reports it in `status`. A failure (dovel::FileError, with the file
  // system's message) leaves the destination and `status` as they were.
  void save(const QString& destination, const DovelType& type);

  // The read of the file opened last (with the places of its records, and for a Matricial file
  // its declarations), whose dataset is the one `dovel` holds: the tools on the open study take
  // it, so that they report on the very document that is shown. Null until a file is opened; it
  // changes just before `dovel` notifies.
  const StudyPtr& study() const noexcept { return study_; }

  // Puts an edited study in the place of the open one (the partitions window's consensus column):
  // writes both converted forms anew from its dataset, then announces them as `open` does
  // (`path_matricial`, `path_xml`, the counts, `dovel`) and sets `status` to `done`; the input's
  // path, folder and name stay, and the file on disk is not touched (a Save writes the edit). The
  // study must be a changed copy of the open one, never the same object. On a failure raises
  // dovel::FileError "Could not apply the change: " and what it was, with the failure nested as its
  // cause, and changes nothing.
  void edit(std::shared_ptr<dovel::ReadStudy> study, const QString& what, const QString& done);

  // Whether the study shown holds an edit (a consensus or a delimitation added) that no Save has
  // written yet: set by `edit`, cleared by a successful `open` or `save`.
  bool unsavedEdit() const noexcept { return unsavedEdit_; }

  // A name of 30 characters (code points) or more as its first 15, "..." and its last 15.
  static QString shorten(const QString& name);

  // The private temporary folder, removed with everything in it when the model goes.
  QString temp_path() const;

 private:
  struct Converted;
  Converted convert(const QString& path, const QString& fileName);
  void writeConverted(Converted& converted, const QString& fileName);
  void publish(const QString& path, const QString& fileName, const Converted& converted,
               const QString& status);
  void announcePath(const char* property, const QString& path);

  void setUnsavedEdit(bool unsaved);

  QTemporaryDir temp_dir;
  StudyPtr study_;
  bool unsavedEdit_ = false;

 signals:
  // The study came to hold an unsaved edit, or no longer does.
  void unsavedEditChanged(bool unsaved);
};

}  // namespace gui
