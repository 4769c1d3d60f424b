#pragma once
// What the workbench remembers for the user between sessions: where its windows were, the
// folder last used for workbench files and the workbenches opened or saved last. The host
// keeps them (the desktop's settings); none of it goes into a workbench file.

#include "windows/WindowArrangement.h"

#include <cstddef>
#include <string>
#include <vector>

namespace prefs {

inline const char* const LastFolderKey = "Files/LastFolder";
inline const char* const RecentKey = "Files/Recent";
inline const char* const MainWindowKey = "Layout/Main";
// "0" hides the scopes' and analyzers' axis labels; anything else, nothing included, shows them.
inline const char* const AxisLabelsKey = "View/AxisLabels";
inline bool AxisLabelsOn(const std::string& setting) {
    return setting != "0";
}
inline const char* AxisLabelsSetting(bool on) {
    return on ? "1" : "0";
}
// The key of an instrument window of a model; kind is the instrument's record keyword.
std::string WindowKey(const std::string& title, const char* kind, const std::string& name);

constexpr std::size_t MaxRecentFiles = 8;
// path goes to the front of the list, once; the oldest beyond the limit drop out.
void AddRecentFile(std::vector<std::string>& files, const std::string& path);
// One path per line; a path with a line break cannot be kept and is left out.
std::string JoinLines(const std::vector<std::string>& lines);
std::vector<std::string> SplitLines(const std::string& text);
// The menu caption of entry index (0 based): a mnemonic digit and the path, whose own
// ampersands are doubled so the menu shows them.
std::string RecentCaption(std::size_t index, const std::string& path);

// "left,top,width,height".
std::string BoundsText(const ZvRect& r);
// False for anything but four integers with a positive width and height.
bool ParseBounds(const std::string& text, ZvRect& r);
// A remembered place is used only when its top left corner is on the screen as it is now.
bool StartsOnScreen(const ZvRect& r, int screenWidth, int screenHeight);

} // namespace prefs
