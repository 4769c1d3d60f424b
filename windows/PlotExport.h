#pragma once
// What the plotting windows share to let their contents leave: the file the user chooses, the
// one safe write with its error box, the command line's numbers, and a picture written as SVG
// or PNG or put on the clipboard.

#include "platform/Host.h"
#include "platform/Picture.h"

#include <functional>
#include <iosfwd>
#include <string>

// The file the user chose in the save dialog, once an existing one may be overwritten; empty
// when there is none.
std::string ChooseExportFile(platform::FileDialog& dialog);
// Writes the file through the safe write and shows "Cannot write PATH: REASON" on failure;
// true when every byte is in place.
bool WriteExportFile(const std::string& path, const std::function<void(std::ostream&)>& write);
// A number as the command line's CSV writes it.
void WriteCsvNumber(std::ostream& out, double v);

// Writes the picture to a file the user chooses: SVG for a name ending ".svg", else PNG.
void ExportPicture(const platform::Picture& picture, platform::FileDialog& dialog);
// Writes the picture to path, as ExportPicture does once the file is chosen.
bool WritePictureFile(const platform::Picture& picture, const std::string& path);
