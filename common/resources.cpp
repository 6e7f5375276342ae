/*
 * Turns dotted package names into folders under the Qt resource root and joins relative paths to
 * them. Each lookup rests on packageFolder, which checks the name and the folder but not the file.
 * The kit's own folder is kept after the first success, while other packages are checked at every
 * call.
 */
#include "common/resources.h"

#include <QDir>
#include <QStringList>
#include <stdexcept>

namespace common::resources {

namespace {

const QString root = QStringLiteral(":");

QString join(const QString& folder, const QString& path) {
  return path.isEmpty() ? folder : folder + QLatin1Char('/') + path;
}

}  // namespace

QString packageFolder(const QString& package) {
  const QStringList parts = package.split(QLatin1Char('.'));
  // Splitting an empty name gives one empty part, so it is refused here just like "a..b".
  for (const auto& part : parts) {
    if (part.isEmpty() || part.contains(QLatin1Char('/')))
      throw std::invalid_argument("Not a package name: \"" + package.toStdString() + "\"");
  }
  const QString folder = root + QLatin1Char('/') + parts.join(QLatin1Char('/'));
  if (!QDir(folder).exists())
    throw std::runtime_error("Package not found: " + package.toStdString());
  return folder;
}

QString get_common(const QString& path) {
  // Found once: the kit's pictures are part of every program that links the kit.
  static const QString folder = packageFolder(QStringLiteral("common.resources"));
  return join(folder, path);
}

QString get_local(const QString& package, const QString& path) {
  return join(packageFolder(package), path);
}

QString get(const QString& path) {
  return get_common(path);
}

QString get(const QString& package, const QString& path) {
  return get_local(package, path);
}

}  // namespace common::resources
