// The installation sequence run by Next on the folder page: settings, the ReadMe, every file
// of the archive under the progress window, the product's registry entries, the shortcuts,
// and the first snapshot of the system.
#pragma once

#include <windows.h>

// True when the archive was extracted completely and not cancelled (the snapshot's outcome
// does not count). On false the user has been told and the program is to end.
bool RunInstallation();

class InstallArchive;

// The files copied straight from the installation disk into TargetDir, each under the name
// it has on the disk, hidden and system ones too; a file that cannot be opened is skipped.
// Each is written beside its destination and takes its name only when whole (placement.h),
// through archive's hooks. False when a file could not be copied whole: nothing of it is
// kept, and an older copy stays as it was.
bool CopyLooseFiles(InstallArchive& archive);
// The uninstall entry and the App Paths keys of the product's programs; failures are silent.
void RegisterProduct();
// The seven shortcuts in the Programs menu's product folder and the two in Startup; each is
// tried even when another failed.
void CreateProductShortcuts();
// Where shortcuts go: the shell's folder folderId (CSIDL_PROGRAMS, CSIDL_STARTUP) with a
// backslash, then the text of string subfolder unless it is 0, into path (MaxPath bytes).
// False, with path untouched, when the shell does not know the folder or the whole would not
// fit in a path.
bool ShortcutFolder(int folderId, UINT subfolder, char* path);
