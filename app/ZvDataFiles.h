#pragma once
// Where the files the workbench reads at run time are: the model pictures and descriptions
// and a default workbench (init.zvf). A build tree keeps them beside the executable; an
// installed Zelvo keeps them in share/zelvo next to the folder of the executable, so the
// prefix can be chosen at install time.

#include <string>

// The installed data folder for an executable in executableFolder, whether or not it exists.
std::string InstalledDataFolder(const std::string& executableFolder);
// The file name in executableFolder when it is there, else in the installed data folder when
// it is there; else the name in executableFolder, which then names the missing file.
std::string DataFile(const std::string& executableFolder, const std::string& name);

// The folder of model files under a data folder, beside the executable or installed.
inline constexpr const char* ModelFolderName = "models";
// The user's own model files: $XDG_DATA_HOME/zelvo/models, else ~/.local/share/zelvo/models;
// empty when neither can be known.
std::string UserModelFolder();

// The user's documents folder: XDG_DOCUMENTS_DIR of the user's user-dirs.dirs, else
// ~/Documents, else the home folder, whichever is a folder first; empty when none is.
std::string UserDocumentsFolder();
// The manual (README.md) beside the executable or in the installed documentation folder; empty
// when neither holds it.
std::string ManualFile(const std::string& executableFolder);
