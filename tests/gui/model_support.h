// What the tests of the application model share: reading and writing whole files, the model's
// properties and temporary folder as values to compare before and after an action, and the file
// error an action raises with its causes.
#pragma once

#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <exception>
#include <functional>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/gui/model.h"

namespace model_support {

inline QByteArray readBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray("<cannot read " + path.toUtf8() + ">");
  return file.readAll();
}

// A QVERIFY inside: the calling test stops at a file that cannot be written.
inline void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(file.write(bytes), bytes.size());
}

// A study named `name` (in the file of that name in lower case, in `folder`) of 48 individuals in
// three dovelitions: "many" and "again" in 24 pairs (more subsets than the picture has colours),
// "lumped" keeps the first 8 pairs and lumps the other 32 individuals in one subset, so that
// those 32 change companions and the first 16 do not. "many" and "again" agree on all 24 pairs.
inline QString writePairedStudy(const QTemporaryDir& folder, const QString& name) {
  QString text = "begin dovel;\n\nproject_name = " + name +
                 ";\n\ndate = 2024-05-01;\n\n"
                 "n_dovelitions = 3 : many / lumped / again;\n\nn_individuals = 48 / 48 / 48;\n\n"
                 "n_subsets = 24 / 9 / 24;\n\nindividual_assignment = \n";
  for (int i = 0; i < 48; ++i) {
    const int pair = i / 2 + 1;
    text += QString("I%1 : %2 / %3 / %2")
                .arg(i + 1, 3, 10, QChar('0'))
                .arg(pair)
                .arg(i < 16 ? pair : 9);
    text += i == 47 ? " ;\n\nend;\n" : "\n";
  }
  const QString path = folder.filePath(name.toLower() + ".dovel");
  writeBytes(path, text.toUtf8());
  return path;
}

// Each named property of the model with its value, as text; the dataset by its address, so that
// a new dataset shows even when it holds the same.
inline QStringList snapshot(gui::AppModel& model, const QStringList& names) {
  QStringList values;
  for (const QString& name : names) {
    const QVariant value = (*model.properties()[name]).value();
    QString shown = value.isValid() ? value.toString() : QStringLiteral("null");
    if (name == "dovel" && value.isValid()) {
      shown = QString::number(reinterpret_cast<quintptr>(value.value<DovelPtr>().get()));
    }
    values.append(name + "=" + shown);
  }
  return values;
}

// The files of a folder (the model's temporary folder), with their content.
inline QMap<QString, QByteArray> folderContent(const QString& path) {
  QMap<QString, QByteArray> content;
  const QDir folder(path);
  for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    content.insert(name, readBytes(folder.filePath(name)));
  }
  return content;
}

// The file error an action that must fail raised: its message, and the kind and message of each
// link of its chain, causes first. Another kind of error, or none, shows in `message` and leaves
// the chain empty, so that a comparison with the expected message fails and says what happened.
struct FileFailure {
  QString message;
  QStringList kinds;
  QStringList chain;
};

inline FileFailure fileFailureOf(const std::function<void()>& action) {
  FileFailure failure;
  try {
    action();
    failure.message = QStringLiteral("no error");
  } catch (const dovel::FileError& error) {
    failure.message = QString::fromStdString(error.what());
    for (const dovel::ErrorLink& link : dovel::errorChain(error)) {
      failure.kinds.append(QString::fromStdString(link.kind));
      failure.chain.append(QString::fromStdString(link.message));
    }
  } catch (const std::exception& error) {
    failure.message = "unexpected kind of error: " + QString::fromStdString(error.what());
  }
  return failure;
}

}  // namespace model_support
