// Helpers shared by the Windows test programs: where the test program and its fixtures lie,
// scratch folders on C: that are removed again, small file utilities.
#pragma once

#include <string>
#include <vector>
#include <windows.h>

// The folder of the running test program, ending in a backslash, in a form the program can
// open (the Wine prefix has no drive for the build tree).
std::string TestProgramDir();

// A fresh folder C:\norvo-tests\<suite>.<test>\ for the current test, removed on destruction.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; } // ends in a backslash
    std::string operator/(const char* name) const { return path_ + name; }

private:
    std::string path_;
};

void RemoveTree(const std::string& dir);
bool CreateDirectoryTree(const std::string& dir);
// Copies a file from the test program's folder.
bool CopyFixture(const char* fixtureName, const std::string& destination);
bool WriteTextFile(const std::string& path, const std::string& text);
std::string ReadTextFile(const std::string& path);
// The names of the files directly in dir (ending in a backslash), sorted.
std::vector<std::string> FilesIn(const std::string& dir);

// Starts program in its own folder with the given arguments and waits for it; its exit code, or ~0u when it
// could not be started or did not end within timeoutMs (it is then terminated).
DWORD RunProgram(const std::string& program, const std::string& arguments,
                 DWORD timeoutMs = 30000);

#ifdef _WIN32 // the native build's stand-in has no windows
// Ends a process the test started, if it still runs (exit code 99), waits for it and closes
// its handles; the record is then empty. An empty record is left alone.
void EndProcess(PROCESS_INFORMATION* process);

// A top-level window of the process with this class and caption (null caption: any caption),
// with visibleOnly only a visible one; null when there is none.
HWND FindProcessWindow(DWORD processId, const char* className, const char* caption,
                       bool visibleOnly);
// The same, waited for: looks every 50 ms until timeoutMs have passed or the process has
// ended; null then.
HWND WaitForProcessWindow(const PROCESS_INFORMATION& process, const char* className,
                          const char* caption, bool visibleOnly, DWORD timeoutMs = 30000);

// The text of a dialog's control, asked for with WM_GETTEXT, so that it also reads the
// controls of another process's dialogs; at most 1099 characters.
std::string ItemText(HWND dialog, int id);
#endif

// What a console program wrote to its standard output and error, and its exit code.
struct CapturedRun {
    DWORD ExitCode; // ~0u when it could not be started or did not end within a minute
    std::string Output;
};
// Starts dir\program in dir with the given arguments, its output going to a file of dir.
CapturedRun RunCapturingOutput(const ScratchDir& dir, const std::string& program,
                               const std::string& arguments);
