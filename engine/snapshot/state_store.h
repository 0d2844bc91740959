// The system state store CHMSYSST.DAT and the snapshot driver that writes it, with NORVO.FIT,
// at the end of an installation: the change monitor's baseline of the system. Its entries
// and their records are in formats/statestore/state_store_format.h.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "formats/statestore/state_store_format.h"

class SnapshotWorker;

// What went wrong with a store; each has its message.
enum StateStoreResult {
    StoreOk = 0,
    StoreWriteError = -2,      // the store's stream failed: "Error writing %f file"
    StoreConfigError = -27,    // CONFIG.SYS exists but cannot be read: "Error reading %s file"
    StoreAutoexecError = -28,  // AUTOEXEC.BAT
    StoreSystemIniError = -29, // SYSTEM.INI
    StoreWinIniError = -30,    // WIN.INI
    StoreCreateError = -34,    // CHMSYSST.DAT cannot be created: "Error creating %f file"
};

extern const char StateStoreFileName[]; // "CHMSYSST.DAT"

// The driver, on the main thread, once the product's files are in place: points SourceDir
// at directory (the installation folder) for its duration, scans on the worker under the
// progress window, writes CHMSYSST.DAT into the change monitor's folder and, when the scan
// succeeded, NORVO.FIT into directory. True when CHMSYSST.DAT was written completely.
bool TakeSnapshot(const char* directory);

// The change monitor's folder (system/change_monitor.h), created with its parents when
// missing and then recorded in the product key; a folder that cannot be made is reported
// in a box. path (MaxPath bytes) may be null. False when the folder cannot be had.
bool EnsureChangeMonitorDir(char* path);

// At program start: keeps the scan's status text loaded for the whole run; Done releases it.
void StartSnapshotModule();
void DoneSnapshotModule();

// The stream types of the snapshot's records, once per process.
void RegisterSnapshotTypes();

// With the worker started: waits for the scan under window unless it has finished (the
// user's Cancel then gives false), then writes monitorDir + CHMSYSST.DAT and shows the
// error of a failed store. False on a cancel, a failed scan before the store, or a store
// error.
bool WriteStateStore(SnapshotWorker& worker, HWND window, const char* monitorDir);

// Writes the store at path after the scan, showing its phases and six steps in the
// progress window (may be null); a partly written file is deleted. A StateStoreResult.
int StoreSystemState(const char* path, HWND window);
