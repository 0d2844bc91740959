// Shared test helpers.

#include "testbed.h"

#include <algorithm>

#include <gtest/gtest.h>

// Gives tests a clean directory of their own, simple file access, and ways to run a program and
// watch its windows. ScratchDir makes the directory and removes it again through the tree
// functions, and RunCapturingOutput runs a program inside it. Failures come back as plain values
// (false, an empty string, a null window or exit code ~0u), so the caller has to check them.
// Directory paths from TestProgramDir and ScratchDir end in a backslash, and a file name can be
// appended directly.
std::string TestProgramDir()
{
    char path[MAX_PATH * 2];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
    std::string dir(path, length);
    // Keeps the last backslash: "C:\t\tests.exe" becomes "C:\t\". Without a backslash, npos + 1
    // wraps to 0 and the whole string is erased.
    dir.erase(dir.rfind('\\') + 1);
    // Started by its Linux path, the program sees itself as unix\...: open that through \\?\.
    if (dir.compare(0, 5, "unix\\") == 0)
        dir = "\\\\?\\" + dir;
    return dir;
}

// The path depends only on the running test, so a second ScratchDir in the same test would wipe
// and share the first one's directory.
ScratchDir::ScratchDir()
{
    // Null when no test is running.
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    path_ = "C:\\norvo-tests\\";
    if (info != nullptr)
        path_ += std::string(info->test_suite_name()) + "." + info->name();
    else
        path_ += "scratch";
    // Names of parameterized tests contain '/', which Windows would take as a directory separator.
    for (char& c : path_)
        if (c == '/')
            c = '_';
    path_ += '\\';
    // Clears what an earlier run left behind if it ended before its destructor ran.
    RemoveTree(path_);
    CreateDirectoryTree(path_);
}

// Handles to files in the tree should be closed by now, since Windows will not delete a file
// opened without delete sharing.
ScratchDir::~ScratchDir()
{
    RemoveTree(path_);
}

// Works depth first, because Windows removes only empty directories. A missing directory is no
// error: the search finds nothing and the final removal fails quietly.
void RemoveTree(const std::string& dir)
{
    std::string base = dir;
    if (!base.empty() && base.back() != '\\')
        base += '\\';
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((base + "*").c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = data.cFileName;
            // Following these two would recurse into the same directory or its parent. In a
            // do-while loop, continue still evaluates the condition, so the search moves on.
            if (name == "." || name == "..")
                continue;
            std::string path = base + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                // DeleteFileA refuses read-only files.
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(search, &data));
        // An open search handle would keep the directory itself from being removed.
        FindClose(search);
    }
    RemoveDirectoryA(base.c_str());
}

bool CreateDirectoryTree(const std::string& dir)
{
    // Starts after the root, so the path must begin like "C:\". For "C:\a\b" it creates "C:\a" at
    // i = 4 and "C:\a\b" at i = 6.
    for (size_t i = 3; i <= dir.size(); i++) {
        if (i == dir.size() || dir[i] == '\\')
            CreateDirectoryA(dir.substr(0, i).c_str(), nullptr);
    }
    // Creating a directory that already exists fails, so those results are ignored and only the
    // final state counts. A plain file of that name gives false.
    DWORD attributes = GetFileAttributesA(dir.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CopyFixture(const char* fixtureName, const std::string& destination)
{
    std::string source = TestProgramDir() + fixtureName;
    // FALSE lets the copy replace an existing file.
    return CopyFileA(source.c_str(), destination.c_str(), FALSE) != 0;
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(file, text.data(), (DWORD)text.size(), &written, nullptr)
        && written == text.size();
    CloseHandle(file);
    return ok;
}

// A file that cannot be opened and an empty one both give an empty string.
std::string ReadTextFile(const std::string& path)
{
    std::string text;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return text;
    char buffer[4096];
    DWORD read = 0;
    // At the end of the file ReadFile succeeds with 0 bytes, which ends the loop.
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read != 0)
        text.append(buffer, read);
    CloseHandle(file);
    return text;
}

std::vector<std::string> FilesIn(const std::string& dir)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((dir + "*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(data.cFileName);
    } while (FindNextFileA(search, &data));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

// Returns ~0u both when the program cannot be started and when it is ended at the timeout.
DWORD RunProgram(const std::string& program, const std::string& arguments, DWORD timeoutMs)
{
    std::string commandLine = "\"" + program + "\" " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process;
    // The program runs in its own directory, not in that of the tests.
    std::string dir = program.substr(0, program.rfind('\\') + 1);
    if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        dir.c_str(), &startup, &process))
        return ~0u;
    DWORD exitCode = ~0u;
    if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &exitCode);
    else
        TerminateProcess(process.hProcess, ~0u);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return exitCode;
}

// Clears the structure at the end, so a second call returns at once.
void EndProcess(PROCESS_INFORMATION* process)
{
    if (process->hProcess == nullptr)
        return;
    if (WaitForSingleObject(process->hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process->hProcess, 99);
        // TerminateProcess only starts the termination; the wait lets the process really end
        // before the caller goes on.
        WaitForSingleObject(process->hProcess, 30000);
    }
    CloseHandle(process->hThread);
    CloseHandle(process->hProcess);
    *process = {};
}

namespace {

// Carries the criteria into the EnumWindows callback and the result back out. A null caption
// matches any caption.
struct WindowSearch {
    DWORD processId;
    const char* className;
    const char* caption;
    bool visibleOnly;
    HWND found;
};

// TRUE goes on to the next window, FALSE stops the enumeration at the first match.
BOOL CALLBACK MatchProcessWindow(HWND window, LPARAM param)
{
    WindowSearch* search = (WindowSearch*)param;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId != search->processId || (search->visibleOnly && !IsWindowVisible(window)))
        return TRUE;
    char className[256], caption[256];
    if (GetClassNameA(window, className, sizeof(className)) == 0
        || lstrcmpA(className, search->className) != 0)
        return TRUE;
    if (search->caption != nullptr) {
        GetWindowTextA(window, caption, sizeof(caption));
        if (lstrcmpA(caption, search->caption) != 0)
            return TRUE;
    }
    search->found = window;
    return FALSE;
}

} // namespace

HWND FindProcessWindow(DWORD processId, const char* className, const char* caption,
                       bool visibleOnly)
{
    WindowSearch search = {processId, className, caption, visibleOnly, nullptr};
    // EnumWindows also returns FALSE when the callback stops it, so only the found field tells the
    // result.
    EnumWindows(MatchProcessWindow, (LPARAM)&search);
    return search.found;
}

HWND WaitForProcessWindow(const PROCESS_INFORMATION& process, const char* className,
                          const char* caption, bool visibleOnly, DWORD timeoutMs)
{
    if (process.hProcess == nullptr)
        return nullptr;
    // Counts only the waits, not the time spent searching. A timeout of 120 looks three times, at
    // 0, 50 and 100; a timeout of 0 does not look at all.
    for (DWORD waited = 0; waited < timeoutMs; waited += 50) {
        HWND window = FindProcessWindow(process.dwProcessId, className, caption, visibleOnly);
        if (window != nullptr)
            return window;
        // Serves as the pause between two looks and gives up early once the process has ended.
        if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0)
            return nullptr;
    }
    return nullptr;
}

std::string ItemText(HWND dialog, int id)
{
    char text[1100] = "";
    GetDlgItemTextA(dialog, id, text, sizeof(text));
    return text;
}

CapturedRun RunCapturingOutput(const ScratchDir& dir, const std::string& program,
                               const std::string& arguments)
{
    CapturedRun result = {~0u, std::string()};
    std::string outputPath = dir / "captured-output.txt";
    // The child can use the file only if the handle is inheritable and CreateProcessA is told to
    // inherit handles; both are needed.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE output = CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE)
        return result;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    // Both streams share one handle and so one file position, which keeps output and errors in the
    // order they were written.
    startup.hStdOutput = output;
    startup.hStdError = output;
    std::string path = dir / program.c_str();
    std::string commandLine = "\"" + path + "\" " + arguments;
    PROCESS_INFORMATION process;
    if (CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                       dir.path().c_str(), &startup, &process)) {
        if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
            GetExitCodeProcess(process.hProcess, &result.ExitCode);
        else
            TerminateProcess(process.hProcess, ~0u);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(output);
    // Read in every case, so a program ended after 60 seconds still yields what it wrote, with
    // ExitCode left at ~0u.
    result.Output = ReadTextFile(outputPath);
    return result;
}
