// The Windows norpack.exe on an archive that the host norpack made (a set of small volumes):
// it lists and verifies it, extracts it byte for byte with time stamps and attributes, names
// the damage in a damaged copy, and builds a set of its own over it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testbed.h"

namespace {

// Runs NORPACK.EXE from dir; its exit code and output (~0u when it did not end).
CapturedRun RunNorpack(const ScratchDir& dir, const std::string& arguments)
{
    return RunCapturingOutput(dir, "NORPACK.EXE", arguments);
}

// The fixture's volumes (SETUP.I01, SETUP.I02 ... SETUP.IRF), in name order.
std::vector<std::string> FixtureVolumes()
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((TestProgramDir() + "norpack-fixture\\SETUP.I*").c_str(),
                                   &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

bool CopyFromFixture(const std::string& name, const std::string& destination)
{
    return CopyFixture(("norpack-fixture\\" + name).c_str(), destination);
}

uint32_t LocalDosTime(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    FILETIME written = {}, local = {};
    WORD date = 0, time = 0;
    if (file != INVALID_HANDLE_VALUE) {
        GetFileTime(file, nullptr, nullptr, &written);
        CloseHandle(file);
        FileTimeToLocalFileTime(&written, &local);
        FileTimeToDosDateTime(&local, &date, &time);
    }
    return (uint32_t)date << 16 | time;
}

class NorpackWine : public testing::Test {
protected:
    ScratchDir dir_;
    std::vector<std::string> volumes_ = FixtureVolumes();

    void SetUp() override
    {
        ASSERT_TRUE(CopyFixture("NORPACK.EXE", dir_ / "NORPACK.EXE"));
        ASSERT_GE(volumes_.size(), 3u); // small volumes: the files span several
        EXPECT_EQ(volumes_.front(), "SETUP.I01");
        EXPECT_EQ(volumes_.back(), "SETUP.IRF");
        CreateDirectoryTree(dir_ / "disk");
        for (const std::string& volume : volumes_)
            ASSERT_TRUE(CopyFromFixture(volume, dir_ / "disk\\" + volume.c_str())) << volume;
    }
};

TEST_F(NorpackWine, ListsVerifiesAndExtractsAnArchiveOfTheHostBuild)
{
    std::string archive = "\"" + (dir_ / "disk\\SETUP.I01") + "\"";
    CapturedRun list = RunNorpack(dir_, "list " + archive);
    EXPECT_EQ(list.ExitCode, 0u) << list.Output;
    EXPECT_NE(list.Output.find("Title: Norvo Wine Test"), std::string::npos) << list.Output;
    EXPECT_NE(list.Output.find("VER950.DLL"), std::string::npos) << list.Output;
    EXPECT_NE(list.Output.find("4.0.0.950"), std::string::npos) << list.Output;

    CapturedRun verify = RunNorpack(dir_, "verify " + archive);
    EXPECT_EQ(verify.ExitCode, 0u) << verify.Output;
    EXPECT_NE(verify.Output.find("sound: " + std::to_string(volumes_.size()) + " volumes, 3 files"),
              std::string::npos) << verify.Output;

    CapturedRun extract = RunNorpack(dir_, "extract " + archive + " out");
    ASSERT_EQ(extract.ExitCode, 0u) << extract.Output;
    struct Extracted {
        const char* path;
        const char* original;
        DWORD attributes;
    } files[] = {
        {"out\\target\\README.TXT", "test_norpack_wine.cpp", FILE_ATTRIBUTE_ARCHIVE},
        {"out\\system\\VER950.DLL", "VER950.DLL", FILE_ATTRIBUTE_ARCHIVE},
        {"out\\fullpath\\C\\norvo-tests\\NORPACK.TXT", "CMakeLists.txt",
         FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
    };
    for (const Extracted& file : files) {
        SCOPED_TRACE(file.path);
        std::string path = dir_ / file.path;
        std::string original = dir_ / file.original;
        ASSERT_TRUE(CopyFromFixture(file.original, original));
        EXPECT_TRUE(ReadTextFile(path) == ReadTextFile(original));
        EXPECT_EQ(GetFileAttributesA(path.c_str()), file.attributes);
        // The original's time, to the two seconds the archive keeps.
        std::string source = TestProgramDir() + "norpack-fixture\\" + file.original;
        EXPECT_EQ(LocalDosTime(path), LocalDosTime(source));
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL); // so the scratch folder goes
    }
}

TEST_F(NorpackWine, NamesTheDamageInADamagedCopy)
{
    // The last volume's trailer gives a size one byte too large.
    std::string last = dir_ / "disk\\SETUP.IRF";
    HANDLE file = CreateFileA(last.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD size = GetFileSize(file, nullptr), wrong = size + 1, done = 0;
    SetFilePointer(file, (LONG)size - 4, nullptr, FILE_BEGIN);
    WriteFile(file, &wrong, 4, &done, nullptr);
    CloseHandle(file);

    CapturedRun verify = RunNorpack(dir_, "verify \"" + (dir_ / "disk") + "\"");
    EXPECT_EQ(verify.ExitCode, 1u);
    EXPECT_NE(verify.Output.find("SETUP.IRF: has a trailer that gives its size as "
                                 + std::to_string(wrong) + " bytes, but it has "
                                 + std::to_string(size)),
              std::string::npos) << verify.Output;
}

// A build into the folder of the larger set: the new volume replaces the old one (read-only
// as it may be on a copied disk), the old set's other volumes go, and what norpack did not
// make stays.
TEST_F(NorpackWine, BuildsOverAnEarlierLargerSet)
{
    for (const char* source : {"fixture.txt", "test_norpack_wine.cpp", "VER950.DLL", "CMakeLists.txt"})
        ASSERT_TRUE(CopyFromFixture(source, dir_ / source)) << source;
    std::string disk = dir_ / "disk";
    ASSERT_TRUE(SetFileAttributesA((disk + "\\SETUP.I01").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(WriteTextFile(disk + "\\NOTES.TXT", "not a volume"));
    ASSERT_TRUE(CreateDirectoryA((disk + "\\SETUP.I98").c_str(), nullptr));

    CapturedRun build = RunNorpack(dir_, "build fixture.txt -o disk");
    ASSERT_EQ(build.ExitCode, 0u) << build.Output;
    EXPECT_NE(build.Output.find(std::to_string(volumes_.size() - 1)
                                + " volumes of an earlier, larger set removed"),
              std::string::npos) << build.Output;
    for (const std::string& volume : volumes_) {
        DWORD attributes = GetFileAttributesA((disk + "\\" + volume).c_str());
        EXPECT_EQ(attributes == INVALID_FILE_ATTRIBUTES, volume != "SETUP.I01") << volume;
    }
    EXPECT_EQ(ReadTextFile(disk + "\\NOTES.TXT"), "not a volume");
    DWORD kept = GetFileAttributesA((disk + "\\SETUP.I98").c_str());
    EXPECT_TRUE(kept != INVALID_FILE_ATTRIBUTES && (kept & FILE_ATTRIBUTE_DIRECTORY)) << "the folder stays";
    EXPECT_EQ(GetFileAttributesA((disk + "\\SETUP.I01.partial").c_str()), INVALID_FILE_ATTRIBUTES);

    CapturedRun verify = RunNorpack(dir_, "verify disk");
    EXPECT_EQ(verify.ExitCode, 0u) << verify.Output;
    EXPECT_NE(verify.Output.find("sound: 1 volume, 3 files"), std::string::npos) << verify.Output;
    RemoveDirectoryA((disk + "\\SETUP.I98").c_str());
}

} // namespace
