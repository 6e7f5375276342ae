// PNG pictures through Qt's SVG renderer, for a `dovel` built with the desktop parts. The program
// has no window, so Qt draws on its off-screen platform whatever the environment says.
#include <QByteArray>
#include <QGuiApplication>
#include <memory>
#include <string>

#include "common/svg_picture.h"
#include "dovel_parser/base/errors.h"
#include "dovel_parser/cli/png_render.h"

namespace cli {

namespace {

// Fonts need an application object; one is made the first time a picture is drawn.
void ensureApplication() {
  if (QCoreApplication::instance()) return;
  // Qt's remarks about its environment are no business of the command line's user; failures to
  // draw are reported as errors below.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  static int argc = 3;
  static char name[] = "dovel";
  static char option[] = "-platform";
  static char platform[] = "offscreen";
  static char* argv[] = {name, option, platform, nullptr};
  static const std::unique_ptr<QGuiApplication> application =
      std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

bool pngRenderingAvailable() noexcept {
  return true;
}

std::string renderPng(std::string_view svg, double dpi) {
  ensureApplication();
  const common::SvgPng picture =
      common::svgToPng(QByteArray(svg.data(), static_cast<qsizetype>(svg.size())), dpi);
  switch (picture.outcome) {
    case common::SvgPng::Outcome::Drawn:
      break;
    case common::SvgPng::Outcome::Unreadable:
      throw dovel::Error("the picture could not be drawn as PNG");
    case common::SvgPng::Outcome::TooLarge:
      throw dovel::Error("the picture is too large to draw as PNG (" +
                         std::to_string(picture.size.width()) + " by " +
                         std::to_string(picture.size.height()) + " pixels)");
    case common::SvgPng::Outcome::NotEncoded:
      throw dovel::Error("the picture could not be encoded as PNG");
  }
  return std::string(picture.png.constData(), static_cast<std::size_t>(picture.png.size()));
}

}  // namespace cli
