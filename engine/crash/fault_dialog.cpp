// The internal-error dialog 10180 and ShowFaultDialog, the common end of both hooks: the
// fault's description, its registers on request, one debug dump, then exit code 1.

#include "crash_handler.h"

#include <stdlib.h>

#include "debug_dump.h"
#include "resources/resource_ids.h"
#include "support/files.h"
#include "support/memory.h"
#include "support/paths.h"
#include "support/runtime.h"
#include "support/strings.h"
#include "toolhelp.h"
#include "ui/kit.h"
#include "ui/texts.h"

enum {
    ErrorKindAccessViolation = 11,
    ErrorKindLast = 23, // "External exception"; every kind above shows "Unknown"
    ErrorTextSize = 128,
    NameSize = 256,     // the engine's file name in the description
};

// The texts that show addresses: the i386 forms take numbers (%08lX), the x86_64 forms
// (IDS_*_WIDE in resource_ids.h) the hex digits as text.
#ifdef _WIN64
enum {
    TextAccessViolation = IDS_ACCESS_VIOLATION_WIDE,
    TextFaultDescription = IDS_FAULT_DESCRIPTION_WIDE,
    TextRegisters = IDS_REGISTERS_WIDE,
};
#else
enum {
    TextAccessViolation = IDS_ACCESS_VIOLATION,
    TextFaultDescription = IDS_FAULT_DESCRIPTION,
    TextRegisters = IDS_REGISTERS,
};
#endif

// Addresses and 64-bit registers as arguments of those texts.
class AddressArgs {
public:
    // With every digit of an address: 8 on i386, 16 on x86_64.
    MessageArg Padded(ULONG_PTR value) { return Arg(value, true); }
    // With as few digits as the value needs.
    MessageArg Short(ULONG_PTR value) { return Arg(value, false); }

private:
#ifdef _WIN64
    MessageArg Arg(ULONG_PTR value, bool padded)
    {
        if (used_ == MaxTexts)
            return (MessageArg) "";
        char* text = texts_[used_++];
        DWORD high = (DWORD)(value >> 32);
        DWORD low = (DWORD)value;
        if (padded)
            wsprintfA(text, "%08lX%08lX", high, low);
        else if (high != 0)
            wsprintfA(text, "%lX%08lX", high, low);
        else
            wsprintfA(text, "%lX", low);
        return (MessageArg)text;
    }
    enum { MaxTexts = 12 };
    char texts_[MaxTexts][17];
    int used_ = 0;
#else
    MessageArg Arg(ULONG_PTR value, bool) { return value; }
#endif
};

// Information words that the record does not carry read as 0.
static ULONG_PTR InformationWord(const EXCEPTION_RECORD* record, DWORD index)
{
    if (record == nullptr || index >= record->NumberParameters)
        return 0;
    return record->ExceptionInformation[index];
}

// The text of the error kind; for an access violation with the kind of access and its address.
static void ErrorText(const FaultInfo* fault, char* text, size_t size)
{
    if (fault->Kind != ErrorKindAccessViolation) {
        bool known = fault->Kind >= 1 && fault->Kind <= ErrorKindLast;
        LoadText(known ? IDS_ERROR_KIND_BASE + fault->Kind : IDS_ERROR_KIND_UNKNOWN, text,
                 (int)size);
        return;
    }
    // The first word is 1 for a write. A processor that refuses to execute a page says 8;
    // fetching an instruction is reading, as processors without that check report it.
    char access[ErrorTextSize];
    bool write = InformationWord(fault->Record, 0) == EXCEPTION_WRITE_FAULT;
    LoadText(write ? IDS_WRITE_ACCESS : IDS_READ_ACCESS, access, sizeof(access));
    AddressArgs wide;
    MessageArg arguments[] = {(MessageArg)access,
                              wide.Padded(InformationWord(fault->Record, 1))};
    FormatMessageText(text, size, TextId(TextAccessViolation), arguments);
}

struct ModuleSearch {
    ULONG_PTR Address;
    bool Found;
    ULONG_PTR Base;
    HMODULE Handle;
    char Name[MAX_MODULE_NAME32 + 1];
};

static bool MatchModule(const MODULEENTRY32* module, void* context)
{
    ModuleSearch* search = (ModuleSearch*)context;
    ULONG_PTR base = (ULONG_PTR)module->modBaseAddr;
    if (base > search->Address || base + module->modBaseSize <= search->Address)
        return false;
    search->Found = true;
    search->Base = base;
    search->Handle = module->hModule;
    StrCopyMax(search->Name, module->szModule, MAX_MODULE_NAME32);
    return true;
}

static const char* NamePart(const char* path)
{
    const char* slash = StrFindLastChar(path, '\\');
    return slash != nullptr ? slash + 1 : path;
}

// Names the module holding the error address (the fault module) and builds the description.
static void DescribeFault(FaultInfo* fault, char* description)
{
    char errorText[ErrorTextSize];
    ErrorText(fault, errorText, sizeof(errorText));

    char process[NameSize] = "";
    GetModuleFileNameA(nullptr, process, sizeof(process) - 1);

    ModuleSearch search = {};
    search.Address = (ULONG_PTR)fault->Address;
    ForEachModule(GetCurrentProcessId(), MatchModule, &search);
    ULONG_PTR relative = search.Address;
    if (search.Found) {
        fault->FaultModule = search.Handle;
        relative = search.Address - search.Base - 0x1000;
    } else {
        LoadText(IDS_ERROR_KIND_UNKNOWN, search.Name, sizeof(search.Name));
    }

    AddressArgs wide;
    MessageArg arguments[] = {(MessageArg)errorText, (MessageArg)NamePart(process),
                              (MessageArg)search.Name, wide.Short(relative),
                              wide.Padded(search.Address)};
    FormatMessageText(description, DescriptionSize, TextId(TextFaultDescription), arguments);
}

// The engine's directory followed by PTBUGn.PTD, n the first number no file has. Empty when
// the engine's path is unknown or leaves no room for the name.
static void ChooseDumpPath(char* dumpPath)
{
    dumpPath[0] = 0;
    char directory[MaxPath];
    DWORD length = GetModuleFileNameA(nullptr, directory, sizeof(directory));
    if (length == 0 || length >= sizeof(directory))
        return; // a cut path names no directory of ours
    directory[length] = 0;
    char* slash = StrFindLastChar(directory, '\\');
    if (slash == nullptr)
        return;
    slash[1] = 0;
    for (int number = 0;; number++) {
        char name[32];
        wsprintfA(name, "PTBUG%d.PTD", number);
        if (StrLength(directory) + StrLength(name) >= MaxPath) {
            dumpPath[0] = 0;
            return;
        }
        StrCopy(StrCopyEnd(dumpPath, directory), name);
        if (!FileExists(dumpPath))
            return;
    }
}

static void OnInitDialog(HWND dialog, FaultInfo* fault)
{
    SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)fault);

    char description[DescriptionSize];
    DescribeFault(fault, description);
    SetDlgItemTextA(dialog, IDC_FAULT_DESCRIPTION, description);

    ChooseDumpPath(fault->DumpPath);
    char format[MaxMessageText / 2];
    char note[MaxMessageText + 1]; // wsprintfA writes at most 1024 characters
    GetDlgItemTextA(dialog, IDC_FAULT_DUMP_NOTE, format, sizeof(format));
    wsprintfA(note, format, NamePart(fault->DumpPath));
    SetDlgItemTextA(dialog, IDC_FAULT_DUMP_NOTE, note);

    EnableWindow(GetDlgItem(dialog, IDC_FAULT_DETAILS), fault->Context != nullptr);
}

static void ShowRegisters(HWND dialog, const CONTEXT* c)
{
#ifdef _WIN64
    const ULONG_PTR general[] = {c->Rdi, c->Rsi, c->Rbx, c->Rdx, c->Rcx, c->Rax, c->Rbp, c->Rip,
                                 c->Rsp};
#else
    const ULONG_PTR general[] = {c->Edi, c->Esi, c->Ebx, c->Edx, c->Ecx, c->Eax, c->Ebp, c->Eip,
                                 c->Esp};
#endif
    AddressArgs wide;
    MessageArg arguments[] = {
        c->SegGs, c->SegFs, c->SegEs, c->SegDs,
        wide.Padded(general[0]), wide.Padded(general[1]), wide.Padded(general[2]),
        wide.Padded(general[3]), wide.Padded(general[4]), wide.Padded(general[5]),
        wide.Padded(general[6]), wide.Padded(general[7]), c->SegCs,
        c->EFlags, wide.Padded(general[8]), c->SegSs,
    };
    char text[MaxMessageText + 1];
    char caption[ErrorTextSize];
    FormatMessageText(text, sizeof(text), TextId(TextRegisters), arguments);
    MessageBoxA(dialog, text, LoadText(IDS_EXCEPTION_INFORMATION, caption, sizeof(caption)),
                MB_TASKMODAL | MB_ICONINFORMATION);
}

// After a saved dump: the save button goes grey and Enter means "&Terminate".
static void MakeTerminateTheDefault(HWND dialog)
{
    HWND save = GetDlgItem(dialog, IDC_FAULT_SAVE_DUMP);
    HWND terminate = GetDlgItem(dialog, IDC_FAULT_TERMINATE);
    SendMessageA(dialog, DM_SETDEFID, IDC_FAULT_TERMINATE, 0);
    SendMessageA(save, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SendMessageA(terminate, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    SendMessageA(dialog, WM_NEXTDLGCTL, (WPARAM)terminate, TRUE);
    EnableWindow(save, FALSE);
}

static bool OnCommand(HWND dialog, int id)
{
    FaultInfo* fault = (FaultInfo*)GetWindowLongPtrA(dialog, DWLP_USER);
    switch (id) {
    case IDC_FAULT_TERMINATE:
        EndDialog(dialog, IDC_FAULT_TERMINATE);
        return true;
    case IDC_FAULT_DETAILS:
        if (fault->Context != nullptr)
            ShowRegisters(dialog, fault->Context);
        return true;
    case IDC_FAULT_SAVE_DUMP:
        if (IsWindowEnabled(GetDlgItem(dialog, IDC_FAULT_SAVE_DUMP))
            && WriteDebugDump(dialog, fault))
            MakeTerminateTheDefault(dialog);
        return true;
    default:
        return false;
    }
}

static INT_PTR CALLBACK FaultDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog(dialog, (FaultInfo*)lParam);
        return TRUE;
    case WM_COMMAND:
        return OnCommand(dialog, LOWORD(wParam));
    default:
        return FALSE;
    }
}

[[noreturn]] static void ShowOutOfMemory()
{
    char text[MaxMessageText + 1];
    char caption[ErrorTextSize];
    MessageBoxA(nullptr, LoadText(IDS_FATAL_OUT_OF_MEMORY, text, sizeof(text)),
                LoadText(IDS_FATAL_ERROR, caption, sizeof(caption)),
                MB_SYSTEMMODAL | MB_ICONHAND);
    ExitProcess(1);
}

void ShowFaultDialog(int kind, void* address, EXCEPTION_RECORD* record, CONTEXT* context,
                     void* faultStack)
{
    // The dialog needs memory; running out of it gets the fixed box, and no dump.
    if (kind == ErrorKindOutOfMemory)
        ShowOutOfMemory();

    // A run-time error brings no exception pointers: an empty record and this thread's
    // registers, from the process heap, as the program's own heap may be the damaged part.
    if (record == nullptr) {
        record = (EXCEPTION_RECORD*)HeapAllocate(sizeof(EXCEPTION_RECORD));
        ZeroMemory(record, sizeof(EXCEPTION_RECORD));
    }
    if (context == nullptr) {
        context = (CONTEXT*)HeapAllocate(sizeof(CONTEXT));
        ZeroMemory(context, sizeof(CONTEXT));
        context->ContextFlags = CONTEXT_FULL | CONTEXT_SEGMENTS;
        GetThreadContext(GetCurrentThread(), context);
    }

    FaultInfo fault = {};
    fault.Record = record;
    fault.Context = context;
    fault.Kind = kind;
    fault.Address = address;
    fault.FaultModule = GetModuleHandleA(nullptr);
    fault.FaultStack = faultStack;
    DialogBoxParamA(KitInstance(), MAKEINTRESOURCEA(IDD_FAULT), nullptr, FaultDialogProc,
                    (LPARAM)&fault);
    exit(1);
}
