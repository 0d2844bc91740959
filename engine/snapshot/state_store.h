// The system state store CHMSYSST.DAT and the snapshot driver that writes it, with NORVO.FIT,
// at the end of an installation: the change monitor's baseline of the system.
//
// CHMSYSST.DAT is a resource file (objects/resource_format.h) with these entries, in this
// order; a start-up file that does not exist has none:
//   .CONF    CONFIG.SYS of the boot drive, every byte, then 0x1A
//   .AUTOEX  AUTOEXEC.BAT of the boot drive, every byte, then 0x1A
//   .SYSI    SYSTEM.INI of the Windows directory, every byte, then 0x1A
//   .WINI    WIN.INI of the Windows directory, every byte, then 0x1A
//   .REG     the registry snapshot: a key list of two, HKEY_LOCAL_MACHINE and
//            HKEY_CURRENT_USER (registry_copy.h)
//   .FILES   the file information table, the same bytes as NORVO.FIT (file_table.h)
//   .VER     StoreVersionRecord, 11 bytes
#pragma once

#include <stdint.h>
#include <windows.h>

class SnapshotWorker;

#pragma pack(push, 1)
struct StoreVersionRecord {
    uint16_t Version;  // 0x0100, the file information table's
    uint8_t Kind;      // 0x84, the file information table's
    uint32_t TimeLow;  // when the store was written, FILETIME in UTC
    uint32_t TimeHigh;
};
#pragma pack(pop)
static_assert(sizeof(StoreVersionRecord) == 11, "the .VER entry is 11 bytes on disk");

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
