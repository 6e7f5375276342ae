// The `dovel` of a build without the desktop parts: there is no renderer for PNG pictures.
#include "dovel_parser/base/errors.h"
#include "dovel_parser/cli/png_render.h"

namespace cli {

bool pngRenderingAvailable() noexcept {
  return false;
}

std::string renderPng(std::string_view, double) {
  throw dovel::Error("PNG pictures need a dovel built with the desktop parts");
}

}  // namespace cli
