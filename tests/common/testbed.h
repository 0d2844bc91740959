// Helpers shared by the Windows test programs: where the test program and its fixtures lie,
// scratch folders on C: that are removed again, small file utilities.
#pragma once

#include <string>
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

// Starts program in its own folder with the given arguments and waits for it; its exit code, or ~0u when it
// could not be started or did not end within timeoutMs (it is then terminated).
DWORD RunProgram(const std::string& program, const std::string& arguments,
                 DWORD timeoutMs = 30000);

// What a console program wrote to its standard output and error, and its exit code.
struct CapturedRun {
    DWORD ExitCode; // ~0u when it could not be started or did not end within a minute
    std::string Output;
};
// Starts dir\program in dir with the given arguments, its output going to a file of dir.
CapturedRun RunCapturingOutput(const ScratchDir& dir, const std::string& program,
                               const std::string& arguments);
