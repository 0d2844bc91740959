// Runs CRASHPRB.EXE from a scratch folder and drives its crash dialogs from outside through
// window messages; reads the debug dump it writes.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <stdint.h>
#include <string>
#include <vector>

#include "testbed.h"

extern const char* const kFaultCaption;   // "Pellam Internal Error"
extern const char* const kCommentCaption; // "Save Debug Information"

// One run of the probe, one fault. The destructor ends a probe that is still running.
class ProbeRun {
public:
    ProbeRun(const ScratchDir& dir, const char* scenario);
    ~ProbeRun();
    ProbeRun(const ProbeRun&) = delete;
    ProbeRun& operator=(const ProbeRun&) = delete;

    bool started() const { return process_.hProcess != nullptr; }
    // A visible dialog-class window of the probe with this caption; null when none came up
    // (or the probe ended) within the wait.
    HWND WaitForWindow(const char* caption);
    // Whether such a window is up now.
    bool HasWindow(const char* caption);
    // The probe's exit code; ~0u when it did not end within the wait.
    DWORD WaitForExit();
    // Reads the probe's memory while it is still up.
    std::string ReadMemory(ULONG_PTR address, size_t size);
    // The probe's module that holds address, from a module snapshot of its own; false when
    // none does.
    bool FindModule(ULONG_PTR address, std::string* name, ULONG_PTR* base);
    DWORD processId() const { return process_.dwProcessId; }
    DWORD mainThreadId() const { return process_.dwThreadId; }

    // From PROBE.TXT: the probe's image and the function the fault is in.
    ULONG_PTR imageBase = 0;
    ULONG_PTR imageSize = 0;
    ULONG_PTR function = 0;

private:
    PROCESS_INFORMATION process_ = {};
};

// The text of a message box (its static control).
std::string BoxText(HWND box);
// Posted, so that a button that opens a modal box does not hold the caller.
void Click(HWND dialog, int id);

// The fault dialog's own state, read from outside.
struct FaultDialogState {
    bool saveEnabled;
    bool saveIsDefaultStyle;
    bool terminateIsDefaultStyle;
    int defaultId; // DM_GETDEFID
};
FaultDialogState ReadFaultDialogState(HWND dialog);

// Presses "&Save Debug Dump...", types comment into dialog 10181 and presses OK or Cancel.
// With expectBox, waits for the box that follows and returns its caption and text (OK pressed
// on it); otherwise returns empty strings once the attempt is over.
struct SaveResult {
    std::string caption;
    std::string text;
};
SaveResult SaveDump(ProbeRun& probe, HWND dialog, const char* comment, bool ok = true,
                    bool expectBox = true);

// An address as the texts show it: every digit of the build's pointer, upper case (8 on i386,
// 16 on x86_64).
std::string HexAddress(ULONG_PTR value);
std::string HexShort(ULONG_PTR value);

// One entry of a resource file, read back with the kit's reader.
struct DumpEntry {
    std::string key;
    uint16_t kind;
    uint16_t version;
    uint32_t pos;
    std::string data;
};
// The entries in the order their data lie in the file (the order they were written); empty
// when the file is missing or the reader refuses it.
std::vector<DumpEntry> ReadDump(const std::string& path);
const DumpEntry* FindEntry(const std::vector<DumpEntry>& entries, const char* key);

// Reads the little-endian fields of an entry in order; reading past the end sets `overrun`.
class FieldReader {
public:
    explicit FieldReader(const std::string& data) : data_(data) {}
    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    uint64_t U64();
    ULONG_PTR Pointer(); // the build's DumpPointer
    CONTEXT Context();   // the build's dump CONTEXT (DumpContextSize bytes), the rest zero
    std::string CompactStr();
    std::string Bytes(size_t count);
    template <class T> T Record()
    {
        T value = {};
        std::string bytes = Bytes(sizeof(T));
        memcpy(&value, bytes.data(), bytes.size());
        return value;
    }
    size_t left() const { return data_.size() - pos_; }
    bool overrun = false;

private:
    std::string data_;
    size_t pos_ = 0;
};
