// The probe's runs, its dialogs seen from outside, and the dump read back.

#include "probe_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdio.h>
#include <string.h>

#include "crash/debug_dump.h"
#include "objects/file_stream.h"
#include "objects/resource_file_reader.h"

// Starts a faulting program in a scratch folder, works its dialogs from another process, and
// parses the dump it leaves. A ProbeRun holds the process handles behind the window waits, memory
// reads and module lookups, and takes its image addresses from PROBE.TXT. SaveDump needs the fault
// dialog to be up already and returns once the attempt is over. ReadDump then turns the file into
// entries in file order, and FieldReader consumes one entry's bytes from front to back, with a
// flag that stays set after an overrun.
const char* const kFaultCaption = "Pellam Internal Error";
const char* const kCommentCaption = "Save Debug Information";

namespace {

// Limit of a single wait. The polling loops add up their nominal sleeps, not elapsed time, so a
// busy machine can wait longer.
const DWORD kWaitMs = 30000;

// Parses the hex digits after "name=": "base=400000" gives 0x400000. A missing name gives 0.
ULONG_PTR RecordValue(const std::string& record, const char* name)
{
    size_t at = record.find(std::string(name) + "=");
    if (at == std::string::npos)
        return 0;
    return (ULONG_PTR)strtoull(record.c_str() + at + strlen(name) + 1, nullptr, 16);
}

} // namespace

ProbeRun::ProbeRun(const ScratchDir& dir, const char* scenario)
{
    std::string program = dir / "CRASHPRB.EXE";
    if (!CopyFixture("CRASHPRB.EXE", program)) {
        ADD_FAILURE() << "CRASHPRB.EXE could not be copied";
        return;
    }
    // A folder can serve several runs; a record left by an earlier one would end the wait below
    // with old addresses.
    DeleteFileA((dir / "PROBE.TXT").c_str());
    // Quoted, so that a space in the folder's path does not split the program name.
    std::string commandLine = "\"" + program + "\" " + scenario;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    // The probe of the run before may still be on its way out of the system, its image with
    // it (seen under Wine on a loaded machine): a start that fails is tried again for a while.
    bool started = false;
    DWORD error = 0;
    for (DWORD waited = 0; !started && waited < kWaitMs; waited += 100) {
        started = CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0,
                                 nullptr, dir.path().c_str(), &startup, &process_) != 0;
        if (!started) {
            error = GetLastError();
            Sleep(100);
        }
    }
    if (!started) {
        ADD_FAILURE() << "CRASHPRB.EXE did not start (error " << error << ")";
        // Keeps started() false and the destructor without a handle.
        process_ = {};
        return;
    }
    // The record is written before the fault, and the fault before any window.
    std::string record;
    // The wait on the process doubles as the 20 ms pause. When the probe has ended, the file is
    // read once more, as the record may have been written between the first read and the exit.
    for (DWORD waited = 0; waited < kWaitMs && record.find("function=") == std::string::npos;
         waited += 20) {
        record = ReadTextFile(dir / "PROBE.TXT");
        if (record.find("function=") == std::string::npos
            && WaitForSingleObject(process_.hProcess, 20) == WAIT_OBJECT_0)
            record = ReadTextFile(dir / "PROBE.TXT");
    }
    imageBase = RecordValue(record, "base");
    imageSize = RecordValue(record, "size");
    function = RecordValue(record, "function");
}

ProbeRun::~ProbeRun()
{
    EndProcess(&process_);
}

bool ProbeRun::HasWindow(const char* caption)
{
    // #32770 is the system's window class for dialogs and message boxes alike.
    return FindProcessWindow(process_.dwProcessId, "#32770", caption, true) != nullptr;
}

HWND ProbeRun::WaitForWindow(const char* caption)
{
    return WaitForProcessWindow(process_, "#32770", caption, true, kWaitMs);
}

DWORD ProbeRun::WaitForExit()
{
    // A run that never started also gives ~0u, without waiting.
    if (process_.hProcess == nullptr
        || WaitForSingleObject(process_.hProcess, kWaitMs) != WAIT_OBJECT_0)
        return ~0u;
    DWORD code = ~0u;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
}

std::string ProbeRun::ReadMemory(ULONG_PTR address, size_t size)
{
    std::string bytes(size, '\0');
    SIZE_T read = 0;
    // A failed read counts as no bytes, so callers must check the length of the result.
    if (!ReadProcessMemory(process_.hProcess, (const void*)address, &bytes[0], size, &read))
        read = 0;
    bytes.resize(read);
    return bytes;
}

bool ProbeRun::FindModule(ULONG_PTR address, std::string* name, ULONG_PTR* base)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, process_.dwProcessId);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    MODULEENTRY32 module;
    // Module32First fails unless the size is set beforehand.
    module.dwSize = sizeof(module);
    bool found = false;
    for (BOOL more = Module32First(snapshot, &module); more && !found;
         more = Module32Next(snapshot, &module)) {
        ULONG_PTR start = (ULONG_PTR)module.modBaseAddr;
        // Subtracting avoids an overflow of start + size at the top of the address space. A module
        // at 0x10000000 of size 0x5000 holds 0x10004FFF but not 0x10005000.
        if (start <= address && address - start < module.modBaseSize) {
            *name = module.szModule;
            *base = start;
            found = true;
        }
    }
    CloseHandle(snapshot);
    return found;
}

std::string BoxText(HWND box)
{
    // A message box gives its text control the id -1, 0xFFFF in 16 bits.
    return ItemText(box, 0xFFFF);
}

void Click(HWND dialog, int id)
{
    PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

FaultDialogState ReadFaultDialogState(HWND dialog)
{
    HWND save = GetDlgItem(dialog, 103);
    HWND terminate = GetDlgItem(dialog, 100);
    FaultDialogState state;
    state.saveEnabled = IsWindowEnabled(save) != 0;
    // The low four bits hold the button type; the other style bits must be masked off before
    // comparing.
    state.saveIsDefaultStyle = (GetWindowLongA(save, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
    state.terminateIsDefaultStyle =
        (GetWindowLongA(terminate, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
    // The high word tells whether there is a default button; only then is the low word its id.
    LRESULT defId = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    state.defaultId = HIWORD(defId) == DC_HASDEFID ? LOWORD(defId) : 0;
    return state;
}

SaveResult SaveDump(ProbeRun& probe, HWND dialog, const char* comment, bool ok, bool expectBox)
{
    SaveResult result;
    Click(dialog, 103);
    HWND commentDialog = probe.WaitForWindow(kCommentCaption);
    if (commentDialog == nullptr) {
        ADD_FAILURE() << "no \"" << kCommentCaption << "\" dialog";
        return result;
    }
    EXPECT_EQ(GetWindow(commentDialog, GW_OWNER), dialog) << "owned by the error dialog";
    // Sent, not posted: the text is in place before the click posted next is handled.
    SetDlgItemTextA(commentDialog, 101, comment);
    Click(commentDialog, ok ? IDOK : IDCANCEL);
    HWND box = nullptr;
    for (DWORD waited = 0; waited < kWaitMs && box == nullptr && expectBox; waited += 20) {
        // Success and failure differ by caption, so both are looked for and the caller judges
        // which one came.
        for (const char* caption : {"Information", "Error"}) {
            HWND found = FindProcessWindow(probe.processId(), "#32770", caption, true);
            if (found != nullptr) {
                box = found;
                result.caption = caption;
            }
        }
        Sleep(20);
    }
    if (box != nullptr) {
        result.text = BoxText(box);
        EXPECT_EQ(GetWindow(box, GW_OWNER), dialog) << "owned by the error dialog";
        Click(box, IDOK);
    }
    // The dump is written inside the button's click: a message sent to the dialog returns
    // once that is over and the dialog's own loop runs again.
    for (DWORD waited = 0; waited < kWaitMs && (IsWindow(commentDialog) || IsWindow(box));
         waited += 20)
        Sleep(20);
    SendMessageA(dialog, WM_NULL, 0, 0);
    return result;
}

std::string HexAddress(ULONG_PTR value)
{
    // Room for 16 digits and the terminator. 0x401000 becomes "00401000" in a 32-bit build.
    char text[20];
    snprintf(text, sizeof(text), "%0*llX", (int)sizeof(value) * 2, (unsigned long long)value);
    return text;
}

std::string HexShort(ULONG_PTR value)
{
    char text[20];
    snprintf(text, sizeof(text), "%llX", (unsigned long long)value);
    return text;
}

std::vector<DumpEntry> ReadDump(const std::string& path)
{
    std::vector<DumpEntry> entries;
    FileStream stream(path.c_str(), OpenRead);
    if (stream.Status != StreamOk)
        return entries;
    ResourceFileReader reader(&stream);
    if (reader.Open() != ResourceOpened)
        return entries;
    for (int32_t i = 0; i < reader.Index.Count; i++) {
        const ResourceEntry* entry = (const ResourceEntry*)reader.Index.At(i);
        DumpEntry read = {entry->Key(), entry->EntryKind, entry->EntryVersion, entry->Pos, ""};
        read.data.resize(entry->Size);
        // One unreadable entry discards them all, so a damaged dump is not taken for a shorter
        // one.
        if (reader.SeekTo(entry->Key()) == nullptr
            || (entry->Size != 0 && !stream.Read(&read.data[0], entry->Size)))
            return {};
        entries.push_back(read);
    }
    // The version marker holds no data and shares its position with the first entry.
    std::stable_sort(entries.begin(), entries.end(), [](const DumpEntry& a, const DumpEntry& b) {
        // At equal positions the empty entry goes first: a marker at 23 with 0 bytes precedes a
        // comment at 23 with 7.
        return a.pos != b.pos ? a.pos < b.pos : a.data.size() < b.data.size();
    });
    return entries;
}

// The pointer is into the caller's vector and lasts only while that is unchanged.
const DumpEntry* FindEntry(const std::vector<DumpEntry>& entries, const char* key)
{
    for (const DumpEntry& entry : entries)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

std::string FieldReader::Bytes(size_t count)
{
    // A short read still returns count bytes, all zero, and drops what was left: U32 with 3 bytes
    // remaining gives 0 and left() becomes 0, which ends loops that test it.
    if (count > left()) {
        overrun = true;
        pos_ = data_.size();
        return std::string(count, '\0');
    }
    std::string bytes = data_.substr(pos_, count);
    pos_ += count;
    return bytes;
}

uint8_t FieldReader::U8()
{
    return (uint8_t)Bytes(1)[0];
}

uint16_t FieldReader::U16()
{
    return Record<uint16_t>();
}

uint32_t FieldReader::U32()
{
    return Record<uint32_t>();
}

uint64_t FieldReader::U64()
{
    return Record<uint64_t>();
}

ULONG_PTR FieldReader::Pointer()
{
    return (ULONG_PTR)Record<DumpPointer>();
}

CONTEXT FieldReader::Context()
{
    CONTEXT context = {};
    // DumpContextSize must not exceed sizeof(CONTEXT), or the copy would run past the structure.
    std::string bytes = Bytes(DumpContextSize);
    memcpy(&context, bytes.data(), bytes.size());
    return context;
}

std::string FieldReader::CompactStr()
{
    uint32_t length = U8();
    // 0xFF and 0xFFFF announce a wider length. A text of 5 bytes starts with 05, one of 300 with
    // FF 2C 01, and one of exactly 255 with FF FF 00.
    if (length == 0xFF) {
        length = U16();
        if (length == 0xFFFF)
            length = U32();
    }
    return Bytes(length);
}
