// The style sheet and the script that the report page carries inline. They are fixed texts, so the
// page's Content-Security-Policy allows exactly them by their digests.
#pragma once

#include <string_view>

namespace dovel {

// For the screen and for print: each section on its own pages, the figure scaled to the page.
std::string_view reportStyle();
// Sorting and filtering of the tables, the agreement index chosen, and the figure's highlights.
// It reads the page's data from the element `report-data` (JSON) and works on the markup only.
std::string_view reportScript();

}  // namespace dovel
