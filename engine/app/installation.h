// The installation sequence run by Next on the folder page: settings, the ReadMe, every file
// of the archive under the progress window, the product's registry entries, the shortcuts,
// and the first snapshot of the system.
#pragma once

// True when the archive was extracted completely and not cancelled (the snapshot's outcome
// does not count). On false the user has been told and the program is to end.
bool RunInstallation();

// The files copied straight from the installation disk into TargetDir, each under the name
// it has on the disk; a file that cannot be opened is skipped.
void CopyLooseFiles();
// The uninstall entry and the App Paths keys of the product's programs; failures are silent.
void RegisterProduct();
// The seven shortcuts in the Programs menu's product folder and the two in Startup; each is
// tried even when another failed.
void CreateProductShortcuts();
