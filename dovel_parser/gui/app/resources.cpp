/*
 * Maps entry names to lambdas that load a picture when its entry is read, so building the tables
 * at start-up opens no image. Kit pictures come through get_common, the program's own through
 * local.
 */
#include "dovel_parser/gui/app/resources.h"

#include "common/resources.h"
#include "common/widgets/graphics.h"
#include "dovel_parser/gui/app/skin.h"

namespace app::resources {

namespace {

// The dotted name of the package of these tables.
constexpr const char* tablesPackage = "dovel_parser.gui.app";

QString local(const QString& path) {
  return common::resources::get_local(package(), path);
}

}  // namespace

QString package() {
  const QString name = QString::fromLatin1(tablesPackage);
  // The last dot is at index 16, so the first 16 characters remain.
  return name.left(name.lastIndexOf(QLatin1Char('.')));
}

const ResourceLoader<QPixmap> pixmaps = {
    {"logo_project",
     [] { return QPixmap(common::resources::get_common("logos/orvinta-logo-64px.png")); }},
    {"logo_tool",
     [] { return QPixmap(VectorPixmap(local("logos/dovel.svg"), {}, skin::colormap_icon)); }},
};

// The lambdas read skin::colormap when called; copying it here could catch it before its own
// initialisation in another source file.
const ResourceLoader<QIcon> icons = {
    {"open",
     [] {
       return QIcon(
           VectorIcon(common::resources::get_common("icons/svg/open.svg"), skin::colormap));
     }},
    {"save",
     [] {
       return QIcon(
           VectorIcon(common::resources::get_common("icons/svg/save.svg"), skin::colormap));
     }},
    {"app", [] { return QIcon(local("logos/dovel.ico")); }},
};

}  // namespace app::resources
