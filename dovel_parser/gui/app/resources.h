// The program's named pictures. Each entry makes a new object from its file every time it is
// read, so a widget owns what it asked for and nothing is cached.
#pragma once

#include <QIcon>
#include <QList>
#include <QPair>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace app::resources {

// A table of entry names, each with the function that makes its object.
template <typename Object>
class ResourceLoader {
 public:
  using Factory = std::function<Object()>;

  ResourceLoader(std::initializer_list<QPair<QString, Factory>> entries) : entries_(entries) {}

  // A new object for the entry, or no value when the table has no entry of that name.
  std::optional<Object> operator[](const QString& name) const {
    for (const auto& [known, make] : entries_)
      if (known == name) return make();
    return std::nullopt;
  }

  QStringList names() const {
    QStringList list;
    for (const auto& entry : entries_) list.append(entry.first);
    return list;
  }

 private:
  QList<QPair<QString, Factory>> entries_;
};

// The package that holds the program's own pictures: the package of this table without its last
// part, "dovel_parser.gui".
QString package();

// `logo_project` (the project logo of the kit) and `logo_tool` (the program's logo).
extern const ResourceLoader<QPixmap> pixmaps;

// `open` and `save` (tool bar icons of the kit) and `app` (the window icon).
extern const ResourceLoader<QIcon> icons;

}  // namespace app::resources
