// Walks the setup wizard from outside, one step per run, so that scripts/demo can take a
// screenshot between steps. Every wait has a limit; a step that cannot be done ends with
// exit code 1 and says why on stderr.
//
//   driver wait TITLE SECONDS           a visible dialog with this caption (a wizard page,
//                                       the progress window) is up
//   driver gone TITLE SECONDS           no visible dialog with this caption is left
//   driver set TITLE FIELD TEXT         types TEXT into a field of the wizard's current page
//   driver check TITLE FIELD 0|1        unticks or ticks a box of the current page
//   driver press TITLE next|finish|cancel
//   driver answer TEXT BUTTON SECONDS   presses yes, no or ok on the setup's message box
//                                       whose text contains TEXT
//   driver summary                      lists what the installation left: files, registry
//                                       entries, shortcuts and the snapshot; exit 1 when the
//                                       product or its snapshot is missing
//   driver freeze ENGINE SECONDS        once the progress window is up and the background
//                                       shows the copying slide (bitmap 500 of ENGINE, the
//                                       engine's file), suspends the engine's threads so that
//                                       a screenshot can be taken, and prints its process id;
//                                       exit 1 when the moment did not come within SECONDS or
//                                       passed before it could be held
//   driver thaw PID                     resumes the threads of that process
//
// FIELD is one of user-name, user-company, folder, readme, run. With NORVO_DESKTOP set the
// driver works on that desktop (the Wine virtual desktop the setup runs in).

#include <windows.h>

#include <prsht.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "resources/resource_ids.h"
#include "wizard_driving.h"

namespace {

const DWORD kDesktopWaitMs = 30000;

struct Named {
    const char* Name;
    int Value;
};

const Named kFields[] = {
    {"user-name", IDC_USER_NAME}, {"user-company", IDC_USER_COMPANY},
    {"folder", IDC_FOLDER_EDIT},  {"readme", IDC_COMPLETE_README},
    {"run", IDC_COMPLETE_RUN},
};
const Named kButtons[] = {{"next", PSBTN_NEXT}, {"finish", PSBTN_FINISH},
                          {"cancel", PSBTN_CANCEL}};
const Named kAnswers[] = {{"yes", IDYES}, {"no", IDNO}, {"ok", IDOK}};

template <size_t N>
bool Lookup(const Named (&table)[N], const char* name, int* value)
{
    for (const Named& entry : table) {
        if (lstrcmpiA(entry.Name, name) == 0) {
            *value = entry.Value;
            return true;
        }
    }
    fprintf(stderr, "driver: unknown name '%s'\n", name);
    return false;
}

DWORD Seconds(const char* text)
{
    return (DWORD)strtoul(text, nullptr, 10) * 1000;
}

// The wizard showing the page with this title, and that page.
bool FindPage(const char* title, HWND* sheet, HWND* page)
{
    *sheet = FindVisibleDialog(title);
    *page = *sheet != nullptr ? CurrentPage(*sheet) : nullptr;
    if (*page == nullptr) {
        fprintf(stderr, "driver: the wizard does not show the page '%s'\n", title);
        return false;
    }
    return true;
}

bool PageControl(const char* title, const char* field, HWND* control)
{
    HWND sheet, page;
    int id;
    if (!Lookup(kFields, field, &id) || !FindPage(title, &sheet, &page))
        return false;
    *control = GetDlgItem(page, id);
    if (*control == nullptr)
        fprintf(stderr, "driver: the page '%s' has no %s\n", title, field);
    return *control != nullptr;
}

const char kProductKey[] = "Software\\Ostrand\\Norvo\\Version 1.0";
const char kMonitorKey[] = "Software\\Ostrand\\Norvo\\Version 1.0\\ChangeMonitor";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norvo 1.0";
// What the installation registers.
const char* const kInstalledKeys[] = {
    kProductKey,
    kMonitorKey,
    kUninstallKey,
    "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\norvo.exe",
    "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\nrvoagnt.exe",
    "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\hkeeper.exe",
};

// Prints the key's values; returns how many, or -1 when the key is missing.
int PrintKey(const char* path)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        printf("  HKLM\\%s: missing\n", path);
        return -1;
    }
    int count = 0;
    for (DWORD index = 0;; index++) {
        char name[256], value[1024];
        DWORD nameSize = sizeof(name), valueSize = sizeof(value) - 1, type = 0;
        LONG result = RegEnumValueA(key, index, name, &nameSize, nullptr, &type, (BYTE*)value,
                                    &valueSize);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS)
            continue;
        value[valueSize] = 0;
        printf("  HKLM\\%s\\%s = %s\n", path, nameSize != 0 ? name : "(default)",
               type == REG_SZ ? value : "(binary)");
        count++;
    }
    RegCloseKey(key);
    return count;
}

bool ReadValue(const char* path, const char* name, char* value, DWORD size)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    LONG result = RegQueryValueExA(key, name, nullptr, &type, (BYTE*)value, &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && type == REG_SZ && size > 1;
}

void AddBackslashTo(char* path, size_t size)
{
    size_t length = strlen(path);
    if (length > 0 && path[length - 1] != '\\' && length + 1 < size)
        lstrcatA(path, "\\");
}

// Lists the files matching pattern in folder (ending with a backslash), with their sizes;
// returns how many.
int PrintFiles(const char* folder, const char* pattern)
{
    char search[MAX_PATH * 2];
    wsprintfA(search, "%s%s", folder, pattern);
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(search, &found);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            continue;
        char path[MAX_PATH * 2];
        wsprintfA(path, "%s%s", folder, found.cFileName);
        printf("  %-64s %9lu bytes\n", path, (unsigned long)found.nFileSizeLow);
        count++;
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return count;
}

// The size of the file, or -1 when it is missing.
long FileSize(const char* folder, const char* name)
{
    char path[MAX_PATH * 2];
    wsprintfA(path, "%s%s", folder, name);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return -1;
    return (long)data.nFileSizeLow;
}

bool SpecialFolder(int id, const char* below, char* path)
{
    if (!SHGetSpecialFolderPathA(nullptr, path, id, FALSE))
        return false;
    AddBackslashTo(path, MAX_PATH);
    if (below != nullptr) {
        lstrcatA(path, below);
        lstrcatA(path, "\\");
    }
    return true;
}

int Summary()
{
    char home[MAX_PATH] = "";
    if (!ReadValue(kProductKey, "HomeDir", home, sizeof(home))) {
        fprintf(stderr, "driver: the product is not installed (no HomeDir in HKLM\\%s)\n",
                kProductKey);
        return 1;
    }
    AddBackslashTo(home, sizeof(home));
    char monitor[MAX_PATH] = "";
    if (!ReadValue(kMonitorKey, "Dir", monitor, sizeof(monitor)))
        lstrcpyA(monitor, home);
    AddBackslashTo(monitor, sizeof(monitor));
    char system[MAX_PATH] = "";
    GetSystemDirectoryA(system, sizeof(system));
    AddBackslashTo(system, sizeof(system));

    printf("Files installed:\n");
    int files = PrintFiles(home, "*.*");
    files += PrintFiles(system, "NRVOSYS.DLL");

    printf("Registry entries:\n");
    int values = 0;
    for (const char* key : kInstalledKeys) {
        int count = PrintKey(key);
        values += count > 0 ? count : 0;
    }

    printf("Shortcuts:\n");
    int shortcuts = 0;
    char folder[MAX_PATH];
    if (SpecialFolder(CSIDL_PROGRAMS, "Ostrand Norvo", folder))
        shortcuts += PrintFiles(folder, "*.lnk");
    if (SpecialFolder(CSIDL_STARTUP, nullptr, folder))
        shortcuts += PrintFiles(folder, "*.lnk");

    long table = FileSize(home, "NORVO.FIT");
    long store = FileSize(monitor, "CHMSYSST.DAT");
    printf("Snapshot:\n  %sNORVO.FIT %ld bytes\n  %sCHMSYSST.DAT %ld bytes\n", home, table,
           monitor, store);
    printf("In all: %d files, %d registry values, %d shortcuts\n", files, values, shortcuts);
    if (table < 0 || store < 0) {
        fprintf(stderr, "driver: the snapshot is missing\n");
        return 1;
    }
    return 0;
}

const char kProgressCaption[] = "Please wait...";
const int kSlideWidth = 504, kSlideHeight = 173, kSlideLift = 40;
const DWORD kSlidePollMs = 1; // the copy of the demo product takes moments
const DWORD kSlideStepMs = 2; // how long the held engine is let go at a time
const int kSampleColumns = 4, kSampleRows = 3;
const int kColourSlack = 24; // per channel: the screen may map the picture's colours

const int kSamples = kSampleColumns * kSampleRows;

// The colours of the engine's copying slide at a grid of points, and a 32-bit copy of the
// screen's slide panel to compare them with: one BitBlt per look, so that a look is quick and
// sees one moment. Load is false when the engine's file, its bitmap or the copy cannot be made.
struct Slide {
    POINT Points[kSamples] = {};
    COLORREF Expected[kSamples] = {};
    HDC Capture = nullptr;
    HBITMAP CaptureBitmap = nullptr;
    HGDIOBJ Previous = nullptr;
    const DWORD* Pixels = nullptr; // top-down rows of the copy
    bool Load(const char* engine);
    // How many of the points show the slide now.
    int Matching();
    ~Slide()
    {
        if (Previous != nullptr)
            SelectObject(Capture, Previous);
        if (Capture != nullptr)
            DeleteDC(Capture);
        if (CaptureBitmap != nullptr)
            DeleteObject(CaptureBitmap);
    }
};

bool Slide::Load(const char* engine)
{
    HMODULE module = LoadLibraryExA(engine, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr)
        return false;
    HBITMAP picture = (HBITMAP)LoadImageA(module, MAKEINTRESOURCEA(IDB_SLIDE_COPYING),
                                          IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    HDC memory = CreateCompatibleDC(nullptr);
    bool loaded = picture != nullptr && memory != nullptr;
    if (loaded) {
        HGDIOBJ previous = SelectObject(memory, picture);
        for (int i = 0; i < kSamples; i++) {
            int column = i % kSampleColumns, row = i / kSampleColumns;
            Points[i].x = kSlideWidth * (2 * column + 1) / (2 * kSampleColumns);
            Points[i].y = kSlideHeight * (2 * row + 1) / (2 * kSampleRows);
            Expected[i] = GetPixel(memory, Points[i].x, Points[i].y);
        }
        SelectObject(memory, previous);
    }
    if (memory != nullptr)
        DeleteDC(memory);
    if (picture != nullptr)
        DeleteObject(picture);
    FreeLibrary(module);
    if (!loaded)
        return false;

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = kSlideWidth;
    info.bmiHeader.biHeight = -kSlideHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    Capture = CreateCompatibleDC(nullptr);
    CaptureBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (Capture == nullptr || CaptureBitmap == nullptr)
        return false;
    Previous = SelectObject(Capture, CaptureBitmap);
    Pixels = (const DWORD*)bits;
    return true;
}

bool Near(COLORREF a, DWORD bgr)
{
    return abs(GetRValue(a) - (int)((bgr >> 16) & 0xFF)) <= kColourSlack
        && abs(GetGValue(a) - (int)((bgr >> 8) & 0xFF)) <= kColourSlack
        && abs(GetBValue(a) - (int)(bgr & 0xFF)) <= kColourSlack;
}

int Slide::Matching()
{
    // The background window puts the panel in the middle, lifted above the screen's centre.
    int left = (GetSystemMetrics(SM_CXSCREEN) - kSlideWidth) / 2;
    int top = (GetSystemMetrics(SM_CYSCREEN) - kSlideHeight) / 2 - kSlideLift;
    HDC screen = GetDC(nullptr);
    if (screen == nullptr)
        return 0;
    BOOL copied = BitBlt(Capture, 0, 0, kSlideWidth, kSlideHeight, screen, left, top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    GdiFlush();
    int matching = 0;
    for (int i = 0; copied && i < kSamples; i++)
        if (Near(Expected[i], Pixels[Points[i].y * kSlideWidth + Points[i].x]))
            matching++;
    return matching;
}

// Suspends (or resumes) every thread of the process; how many it reached.
int HoldThreads(DWORD processId, bool suspend)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    int held = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more;
         more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != processId)
            continue;
        HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
        if (thread == nullptr)
            continue;
        if ((suspend ? SuspendThread(thread) : ResumeThread(thread)) != (DWORD)-1)
            held++;
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
    return held;
}

// Under Wine a window's drawing reaches the screen when its thread gets round to it, so the
// engine is held at once when its progress window appears and then let go for a moment at a
// time until the screen shows the slide.
int Freeze(const char* engine, DWORD limitMs)
{
    Slide slide;
    if (!slide.Load(engine)) {
        fprintf(stderr, "driver: cannot read the slide of %s\n", engine);
        return 1;
    }
    HWND progress = nullptr;
    DWORD start = GetTickCount();
    while ((progress = FindVisibleDialog(kProgressCaption)) == nullptr) {
        if (GetTickCount() - start >= limitMs) {
            fprintf(stderr, "driver: no progress window within %lu s\n", limitMs / 1000);
            return 1;
        }
        Sleep(kSlidePollMs);
    }
    DWORD processId = 0;
    GetWindowThreadProcessId(progress, &processId);
    // One point may differ: a corner of another window, a colour mapped far.
    const int enough = kSamples - 1;
    int best = 0;
    for (;;) {
        HoldThreads(processId, true);
        if (!IsWindowVisible(progress))
            break;
        int matching = slide.Matching();
        best = matching > best ? matching : best;
        if (matching >= enough) {
            printf("%lu\n", (unsigned long)processId);
            return 0;
        }
        HoldThreads(processId, false);
        if (GetTickCount() - start >= limitMs)
            break;
        Sleep(kSlideStepMs);
    }
    HoldThreads(processId, false);
    fprintf(stderr,
            "driver: the progress window closed before the slide could be held (at best %d of "
            "%d points showed it)\n",
            best, kSamples);
    return 1;
}

int Run(int count, char** args)
{
    const char* command = count > 1 ? args[1] : "";
    if (lstrcmpA(command, "wait") == 0 && count == 4) {
        if (WaitForDialog(args[2], Seconds(args[3])) != nullptr)
            return 0;
        fprintf(stderr, "driver: '%s' did not appear within %s s\n", args[2], args[3]);
        return 1;
    }
    if (lstrcmpA(command, "gone") == 0 && count == 4) {
        if (WaitUntilGone(args[2], Seconds(args[3])))
            return 0;
        fprintf(stderr, "driver: '%s' still up after %s s\n", args[2], args[3]);
        return 1;
    }
    if (lstrcmpA(command, "set") == 0 && count == 5) {
        HWND control;
        if (!PageControl(args[2], args[3], &control))
            return 1;
        SendMessageA(control, WM_SETTEXT, 0, (LPARAM)args[4]);
        return 0;
    }
    if (lstrcmpA(command, "check") == 0 && count == 5) {
        HWND control;
        if (!PageControl(args[2], args[3], &control))
            return 1;
        SendMessageA(control, BM_SETCHECK, atoi(args[4]) != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
        return 0;
    }
    if (lstrcmpA(command, "press") == 0 && count == 4) {
        HWND sheet, page;
        int button;
        if (!Lookup(kButtons, args[3], &button) || !FindPage(args[2], &sheet, &page))
            return 1;
        PressSheetButton(sheet, button);
        return 0;
    }
    if (lstrcmpA(command, "answer") == 0 && count == 5) {
        int button;
        if (!Lookup(kAnswers, args[3], &button))
            return 1;
        if (AnswerSetupBox(args[2], button, Seconds(args[4])))
            return 0;
        fprintf(stderr, "driver: no box saying '%s' with a %s button within %s s\n", args[2],
                args[3], args[4]);
        return 1;
    }
    if (lstrcmpA(command, "freeze") == 0 && count == 4)
        return Freeze(args[2], Seconds(args[3]));
    if (lstrcmpA(command, "thaw") == 0 && count == 3) {
        if (HoldThreads((DWORD)strtoul(args[2], nullptr, 10), false) > 0)
            return 0;
        fprintf(stderr, "driver: no threads of process %s to resume\n", args[2]);
        return 1;
    }
    if (lstrcmpA(command, "summary") == 0 && count == 2)
        return Summary();
    fprintf(stderr, "driver: usage: see the head of demo/driver/driver.cpp\n");
    return 2;
}

} // namespace

int main(int count, char** args)
{
    const char* desktopName = getenv("NORVO_DESKTOP");
    if (desktopName != nullptr && *desktopName != 0) {
        // The desktop comes into being with the first program started on it.
        HDESK desktop = nullptr;
        for (DWORD waited = 0; desktop == nullptr && waited < kDesktopWaitMs;
             waited += DrivingPollMs) {
            desktop = OpenDesktopA(desktopName, 0, FALSE, GENERIC_ALL);
            if (desktop == nullptr)
                Sleep(DrivingPollMs);
        }
        if (desktop == nullptr || !SetThreadDesktop(desktop)) {
            fprintf(stderr, "driver: cannot work on the desktop %s\n", desktopName);
            return 1;
        }
    }
    return Run(count, args);
}
