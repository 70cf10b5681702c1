#pragma once

#include <string>

// The row height and the greatest row height as the gallery's plugin reads them from the page,
// so that the host sizes its grid copies for the rows the page shows and `swhost set` takes only
// what the plugin takes.

// The plugin's own row height, which it lays out instead of one it refuses (below 1).
constexpr int kPluginRowHeight = 120;

// The row height the plugin lays out for the setting.
constexpr int PluginRowHeight(int rowHeight)
{
    return rowHeight > 0 ? rowHeight : kPluginRowHeight;
}

// Reads a greatest row height as the plugin does: "false" for none, otherwise a number of pixels
// ("300", "300px", "300 px", "12.5") or a percentage of the row height ("200%"), with spaces or
// tabs around its parts. False for any other text, which the plugin refuses (it then has no
// limit). Otherwise limit says whether there is one, and pixels gives it for rowHeight: never
// below the row height.
bool ReadMaxRowHeight(const std::string& text, int rowHeight, bool& limit, double& pixels);
