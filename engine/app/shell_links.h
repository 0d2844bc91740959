// The Windows shell services the engine uses: special folder paths, shortcut files and the
// folder browser. COM must be initialised on the calling thread.
#pragma once

#include <windows.h>

#include "ui/texts.h"

// buffer: MaxPath bytes, emptied first. False when the shell does not know the folder.
bool GetSpecialFolderPath(int folderId, char* buffer);

// Writes a shortcut file at linkPath (a full path ending in ".lnk"). Null texts are empty.
// False when the link object cannot be made or the file cannot be saved.
bool CreateShellLink(const char* linkPath, const char* target, const char* description,
                     const char* arguments, WORD hotkey, const char* iconPath, int iconIndex,
                     int showCommand, const char* workingDir);

// The product's shortcut folder + title + ".lnk", pointing at TargetDir + file with TargetDir
// as its working folder. folder ends with a backslash and is created when missing, without a
// question; an existing link of that name, even a read-only one, is replaced. False, with
// nothing made, when the link's or the target's path would not fit in a path.
bool CreateShortcut(const char* folder, MessageRef title, MessageRef file);

// The shell's folder browser rooted at My Computer. buffer (size bytes) holds the starting
// folder and receives the chosen one with a trailing backslash; true when one was chosen.
bool BrowseForFolder(HWND owner, const char* title, char* buffer, int size);
