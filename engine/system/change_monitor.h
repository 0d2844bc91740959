// The change monitor's data directory, as the product key records it. Creating it is the
// snapshot's (EnsureChangeMonitorDir, snapshot/state_store.h), which reports its errors.
#pragma once

// The directory, with a trailing backslash, into path (MaxPath bytes): the product key's
// ChangeMonitor\Dir, or SourceDir + "CHGMON". False when it has no room for the backslash.
bool GetChangeMonitorDir(char* path);
// Records directory (without its trailing backslash) as the product key's ChangeMonitor\Dir.
// False when it was not written.
bool RecordChangeMonitorDir(const char* directory);
