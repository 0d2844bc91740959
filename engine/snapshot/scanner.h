// The file system scanner: brings the file information table up to date with the local fixed
// drives, reporting each directory and a percentage through a callback that can cancel.
#pragma once

#include <stdint.h>

enum ScanProgressKind : uint8_t {
    ScanEnteringDirectory = 0, // value: the directory's path (const char*), valid in the call
    ScanDirectoryDone = 1,     // value: the percentage done, 0 to 100
    // value 0: asked before each further entry of a listing, so that a cancel is heard
    // between files, not only between directories; answered often, so answered cheaply
    ScanNextEntry = 2,
};

// Called on the scanning thread; a result of 0 asks the scanner to stop.
typedef int32_t (*ScanProgressProc)(uint8_t kind, uintptr_t value);

enum ScanResult {
    ScanCompleted = 0,
    ScanCancelled = -3,
};

// Reads NORVO.FIT when no use of the table is open (a file that cannot be read is replaced
// by a fresh scan, without a message), then walks every fixed drive from C: to Z:. On
// ScanCompleted the table's use count goes up by one; ReleaseFileInfoTable ends that use.
// progress may be null. Shows the long-path warning itself, on the calling thread.
int RefreshFileInfoTable(ScanProgressProc progress);

// The percentage reported after a directory, done of total bytes listed: 100 once done reaches
// total, also when total is 0 (the drives' used space could not be told); otherwise rounded.
uint32_t ScanPercent(double done, double total);
