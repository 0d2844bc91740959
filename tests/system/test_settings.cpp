// The product key, the stored settings and the default folder, the boot drive and the
// start-up files, drive types and directories, the process-wide folders - against the Wine
// prefix's real registry and drives (A: a floppy, E: a CD-ROM, see scripts/winebed).

#include <gtest/gtest.h>

#include <shlwapi.h>
#include <string.h>
#include <string>

#include "support/strings.h"
#include "system/drives.h"
#include "system/product_key.h"
#include "system/setup_state.h"
#include "system/startup_files.h"
#include "testbed.h"

namespace {

// Relative to HKEY_LOCAL_MACHINE, so without a leading backslash. The ProductKey tests delete this
// key with everything below it, so a run wipes whatever was stored there before.
const char kProductKey[] = "Software\\Ostrand\\Norvo\\Version 1.0";
const char kWindowsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";
const char kSetupKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup";

// A value under HKEY_LOCAL_MACHINE changed for one test and put back (or removed) after it.
class SavedValue {
public:
    // Only the pointers are kept, so both strings must outlive the object; the callers pass
    // literals and the constants above. When the key cannot be opened existed_ stays false, and
    // the destructor then removes the value.
    SavedValue(const char* keyPath, const char* name) : keyPath_(keyPath), name_(name)
    {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, &key) != 0)
            return;
        char data[1024];
        DWORD size = sizeof(data);
        if (RegQueryValueExA(key, name, nullptr, &type_, (BYTE*)data, &size) == 0) {
            existed_ = true;
            // The bytes are kept with their count, terminator included, so the destructor can put
            // back a value of whatever type exactly as it was.
            data_.assign(data, size);
        }
        RegCloseKey(key);
    }
    ~SavedValue()
    {
        if (existed_)
            SetRaw(type_, data_);
        else
            Remove();
    }
    // The extra byte is the terminator, which a REG_SZ value counts: "D:\" is stored as 4 bytes.
    void Set(const std::string& text) { SetRaw(REG_SZ, std::string(text.c_str(), text.size() + 1)); }
    // Creates the key when it is missing. The assertion leaves only this function, so a caller
    // carries on after a failure, which the test still reports.
    void SetRaw(DWORD type, const std::string& bytes)
    {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath_, 0, nullptr, 0, KEY_SET_VALUE,
                                  nullptr, &key, nullptr), 0);
        EXPECT_EQ(RegSetValueExA(key, name_, 0, type, (const BYTE*)bytes.data(),
                                 (DWORD)bytes.size()), 0);
        RegCloseKey(key);
    }
    // A missing key or value is no failure here, so a test may remove a value that was not there
    // and the destructor may do so again.
    void Remove()
    {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath_, 0, KEY_SET_VALUE, &key) != 0)
            return;
        RegDeleteValueA(key, name_);
        RegCloseKey(key);
    }

private:
    const char* keyPath_;
    const char* name_;
    // Turns true only once the old value has been read; it decides between restoring and deleting
    // at the end.
    bool existed_ = false;
    DWORD type_ = REG_SZ;
    std::string data_;
};

void DeleteProductKey()
{
    // Takes the subkeys along, which matters after the test that writes into "ChangeMonitor". The
    // result is ignored because the key is often missing already.
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, kProductKey);
}

// Opens and does not create, so that asking leaves the registry as it was; a null subkey asks for
// the product key itself.
bool ProductKeyExists(const char* subkey = nullptr)
{
    std::string path = kProductKey;
    if (subkey != nullptr)
        path += std::string("\\") + subkey;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key) != 0)
        return false;
    RegCloseKey(key);
    return true;
}

// A product-key value exactly as stored: type and bytes.
std::string StoredBytes(const char* name, DWORD* type)
{
    HKEY key;
    // The markers in angle brackets stand in for the data, so a failed comparison shows whether
    // the key or just the value was missing.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_QUERY_VALUE, &key) != 0)
        return "<no key>";
    char data[1024];
    DWORD size = sizeof(data);
    // On return size is the stored byte count, terminator included, so "Bo" comes back as 3 bytes
    // and a missing terminator would show.
    LONG result = RegQueryValueExA(key, name, nullptr, type, (BYTE*)data, &size);
    RegCloseKey(key);
    return result == 0 ? std::string(data, size) : "<no value>";
}

// Every test starts and ends without the product key.
class ProductKey : public testing::Test {
protected:
    // Also clears what an earlier run left behind if it was broken off before its TearDown.
    void SetUp() override { DeleteProductKey(); }
    void TearDown() override { DeleteProductKey(); }
};

std::string DefaultFolder()
{
    char path[MaxPath];
    // The text is copied into the returned string before path goes out of scope.
    return DefaultTargetDir(path);
}

} // namespace

TEST_F(ProductKey, CreatedOnFirstWriteAndReused)
{
    // Without this the test could pass on a key left from before, proving nothing about its
    // creation.
    ASSERT_FALSE(ProductKeyExists());
    EXPECT_TRUE(WriteProductString(nullptr, "UserName", "Ann Smith"));
    EXPECT_TRUE(ProductKeyExists());
    EXPECT_TRUE(WriteProductString(nullptr, "UserCompany", nullptr));
    // Shorter than the first name on purpose: the 3 bytes expected below show that nothing of "Ann
    // Smith" is left behind the new text.
    EXPECT_TRUE(WriteProductString(nullptr, "UserName", "Bo"));

    DWORD type = 0;
    EXPECT_EQ(StoredBytes("UserName", &type), std::string("Bo", 3)) << "terminator counted";
    EXPECT_EQ(type, (DWORD)REG_SZ);
    EXPECT_EQ(StoredBytes("UserCompany", &type), std::string("", 1)) << "null is stored as \"\"";
    EXPECT_EQ(type, (DWORD)REG_SZ);

    char buffer[MaxUserText];
    // The default "x" differs from both stored texts, so a read that wrongly fell back would show.
    // The empty company still counts as found.
    EXPECT_TRUE(ReadProductString(nullptr, "UserName", "x", sizeof(buffer), buffer));
    EXPECT_STREQ(buffer, "Bo");
    EXPECT_TRUE(ReadProductString(nullptr, "UserCompany", "x", sizeof(buffer), buffer));
    EXPECT_STREQ(buffer, "");
}

TEST_F(ProductKey, Subkey)
{
    EXPECT_TRUE(WriteProductString("ChangeMonitor", "Dir", "C:\\CHGMON\\"));
    EXPECT_TRUE(ProductKeyExists("ChangeMonitor"));
    char buffer[MaxPath];
    EXPECT_TRUE(ReadProductString("ChangeMonitor", "Dir", "", sizeof(buffer), buffer));
    EXPECT_STREQ(buffer, "C:\\CHGMON\\");
    // The same value name without the subkey must fail, and a failed read still fills the buffer,
    // with the default.
    EXPECT_FALSE(ReadProductString(nullptr, "Dir", "none", sizeof(buffer), buffer))
        << "the value is in the subkey only";
    EXPECT_STREQ(buffer, "none");
}

TEST_F(ProductKey, ReadFallsBackToTheDefault)
{
    {
        // Filled beforehand so that a read which fails without writing is noticed; "default" with
        // its terminator takes exactly the 8 bytes.
        char buffer[8] = "garbage";
        EXPECT_FALSE(ReadProductString(nullptr, "UserName", "default", sizeof(buffer), buffer))
            << "no key";
        EXPECT_STREQ(buffer, "default");
    }
    // From here on the key exists, so the cases below fail for the value's sake and not for want
    // of a key.
    ASSERT_TRUE(WriteProductString(nullptr, "UserName", "Ann"));
    // "Raw" does not exist yet, so the destructor removes it, at the end of the test body and thus
    // before TearDown deletes the key.
    SavedValue raw(kProductKey, "Raw");

    // Wine hands back a REG_SZ value with a terminator added; a REG_BINARY one comes as
    // stored, as every value does on Windows 95.
    struct Case {
        const char* name;
        const char* valueName;
        DWORD type;         // of the value "Raw"
        std::string stored; // its bytes; empty: not written
        // The size passed to ReadProductString, smaller than the real buffer, so that the byte
        // after it can be checked. A value needs room for its terminator: 7 characters fit 8
        // bytes, 8 characters give the default instead of a cut value. The default itself is cut,
        // to "def" for size 4.
        DWORD size;
        bool found;
        const char* expected;
    } cases[] = {
        {"found", "UserName", REG_SZ, "", 8, true, "Ann"},
        {"missing value", "Missing", REG_SZ, "", 8, false, "default"},
        {"no value name", nullptr, REG_SZ, "", 8, false, "default"},
        {"default cut to size - 1", "Missing", REG_SZ, "", 4, false, "def"},
        {"value fits exactly", "Raw", REG_SZ, std::string("ABCDEFG", 8), 8, true, "ABCDEFG"},
        {"value one too long", "Raw", REG_SZ, std::string("ABCDEFGH", 9), 8, false, "default"},
        {"stored without terminator", "Raw", REG_BINARY, "ABCD", 5, true, "ABCD"},
        {"unterminated, filling the buffer", "Raw", REG_BINARY, "ABCDEFGH", 8, false, "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.stored.empty())
            raw.SetRaw(c.type, c.stored);
        char buffer[16];
        // The largest size in the table is 8, so buffer[c.size] lies inside these 16 bytes and
        // must still hold its '#' after the read.
        memset(buffer, '#', sizeof(buffer));
        EXPECT_EQ(ReadProductString(nullptr, c.valueName, "default", c.size, buffer), c.found);
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(buffer[c.size], '#') << "wrote past the buffer";
    }
}

TEST_F(ProductKey, StoredSettingsRoundTrip)
{
    StrCopy(UserName, "Ann Smith");
    StrCopy(UserCompany, "Acme");
    StrCopy(TargetDir, "D:\\Tools\\Norvo\\");
    WriteStoredSettings();
    DWORD type;
    // The folder is stored under "HomeDir": 15 characters and the terminator make 16 bytes.
    EXPECT_EQ(StoredBytes("HomeDir", &type), std::string("D:\\Tools\\Norvo\\", 16));

    // Emptied so that what is compared below can only have come from the registry.
    UserName[0] = UserCompany[0] = TargetDir[0] = 0;
    ReadStoredSettings();
    EXPECT_STREQ(UserName, "Ann Smith");
    EXPECT_STREQ(UserCompany, "Acme");
    EXPECT_STREQ(TargetDir, "D:\\Tools\\Norvo\\") << "an earlier folder wins over the default";
}

TEST_F(ProductKey, StoredSettingsWithoutAFolder)
{
    struct Case {
        const char* name;
        bool writeKey;
        // The first long folder has 3 + 256 + 1 = 260 characters, one more than a path buffer
        // takes beside its terminator. Such a folder is dropped for the default, not cut.
        std::string homeDir; // empty: no HomeDir value
    } cases[] = {
        {"first installation: no key", false, ""},
        {"key without HomeDir", true, ""},
        {"HomeDir of 260 characters", true, "C:\\" + std::string(256, 'D') + "\\"},
        {"HomeDir of 300 characters", true, "C:\\" + std::string(296, 'D') + "\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once per test, not per case, so each case clears the key itself.
        DeleteProductKey();
        if (c.writeKey) {
            ASSERT_TRUE(WriteProductString(nullptr, "UserName", "Ann"));
            if (!c.homeDir.empty())
                ASSERT_TRUE(WriteProductString(nullptr, "HomeDir", c.homeDir.c_str()));
        }
        // Reading must replace all three globals even when nothing is stored; a text left from
        // before would show up as "stale".
        StrCopy(UserName, "stale");
        StrCopy(UserCompany, "stale");
        StrCopy(TargetDir, "stale");
        ReadStoredSettings();
        EXPECT_STREQ(UserName, c.writeKey ? "Ann" : "");
        EXPECT_STREQ(UserCompany, "");
        // Compared with the product's own default, whose text the DefaultTargetDir tests check.
        EXPECT_EQ(std::string(TargetDir), DefaultFolder());
    }
}

TEST_F(ProductKey, StoredSettingsLongestFolder)
{
    // The longest folder that is still accepted, one character below the 260 refused in the test
    // before.
    std::string longest = "C:\\" + std::string(255, 'D') + "\\"; // 259 characters
    ASSERT_TRUE(WriteProductString(nullptr, "HomeDir", longest.c_str()));
    ReadStoredSettings();
    EXPECT_EQ(std::string(TargetDir), longest);
}

TEST(Settings, DefaultTargetDir)
{
    // The machine's real ProgramFilesDir is changed here and comes back when this object goes,
    // also when a check fails.
    SavedValue programFiles(kWindowsKey, "ProgramFilesDir");
    struct Case {
        const char* name;
        const char* programFilesDir; // null: value missing
        // A backslash is added only where the base lacks one, and without the value the folder
        // goes to the root of C:.
        const char* expected;
    } cases[] = {
        {"the usual system", "C:\\Program Files", "C:\\Program Files\\Ostrand Norvo\\"},
        {"with a backslash", "D:\\Apps\\", "D:\\Apps\\Ostrand Norvo\\"},
        {"a drive root", "E:\\", "E:\\Ostrand Norvo\\"},
        {"value missing", nullptr, "C:\\Ostrand Norvo\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.programFilesDir != nullptr)
            programFiles.Set(c.programFilesDir);
        else
            programFiles.Remove();
        EXPECT_EQ(DefaultFolder(), c.expected);
    }
}

TEST(Settings, DefaultTargetDirStaysInItsBuffer)
{
    SavedValue programFiles(kWindowsKey, "ProgramFilesDir");
    // The suffix "\Ostrand Norvo\" has 15 characters and the whole is cut at 259. A base of 250
    // keeps 9 of them, "\Ostrand " with its space, one of 258 keeps just the backslash, and one of
    // 259 keeps none.
    for (size_t length : {250, 258, 259}) {
        SCOPED_TRACE(length);
        std::string base = "C:\\" + std::string(length - 3, 'P');
        programFiles.Set(base);
        char path[MaxPath + 8];
        // The 8 spare bytes hold '#', so a terminator or character written one past MaxPath is
        // seen.
        memset(path, '#', sizeof(path));
        DefaultTargetDir(path);
        EXPECT_EQ(path[MaxPath], '#');
        std::string expected = (base + "\\Ostrand Norvo\\").substr(0, MaxPath - 1);
        if (length == 259)
            expected = base; // no room even for the backslash
        EXPECT_EQ(std::string(path), expected);
    }
}

TEST(Settings, BootDriveAndStartupFiles)
{
    // Fills WindowsDir, which is copied below and from which the INI paths are made.
    FillSetupDirs();
    SavedValue bootDir(kSetupKey, "BootDir");
    struct Case {
        const char* name;
        const char* bootDir; // null: value missing
        char drive;
    } cases[] = {
        {"boot drive D", "D:\\", 'D'},
        {"boot drive C", "C:\\", 'C'},
        {"value missing", nullptr, 'C'},
    };
    std::string windows = WindowsDir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bootDir != nullptr)
            bootDir.Set(c.bootDir);
        else
            bootDir.Remove();
        // The value changes from case to case within one process, so an answer remembered from the
        // first call would fail here.
        EXPECT_EQ(BootDrive(), c.drive);
        char path[MaxPath];
        std::string root = std::string(1, c.drive) + ":\\";
        EXPECT_EQ(std::string(StartupFilePath(StartupConfigSys, path)), root + "CONFIG.SYS");
        EXPECT_EQ(std::string(StartupFilePath(StartupAutoexecBat, path)), root + "AUTOEXEC.BAT");
        // The two INI files stay in the Windows directory whatever the boot drive is; WindowsDir
        // ends with a backslash, so the name follows directly.
        EXPECT_EQ(std::string(StartupFilePath(StartupSystemIni, path)), windows + "SYSTEM.INI");
        EXPECT_EQ(std::string(StartupFilePath(StartupWinIni, path)), windows + "WIN.INI");
        // An index that stands for no start-up file gives an empty string, not null.
        EXPECT_STREQ(StartupFilePath(4, path), "");
        EXPECT_STREQ(StartupFilePath(-1, path), "");
    }
}

TEST(Settings, SetupDirs)
{
    FillSetupDirs();
    char expected[MaxPath];
    GetWindowsDirectoryA(expected, MaxPath);
    EXPECT_EQ(std::string(WindowsDir), std::string(expected) + "\\");
    GetSystemDirectoryA(expected, MaxPath);
    EXPECT_EQ(std::string(SystemDir), std::string(expected) + "\\");
    EXPECT_STREQ(WindowsDir, "C:\\windows\\");

    char self[MaxPath];
    DWORD length = GetModuleFileNameA(nullptr, self, sizeof(self));
    std::string own(self, length);
    // Cut behind the last backslash, which stays: "C:\T\X.EXE" gives "C:\T\".
    EXPECT_EQ(std::string(SourceDir), own.substr(0, own.rfind('\\') + 1));
}

TEST(Settings, DriveRootOfPath)
{
    // With no backslash after the server name, all 202 characters would count as root, so this is
    // the case that meets the limit of 127.
    std::string longUnc = "\\\\" + std::string(200, 'S');
    struct Case {
        std::string path;
        // A share's root ends before the backslash that follows it, a drive's root includes its
        // own. A path too short to hold a root comes back unchanged.
        std::string root;
    } cases[] = {
        {"\\\\SERVER\\SHARE\\DIR", "\\\\SERVER\\SHARE"},
        {"\\\\SERVER\\SHARE\\", "\\\\SERVER\\SHARE"},
        {"\\\\SERVER\\SHARE", "\\\\SERVER\\SHARE"},
        {"\\\\SERVER", "\\\\SERVER"},
        {"\\\\", "\\\\"},
        {longUnc, longUnc.substr(0, 127)},
        {"C:\\WINDOWS\\SYSTEM", "C:\\"},
        {"A:\\x", "A:\\"},
        {"C:", "C:"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char root[MaxDriveRoot + 8];
        memset(root, '#', sizeof(root));
        EXPECT_EQ(std::string(DriveRootOfPath(c.path.c_str(), root)), c.root) << c.path;
        EXPECT_EQ(root[MaxDriveRoot], '#') << c.path;
    }
}

TEST(Settings, DriveTypeOfPath)
{
    struct Case {
        const char* path;
        UINT type;
    } cases[] = {
        {"A:\\x", DRIVE_REMOVABLE},
        {"a:\\", DRIVE_REMOVABLE},
        {"E:\\", DRIVE_CDROM},
        {"E:\\SETUP.I02", DRIVE_CDROM},
        {"C:\\", DRIVE_FIXED},
        {"C:\\windows\\system32", DRIVE_FIXED},
        {"Q:\\nothing", DRIVE_NO_ROOT_DIR},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DriveTypeOfPath(c.path), c.type) << c.path;
    // What Windows says of an unknown share depends on the network, so the expectation is asked
    // for at run time; the point is that the share's root is what gets looked up.
    EXPECT_EQ(DriveTypeOfPath("\\\\SERVER\\SHARE\\DIR"), GetDriveTypeA("\\\\SERVER\\SHARE"));
}

TEST(Settings, DirectoryExists)
{
    ScratchDir dir;
    ASSERT_TRUE(CreateDirectoryA((dir / "SUB").c_str(), nullptr));
    ASSERT_TRUE(WriteTextFile(dir / "FILE.TXT", "x"));
    // Cut to 259 characters this would name SUB through the wildcard.
    std::string sub = dir / "SUB";
    // Stars fill the path up to 259 characters: a folder path of 20 gets 239. The part that does
    // not exist starts right behind them, so only code that refuses the length, rather than
    // cutting, answers false.
    std::string tooLong = sub + std::string(MaxPath - 1 - sub.size(), '*') + "\\NOTHERE";
    struct Case {
        std::string path;
        // The table tries paths with and without a final backslash, since both must give the same
        // answer; an existing file does not count as a directory.
        bool exists;
    } cases[] = {
        {"C:\\", true},
        {"C:", true},
        {"c:\\", true},
        {"Q:\\", false},
        {"C:\\windows", true},
        {dir.path(), true},
        {dir / "SUB", true},
        {dir / "SUB\\", true},
        {dir / "FILE.TXT", false},
        {dir / "MISSING", false},
        {dir / "MISSING\\", false},
        {dir / "MISSING\\SUB", false},
        {tooLong, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DirectoryExists(c.path.c_str()), c.exists) << c.path;
}
