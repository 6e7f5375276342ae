// Rasterising the SVG pictures of the command line into PNG. Only a `dovel` built with the
// desktop parts can: the library draws in SVG alone and knows nothing of Qt, and the rendering
// goes through Qt's SVG renderer, linked into the program only when the desktop parts are built.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// Whether this program was built with a renderer.
bool pngRenderingAvailable() noexcept;

// The PNG bytes of the SVG document, drawn on white at `dpi` dots per inch: its own size in
// pixels at 96, scaled by dpi / 96 otherwise, with the resolution recorded in the PNG. Raises
// dovel::Error when there is no renderer or the document cannot be drawn.
std::string renderPng(std::string_view svg, double dpi = 96);

}  // namespace cli
