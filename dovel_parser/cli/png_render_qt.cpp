// PNG pictures through Qt's SVG renderer, for a `dovel` built with the desktop parts. The program
// has no window, so Qt draws on its off-screen platform whatever the environment says.
#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <memory>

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

std::string renderPng(std::string_view svg) {
  ensureApplication();
  QSvgRenderer renderer(QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
  if (!renderer.isValid()) throw dovel::Error("the picture could not be drawn as PNG");
  const QSize size = renderer.defaultSize();
  QImage image(size, QImage::Format_RGB32);
  if (image.isNull()) {
    throw dovel::Error("the picture is too large to draw as PNG (" + std::to_string(size.width()) +
                       " by " + std::to_string(size.height()) + " pixels)");
  }
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    renderer.render(&painter);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) throw dovel::Error("the picture could not be encoded as PNG");
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace cli
