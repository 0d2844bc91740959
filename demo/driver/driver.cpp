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
//
// FIELD is one of user-name, user-company, folder, readme, run. With NORVO_DESKTOP set the
// driver works on that desktop (the Wine virtual desktop the setup runs in).

#include <windows.h>

#include <prsht.h>
#include <shlobj.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "resources/resource_ids.h"

namespace {

const char kDialogClass[] = "#32770";
const char kBoxCaption[] = "Norvo Setup Program";
const DWORD kPollMs = 100;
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

struct Search {
    const char* Caption;
    const char* TextPart; // the box's text must contain it when not null
    HWND Found;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM param)
{
    Search* search = (Search*)param;
    char className[64] = "", caption[256] = "";
    if (!IsWindowVisible(window) || GetClassNameA(window, className, sizeof(className)) == 0
        || lstrcmpA(className, kDialogClass) != 0)
        return TRUE;
    GetWindowTextA(window, caption, sizeof(caption));
    if (lstrcmpA(caption, search->Caption) != 0)
        return TRUE;
    if (search->TextPart != nullptr) {
        char text[1024] = "";
        GetDlgItemTextA(window, IDC_BOX_TEXT, text, sizeof(text));
        if (strstr(text, search->TextPart) == nullptr)
            return TRUE;
    }
    search->Found = window;
    return FALSE;
}

HWND FindDialogNow(const char* caption, const char* textPart = nullptr)
{
    Search search = {caption, textPart, nullptr};
    EnumWindows(FindDialog, (LPARAM)&search);
    return search.Found;
}

HWND WaitForDialog(const char* caption, DWORD limitMs, const char* textPart = nullptr)
{
    for (DWORD waited = 0;; waited += kPollMs) {
        HWND found = FindDialogNow(caption, textPart);
        if (found != nullptr || waited >= limitMs)
            return found;
        Sleep(kPollMs);
    }
}

DWORD Seconds(const char* text)
{
    return (DWORD)strtoul(text, nullptr, 10) * 1000;
}

// The wizard showing the page with this title, and that page.
bool FindPage(const char* title, HWND* sheet, HWND* page)
{
    *sheet = FindDialogNow(title);
    *page = *sheet != nullptr ? (HWND)SendMessageA(*sheet, PSM_GETCURRENTPAGEHWND, 0, 0)
                              : nullptr;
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
        for (DWORD waited = 0; FindDialogNow(args[2]) != nullptr; waited += kPollMs) {
            if (waited >= Seconds(args[3])) {
                fprintf(stderr, "driver: '%s' still up after %s s\n", args[2], args[3]);
                return 1;
            }
            Sleep(kPollMs);
        }
        return 0;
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
        // Posted: the page's answer may open a box that this step must not wait for.
        PostMessageA(sheet, PSM_PRESSBUTTON, (WPARAM)button, 0);
        return 0;
    }
    if (lstrcmpA(command, "answer") == 0 && count == 5) {
        int button;
        if (!Lookup(kAnswers, args[3], &button))
            return 1;
        HWND box = WaitForDialog(kBoxCaption, Seconds(args[4]), args[2]);
        HWND control = box != nullptr ? GetDlgItem(box, button) : nullptr;
        if (control == nullptr) {
            fprintf(stderr, "driver: no box saying '%s' with a %s button within %s s\n",
                    args[2], args[3], args[4]);
            return 1;
        }
        PostMessageA(control, BM_CLICK, 0, 0);
        return 0;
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
             waited += kPollMs) {
            desktop = OpenDesktopA(desktopName, 0, FALSE, GENERIC_ALL);
            if (desktop == nullptr)
                Sleep(kPollMs);
        }
        if (desktop == nullptr || !SetThreadDesktop(desktop)) {
            fprintf(stderr, "driver: cannot work on the desktop %s\n", desktopName);
            return 1;
        }
    }
    return Run(count, args);
}
