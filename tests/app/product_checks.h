// Reading back what an installation of the product left: registry values, the shell's
// special folders and shortcuts. Shared by the installation's tests.
#pragma once

#include <string>

// The REG_SZ value of an HKEY_LOCAL_MACHINE key; "<no key>", "<no value>" or "<not text>"
// when it is not there as text. An empty name reads the key's default value.
std::string ReadValue(const std::string& keyPath, const char* name);

// The special folder (CSIDL_*) with a trailing backslash; "" when the shell does not know it.
std::string SpecialFolder(int id);

// The target of a shortcut as stored and its working folder, read through IShellLink
// (the caller has initialised COM); "<unreadable>" when the link cannot be loaded.
std::string LinkTarget(const std::string& linkPath, std::string* workingDir);

extern const char ProductKey[];
extern const char UninstallKey[];

// The uninstall entry and the three App Paths keys of a product installed into targetDir
// (ending in a backslash), appPath being the "Path" they should hold. GoogleTest checks.
void ExpectProductRegistered(const std::string& targetDir, const std::string& appPath);
// Nothing of the product where Windows or the user would find it: no product key (or, given
// storedHome, the key of an earlier installation holding that HomeDir and nothing of this
// one), no uninstall entry, no App Paths key, no shortcut (the Programs subfolder absent, no
// product link in Startup). GoogleTest checks.
void ExpectNothingRecorded(const std::string& storedHome = std::string());
// Removes the uninstall entry and the App Paths keys.
void RemoveProductRegistration();

// The seven shortcuts of the product's Programs subfolder and the two of Startup, each
// pointing at its file in targetDir and working there, read back through IShellLink
// (COM initialised by the caller); the Programs subfolder holds nothing else.
void ExpectProductShortcuts(const std::string& targetDir);
// Removes those shortcuts and the Programs subfolder.
void RemoveProductShortcuts();
