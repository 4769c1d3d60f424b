/*
 * Turns recent files and window bounds into plain strings for a settings store, and back. The
 * recent list goes through AddRecentFile, then JoinLines for storing; SplitLines restores it and
 * RecentCaption makes its menu text. BoundsText and ParseBounds form a similar pair. No state is
 * kept here: callers own the lists and rectangles.
 */
#include "app/ZvPreferences.h"

#include <algorithm>
#include <charconv>

namespace prefs {

std::string WindowKey(const std::string& title, const char* kind, const std::string& name) {
    return "Layout/" + title + "/" + kind + "/" + name;
}

void AddRecentFile(std::vector<std::string>& files, const std::string& path) {
    if (path.empty() || path.find_first_of("\r\n") != std::string::npos) return;
    // Erasing first moves a listed path instead of repeating it: a, b, c with c added becomes c,
    // a, b.
    std::erase(files, path);
    files.insert(files.begin(), path);
    if (files.size() > MaxRecentFiles) files.resize(MaxRecentFiles);
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (line.find_first_of("\r\n") != std::string::npos) continue;
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        // Empty lines give no entry, so empty text gives an empty list.
        if (end > from) lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

// Index 0 with R&D.zvf gives "&1 R&&D.zvf".
std::string RecentCaption(std::size_t index, const std::string& path) {
    std::string caption = "&" + std::to_string(index + 1) + " ";
    for (char c : path) {
        if (c == '&') caption += '&';
        caption += c;
    }
    return caption;
}

std::string BoundsText(const ZvRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Width) +
           "," + std::to_string(r.Height);
}

bool ParseBounds(const std::string& text, ZvRect& r) {
    int values[4];
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int k = 0; k < 4; ++k) {
        if (k > 0) {
            if (p == end || *p != ',') return false;
            ++p;
        }
        // Accepts a minus sign but no leading blank or plus, and fails beyond the range of int.
        const auto [next, ec] = std::from_chars(p, end, values[k]);
        if (ec != std::errc() || next == p) return false;
        p = next;
    }
    if (p != end || values[2] <= 0 || values[3] <= 0) return false;
    // r is written only here, so a refused text leaves the caller's rectangle as it was.
    r = ZvRect{values[0], values[1], values[2], values[3]};
    return true;
}

bool StartsOnScreen(const ZvRect& r, int screenWidth, int screenHeight) {
    return r.Left >= 0 && r.Top >= 0 && r.Left < screenWidth && r.Top < screenHeight;
}

} // namespace prefs
