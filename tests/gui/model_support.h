// What the tests of the application model share: reading and writing whole files, and the
// model's properties and temporary folder as values to compare before and after an action.
#pragma once

#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <QtTest>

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

}  // namespace model_support
