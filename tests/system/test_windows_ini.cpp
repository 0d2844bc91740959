// Lines added to an INI file of the Windows directory, as the [Rename] lines of wininit.ini
// are.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "system/windows_ini.h"
#include "testbed.h"

namespace {

// AddIniLine on a file of the Windows directory of its own (wininit.ini belongs to the
// placement's tests).
TEST(TextFileModel, AddIniLineInTheWindowsDirectory)
{
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    std::string path = std::string(windows) + "\\NRVMODEL.INI";
    DeleteFileA(path.c_str());

    EXPECT_TRUE(AddIniLine("Rename", "NUL", "C:\\X.TMP", "NRVMODEL.INI"));
    EXPECT_EQ(ReadTextFile(path), "[Rename]\r\nNUL=C:\\X.TMP\r\n\r\n");
    ASSERT_TRUE(WriteTextFile(path, "[boot]\r\nshell=x\r\n[Rename]\r\nA=B\r\n\r\n\r\n"));
    EXPECT_TRUE(AddIniLine("Rename", "C:\\A.DLL", "C:\\X.TMP", "NRVMODEL.INI"));
    EXPECT_EQ(ReadTextFile(path),
              "[boot]\r\nshell=x\r\n\r\n[Rename]\r\nA=B\r\nC:\\A.DLL=C:\\X.TMP\r\n\r\n");
    DeleteFileA(path.c_str());

    std::string longName(MAX_PATH, 'N');
    EXPECT_FALSE(AddIniLine("Rename", "NUL", "C:\\X.TMP", longName.c_str()));
    EXPECT_FALSE(AddIniLine("Rename", "NUL", "C:\\X.TMP", "NOFOLDER\\NRVMODEL.INI"));
}

} // namespace
