// The parts of norpack that decide on their own: PE version resources, the manifest, the
// rules for destination names and their clashes, MS-DOS time stamps, volume sizes, the
// escaping of printed text.

#include <gtest/gtest.h>

#include <string.h>
#include <time.h>

#include "commands.h"
#include "dos_time.h"
#include "entry_names.h"
#include "formats/archive/archive_format.h"
#include "manifest.h"
#include "message_texts.h"
#include "pe_image.h"
#include "pe_version.h"
#include "progress_bar.h"

TEST(PeVersion, ReadsTheFixedVersionOfBothImageFormats)
{
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "PE32+" : "PE32");
        std::vector<uint8_t> image = MakePeImage(wide, true, 0x00040000000003B6ull,
                                                 0x0001000200030004ull);
        PeVersion version;
        const char* problem = nullptr;
        EXPECT_EQ(ReadPeVersion(image.data(), image.size(), &version, &problem), PeVersionFound);
        EXPECT_EQ(version.FileVersion, 0x00040000000003B6ull);
        EXPECT_EQ(version.ProductVersion, 0x0001000200030004ull);

        // A sound image without a version resource is an ordinary result of its own, apart from
        // damage.
        std::vector<uint8_t> plain = MakePeImage(wide, false, 0, 0);
        EXPECT_EQ(ReadPeVersion(plain.data(), plain.size(), &version, &problem), PeNoVersion);
    }
}

TEST(PeVersion, FilesThatAreNoPeImageHaveNoVersion)
{
    // A DOS header's field at 0x3C gives the position of the "PE" signature. Here it is 0x70,
    // inside the 0x80 bytes, where only zeros are found.
    std::vector<uint8_t> dosProgram(0x80, 0);
    dosProgram[0] = 'M';
    dosProgram[1] = 'Z';
    dosProgram[0x3C] = 0x70; // points at no "PE" signature
    std::vector<uint8_t> pointsOutside = dosProgram;
    // Sets the highest byte of that position, making it 0x7F000070, far past the end of the file.
    pointsOutside[0x3F] = 0x7F;
    // From no bytes at all to a full DOS header. The empty vector matters because its data pointer
    // may be null.
    const std::vector<uint8_t> cases[] = {
        {}, {'M'}, {'M', 'Z'}, std::vector<uint8_t>(100, 'x'), dosProgram, pointsOutside};
    for (const std::vector<uint8_t>& bytes : cases) {
        PeVersion version;
        const char* problem = nullptr;
        EXPECT_EQ(ReadPeVersion(bytes.data(), bytes.size(), &version, &problem), PeNoVersion);
    }
}

// Each damage is named, and reading never leaves the image (the sanitizer build would stop).
TEST(PeVersion, DamagedImagesAreRefusedWithAReason)
{
    PeImageLayout at;
    // This call also fills `at`, so it must come before the table below, whose offsets are
    // computed from it. The table's 96 is where PE32 keeps its data directories, which is why the
    // image is not a wide one.
    const std::vector<uint8_t> good = MakePeImage(false, true, 1, 2, &at);
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
        // How many low bytes of value are written at offset, lowest first: 0xFFFF with 2 changes
        // two bytes and leaves the next field alone.
        int bytes;
    } cases[] = {
        {"section count past the file", at.PeHeader + 6, 0xFFFF, 2},
        {"optional header size past the file", at.PeHeader + 20, 0xFFF0, 2},
        {"unknown optional header", at.OptionalHeader, 0x1234, 2},
        {"resources outside every section", at.OptionalHeader + 96 + 16, 0x90000, 4},
        {"resource size past the section", at.OptionalHeader + 96 + 20, 0x7FFFFFFF, 4},
        {"raw data pointer past 4 GB", at.SectionTable + 20, 0xFFFFFF00, 4},
        {"subdirectory offset outside", at.Resources + 20, 0x8000FFF0, 4},
        {"entry count larger than the directory", at.Resources + 0x18 + 14, 0x4000, 2},
        {"version data outside", at.Resources + 0x48, 0x7000000, 4},
        {"version data size past the section", at.Resources + 0x4C, 0x10000, 4},
        {"not a VS_VERSION_INFO", at.VersionInfo + 6, 'X', 2},
        {"fixed information too short", at.VersionInfo + 2, 20, 2},
        {"wrong fixed information signature", at.FixedInfo, 0x12345678, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Damages a copy, so that each case has exactly one fault and the reason can only come
        // from it.
        std::vector<uint8_t> image = good;
        for (int i = 0; i < c.bytes; i++)
            image[c.offset + i] = (uint8_t)(c.value >> (8 * i));
        PeVersion version;
        const char* problem = nullptr;
        EXPECT_EQ(ReadPeVersion(image.data(), image.size(), &version, &problem), PeDamaged);
        EXPECT_NE(problem, nullptr);
    }
    // Every cut of the image either is no PE image yet or is damaged: never a version, never
    // a read past the cut.
    for (size_t size = 0; size < good.size(); size++) {
        // A separate vector of just this size lets the sanitizer catch a read past the cut;
        // passing a smaller size with the whole image would hide it.
        std::vector<uint8_t> cut(good.begin(), good.begin() + (long)size);
        PeVersion version;
        const char* problem = nullptr;
        int result = ReadPeVersion(cut.data(), cut.size(), &version, &problem);
        EXPECT_NE(result, PeVersionFound) << "cut at " << size;
        // A reason must be given exactly when the result is PeDamaged. A cut that is no PE image
        // yet must leave the pointer null.
        EXPECT_EQ(result == PeDamaged, problem != nullptr) << "cut at " << size;
    }
}

TEST(Manifest, ParsesFilesTitleAndSettings)
{
    const char* text =
        "# the demo product\r\n"
        "title \"Norvo System Maintenance\"\r\n"
        "\r\n"
        "target   NORVO.EXE           bin/norvo.exe\r\n"
        "  windows NORVO.INI         \"data/my file.ini\"  stored attributes=rh\n"
        "system   HELP/NVHOOK.DLL     /abs/nvhook.dll attributes=-\n"
        "fullpath \"C:\\Program Files\\N.DAT\" n.dat\n"
        "target   HELP\\NORVO.HLP      norvo.hlp  # not a comment: an unknown setting\n";
    Manifest manifest;
    std::string error;
    // A "#" starts a comment only at the beginning of a line. After a file's fields it is read as
    // a setting, and the whole parse fails.
    EXPECT_FALSE(ParseManifest(text, "base/", &manifest, &error));
    EXPECT_EQ(error, "line 8: unknown setting \"#\" (stored, attributes=RHSA)");

    // The same text up to the faulty last line: strstr returns the position where that line
    // begins, and it ends the copied range.
    std::string good(text, strstr(text, "target   HELP\\NORVO.HLP"));
    // The manifest from the failed parse is used again on purpose of the check below: exactly four
    // files and one title must result, so nothing may be left over from the first attempt.
    ASSERT_TRUE(ParseManifest(good, "base/", &manifest, &error)) << error;
    EXPECT_TRUE(manifest.HasTitle);
    EXPECT_EQ(manifest.Title, "Norvo System Maintenance");
    // An ASSERT, because the loop below indexes four files and must not run on a shorter list.
    ASSERT_EQ(manifest.Files.size(), 4u);
    // Relative sources get the "base/" prefix while an absolute one stays as written, and slashes
    // in names become backslashes. Attributes default to 0x20 (archive), "rh" gives 0x01 | 0x02 =
    // 0x03, and "-" gives 0.
    const struct {
        uint16_t destination;
        const char* name;
        const char* source;
        bool stored;
        uint16_t attributes;
        int line;
    } expected[] = {
        {EntryInTargetDir, "NORVO.EXE", "base/bin/norvo.exe", false, 0x20, 4},
        {EntryInWindowsDir, "NORVO.INI", "base/data/my file.ini", true, 0x03, 5},
        {EntryInSystemDir, "HELP\\NVHOOK.DLL", "/abs/nvhook.dll", false, 0, 6},
        {EntryFullPath, "C:\\Program Files\\N.DAT", "base/n.dat", false, 0x20, 7},
    };
    for (size_t i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        const ManifestFile& file = manifest.Files[i];
        EXPECT_EQ(file.Destination, expected[i].destination);
        EXPECT_EQ(file.Name, expected[i].name);
        EXPECT_EQ(file.Source, expected[i].source);
        EXPECT_EQ(file.Stored, expected[i].stored);
        EXPECT_EQ(file.Attributes, expected[i].attributes);
        EXPECT_EQ(file.Line, expected[i].line);
    }
}

TEST(Manifest, MistakesNameTheirLine)
{
    // One character over the limit and, below, exactly at it; the same pair tests both names and
    // titles.
    std::string longName(256, 'N');
    std::string longest(255, 'N');
    struct Case {
        std::string text;
        const char* error; // null: accepted
    } cases[] = {
        {"target A a\ntarget B b\n", nullptr},
        {"target " + longest + " a\n", nullptr},
        {"title \"" + longest + "\"\n", nullptr},
        {"copy A a\n", "line 1: unknown keyword \"copy\""},
        {"target A\n", "line 1: target needs a name and a source file"},
        {"title\n", "line 1: title takes one field"},
        {"title A B\n", "line 1: title takes one field"},
        {"title A\ntitle B\n", "line 2: a second title"},
        {"title \"" + longName + "\"\n", "line 1: the title is longer than 255 characters"},
        {"target " + longName + " a\n", "line 1: the name is longer than 255 characters"},
        {"target \"A a\n", "line 1: a quoted field has no closing quote"},
        {"target \"A\"B a\n", "line 1: a closing quote must end its field"},
        {"target A a compressed\n", "line 1: unknown setting \"compressed\""},
        {"target A a attributes=X\n", "line 1: attributes are letters of RHSA"},
        {"target A a attributes=\n", "line 1: attributes are letters of RHSA"},
        {"target ..\\A a\n", "line 1: the name \"..\\A\" has a \".\" or \"..\" component"},
        {"target C:\\A a\n", "line 1: the name \"C:\\A\" is not relative"},
        {"fullpath A a\n", "line 1: the name \"A\" is not a full path"},
        // One name, one file: the engine finds files by name alone, case-sensitively, and
        // Windows does not tell case apart in one folder.
        {"target A a\n\nwindows A b\n", "line 3: duplicate destination name \"A\" (first on line 1)"},
        {"target X\\A a\ntarget x/a b\n", "line 2: duplicate destination name \"x\\a\""},
        {"target A a\nwindows a b\n", nullptr},
        {"target A\\B a\ntarget a b\n", "line 2: the name \"a\" and that on line 1 need one name as both a file and a folder"},
        {"target AUX a\n", "line 1: the name \"AUX\" has a component Windows takes for a device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new manifest for each case, so that a title or name from an earlier text cannot cause
        // a duplicate.
        Manifest manifest;
        std::string error;
        bool parsed = ParseManifest(c.text, "", &manifest, &error);
        if (c.error == nullptr) {
            EXPECT_TRUE(parsed) << error;
        } else {
            EXPECT_FALSE(parsed);
            // Only the beginning is compared, so a table entry may leave out the end of a message.
            // The duplicate "x\a", for example, is listed without the line number that follows it.
            EXPECT_EQ(error.compare(0, strlen(c.error), c.error), 0) << error;
        }
    }
}

TEST(EntryNames, SoundAndUnsoundNamesAndWhereTheyGo)
{
    // A name is judged together with its destination: "C:\A" is refused in the target folder,
    // while EntryFullPath demands a drive letter and refuses "X.DAT".
    struct Case {
        const char* name;
        uint16_t destination;
        // Each destination has a folder of its own, and backslashes become slashes. For a full
        // path the drive turns into an upper-case folder, so "c:\Program Files\X" goes to
        // fullpath/C/Program Files/X.
        const char* extracted; // null: refused
    } cases[] = {
        {"NORVO.EXE", EntryInTargetDir, "target/NORVO.EXE"},
        {"HELP\\SUB\\A.HLP", EntryInWindowsDir, "windows/HELP/SUB/A.HLP"},
        {"A/B", EntryInSystemDir, "system/A/B"},
        {"..A", EntryInTargetDir, "target/..A"},
        {"c:\\Program Files\\X", EntryFullPath, "fullpath/C/Program Files/X"},
        {"", EntryInTargetDir, nullptr},
        {"..", EntryInTargetDir, nullptr},
        {"..\\WIN.INI", EntryInTargetDir, nullptr},
        {"A\\..\\..\\B", EntryInSystemDir, nullptr},
        {"A/../B", EntryInTargetDir, nullptr},
        {".\\A", EntryInTargetDir, nullptr},
        {"\\WINDOWS\\A", EntryInTargetDir, nullptr},
        {"/etc/passwd", EntryInTargetDir, nullptr},
        {"C:\\A", EntryInTargetDir, nullptr},
        {"C:A", EntryInWindowsDir, nullptr},
        {"A\\\\B", EntryInTargetDir, nullptr},
        {"A\\", EntryInTargetDir, nullptr},
        {"A.", EntryInTargetDir, nullptr},
        {"...\\A", EntryInTargetDir, nullptr},
        {"A \\B", EntryInTargetDir, nullptr},
        {"A:B", EntryInTargetDir, nullptr},
        {"A?", EntryInTargetDir, nullptr},
        {"A\tB", EntryInTargetDir, nullptr},
        {"X.DAT", EntryFullPath, nullptr},
        {"\\\\server\\share\\X", EntryFullPath, nullptr},
        {"C:\\", EntryFullPath, nullptr},
        {"C:\\..\\X", EntryFullPath, nullptr},
        {"1:\\X", EntryFullPath, nullptr},
        // Windows opens these as devices in every folder, with any extension.
        {"CON", EntryInTargetDir, nullptr},
        {"A\\nul.txt", EntryInTargetDir, nullptr},
        {"C:\\Com1\\X", EntryFullPath, nullptr},
        {"LPT9.LOG", EntryInSystemDir, nullptr},
        {"CLOCK$", EntryInWindowsDir, nullptr},
        {"CONSOLE.TXT", EntryInTargetDir, "target/CONSOLE.TXT"},
        {"COM10", EntryInTargetDir, "target/COM10"},
        {"LPT0.TXT", EntryInTargetDir, "target/LPT0.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* problem = EntryNameProblem(c.name, c.destination);
        if (c.extracted == nullptr) {
            // Only that there is a reason is checked, not its words; the manifest test covers some
            // of the texts.
            EXPECT_NE(problem, nullptr);
        } else {
            EXPECT_EQ(problem, nullptr) << problem;
            // The path is asked for only after the name has been accepted, the order in which the
            // two functions are meant to be tested here.
            EXPECT_EQ(ExtractionPath(c.name, c.destination), c.extracted);
        }
    }
    // A missing name must be refused like an unsound one, not read.
    EXPECT_NE(EntryNameProblem(nullptr, EntryInTargetDir), nullptr);
}

TEST(DosTime, ConvertsBothWaysAndClampsToTheFormatsRange)
{
    struct Case {
        int year, month, day, hour, minute, second;
        // The date is in the high half and the time in the low one. For 1998-07-14 that is 18 << 9
        // | 7 << 5 | 14 = 0x24EE, and for 12:30:08 it is 12 << 11 | 30 << 5 | 4 = 0x63C4, with
        // seconds stored halved.
        uint32_t dos;
    } cases[] = {
        {1998, 7, 14, 12, 30, 8, 0x24EE63C4},
        {1998, 7, 14, 12, 30, 9, 0x24EE63C4},  // odd seconds round down
        {1980, 1, 1, 0, 0, 0, 0x00210000},
        {1970, 6, 1, 10, 0, 0, 0x00210000},    // before 1980: the first day of 1980
        {2107, 12, 31, 23, 59, 58, 0xFF9FBF7D},
        {2150, 1, 1, 0, 0, 0, 0xFF9FBF7D},     // after 2107: its last second
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        struct tm local = {};
        // struct tm counts years from 1900 and months from 0, while the table holds calendar
        // numbers.
        local.tm_year = c.year - 1900;
        local.tm_mon = c.month - 1;
        local.tm_mday = c.day;
        local.tm_hour = c.hour;
        local.tm_min = c.minute;
        local.tm_sec = c.second;
        EXPECT_EQ(DosDateTimeFromTm(local), c.dos);
    }
    char text[DosTimeTextSize];
    EXPECT_STREQ(FormatDosDateTime(0x24EE63C4, text), "1998-07-14 12:30:08");
    struct tm back;
    ASSERT_TRUE(TmFromDosDateTime(0x24EE63C4, &back));
    // The round trip is exact only because the second, 8, is even; an odd one would come back one
    // lower.
    EXPECT_EQ(DosDateTimeFromTm(back), 0x24EE63C4u);
    // A day the month has not (February 30, February 29 outside a leap year, April 31)
    // names no time either.
    auto date = [](uint32_t year, uint32_t month, uint32_t day) {
        // Packs a date with the time left at midnight, so only the day can make the value valid or
        // invalid.
        return ((year - 1980) << 9 | month << 5 | day) << 16;
    };
    // 2000 is a leap year because it divides by 400. Its counterpart below is 2100, which divides
    // by 100 only and so has no February 29.
    for (uint32_t valid : {date(2000, 2, 29), date(1996, 2, 29), date(1999, 1, 31)}) {
        SCOPED_TRACE(valid);
        EXPECT_TRUE(TmFromDosDateTime(valid, &back));
    }
    // The first four are month and day 0, hour 24, day 0 of January, and month 13 together with a
    // seconds field of 30, which would mean 60 seconds. The shift binds tighter than the |, so 24
    // lands in the hour bits.
    for (uint32_t invalid : {0u, 0x24EE0000u | 24u << 11, 0x00200000u, 0x01A10000u | 30u,
                             date(1999, 2, 30), date(1999, 2, 29), date(2100, 2, 29),
                             date(1998, 4, 31)}) {
        SCOPED_TRACE(invalid);
        EXPECT_FALSE(TmFromDosDateTime(invalid, &back));
        // The formatter must handle such values itself and give a fixed text, so callers can print
        // a stamp without testing it first.
        EXPECT_STREQ(FormatDosDateTime(invalid, text), "invalid date");
    }
}

// A floppy's name stands for the room its files have, not its nominal size: "720K" gives 730112
// bytes, which is 1426 sectors of 512, where 720 x 1024 would be 737280. Other numbers with K are
// plain multiples, so "361k" is 369664.
TEST(VolumeSizes, FloppyNamesBytesAndKilobytes)
{
    struct Case {
        const char* text;
        // Zero can serve as the mark for a refusal because a volume size of 0 is itself refused.
        // The smallest size accepted is 32: header and trailer take 23 + 8 = 31 bytes, and one
        // more must be left.
        uint32_t bytes;      // 0: refused
        const char* problem; // for a refused size
    } cases[] = {
        {"1.44M", 1457664, nullptr}, {"720K", 730112, nullptr}, {"360K", 362496, nullptr},
        {"1.2M", 1213952, nullptr}, {"2.88M", 2915328, nullptr}, {"100000", 100000, nullptr},
        // A floppy's name in lower case is the floppy too, not n x 1024 bytes.
        {"360k", 362496, nullptr}, {"720k", 730112, nullptr}, {"1.2m", 1213952, nullptr},
        {"1.44m", 1457664, nullptr}, {"2.88m", 2915328, nullptr}, {"361k", 369664, nullptr},
        {"64K", 65536, nullptr}, {"64k", 65536, nullptr}, {"2147483647", 2147483647, nullptr},
        {"2097151K", 2147482624u, nullptr}, {"32", 32, nullptr},
        {"", 0, "give bytes"}, {"-5", 0, "give bytes"}, {"1.5M", 0, "give bytes"},
        {"12X", 0, "give bytes"}, {"K", 0, "give bytes"}, {"64KB", 0, "give bytes"},
        {" 64", 0, "give bytes"},
        {"2147483648", 0, "at most 2147483647 bytes"}, {"4294967296", 0, "at most"},
        {"2097152K", 0, "at most"},
        // 2^54 + 4 kilobytes: wraps to 4096 bytes in 64 bits.
        {"18014398509481988K", 0, "at most"},
        {"99999999999999999999999", 0, "at most"},
        {"0", 0, "header"}, {"31", 0, "its 23-byte header, its 8-byte trailer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t size = 0;
        std::string problem;
        // The return value alone tells success; size is looked at only for accepted texts, and the
        // problem only for refused ones.
        EXPECT_EQ(ParseVolumeSize(c.text, &size, &problem), c.bytes != 0);
        if (c.bytes != 0) {
            EXPECT_EQ(size, c.bytes);
        } else {
            // The table holds a part of the message, so that the wording around it may change.
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        }
    }
}

TEST(EntryNames, ClashesAsTheEngineAndWindowsSeeThem)
{
    struct Case {
        const char* name;
        uint16_t destination;
        // SameFile means that two names meet in one file. FileAndFolder means that one name would
        // have to be a file and a folder at once, whichever of the two came first.
        NameClashKind kind;
        // Indexes count from 0 and become wrong when a case is inserted before the one they refer
        // to.
        int with; // the earlier case's index
    } cases[] = {
        {"README.TXT", EntryInTargetDir, NoClash, -1},
        {"HELP\\A.HLP", EntryInTargetDir, NoClash, -1},
        {"readme.txt", EntryInWindowsDir, NoClash, -1},   // another folder
        {"Readme.Txt", EntryInTargetDir, SameFile, 0},    // one folder, one file for Windows
        {"help/a.hlp", EntryInTargetDir, SameFile, 1},
        {"README.TXT", EntryInSystemDir, SameFile, 0},    // the engine finds the first by name
        {"C:\\NORVO\\X.DAT", EntryFullPath, NoClash, -1},
        {"c:\\norvo\\x.dat", EntryFullPath, SameFile, 6},
        {"README.TXT\xC9", EntryInTargetDir, NoClash, -1}, // only a-z fold
        {"README.TXT\xE9", EntryInTargetDir, NoClash, -1},
        {"Help", EntryInTargetDir, FileAndFolder, 1},      // a file where a folder is
        {"README.TXT\\X", EntryInTargetDir, FileAndFolder, 0}, // a folder where a file is
        {"HELP\\B\\C.HLP", EntryInTargetDir, NoClash, -1}, // folders shared
        {"help\\b", EntryInTargetDir, FileAndFolder, 12},
        {"C:\\NORVO", EntryFullPath, FileAndFolder, 6},
    };
    // One set collects the names of the whole table, so the cases depend on their order. A refused
    // name must not count afterwards: "HELP\B\C.HLP" is accepted although "Help" was tried as a
    // file before it.
    DestinationNames names;
    for (int i = 0; i < (int)(sizeof cases / sizeof cases[0]); i++) {
        SCOPED_TRACE(cases[i].name);
        // The index is handed in as the tag, and a clash returns the tag of the earlier name.
        // "Help" must report 1, the first name that uses the folder, though "help/a.hlp" came
        // later.
        NameClash clash = names.Add(cases[i].name, cases[i].destination, i);
        EXPECT_EQ(clash.Kind, cases[i].kind);
        if (cases[i].kind != NoClash) {
            EXPECT_EQ(clash.Tag, cases[i].with);
        }
    }
}

TEST(PrintableText, ControlCharactersAreEscaped)
{
    // Backslashes are not doubled and 0xE9, a letter in the Windows code page, passes unchanged.
    EXPECT_EQ(PrintableText("C:\\Norvo\\\xE9t\xE9.txt"), "C:\\Norvo\\\xE9t\xE9.txt");
    // ESC [2J would clear a terminal's screen if it were printed raw. 0x9B is escaped as well,
    // since it is a control character above 0x7F.
    EXPECT_EQ(PrintableText("A\x1B[2JB\x07\x7F\x9B\n"), "A\\x1B[2JB\\x07\\x7F\\x9B\\x0A");
    // The length is given because the constructor without it would stop at the zero byte and the
    // test would see only "a".
    EXPECT_EQ(PrintableText(std::string("a\0b", 3)), "a\\x00b");
    // The cast selects the overload for C strings, where null must give an empty text.
    EXPECT_EQ(PrintableText((const char*)nullptr), "");
}

// The numbers are Windows error codes. 1117 stands for a code without a text of its own, which
// becomes "failed" with the number still at the end.
TEST(ErrorText, SaysWhatHappenedAndKeepsTheNumber)
{
    struct Case {
        int32_t code;
        const char* text;
    } cases[] = {
        {2, "file not found, error 2"},
        {5, "access denied, error 5"},
        {38, "the file ends too early, error 38"},
        {112, "the disk is full, error 112"},
        {1117, "failed, error 1117"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorText(c.code), c.text);
}

TEST(ProgressBar, RedrawsInPlaceOnlyWhenEnabledAndSomethingChanged)
{
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        // A real stream is needed because the bar writes to a FILE; this one is deleted by itself
        // when closed.
        FILE* out = tmpfile();
        ASSERT_NE(out, nullptr);
        {
            // The inner block destroys the bar before the file is read, so output written at its
            // end is part of the comparison, such as the newline that closes the expected text.
            ProgressBar bar(out, enabled, 1000);
            bar.Advance(250, "NORVO.EXE");
            bar.Advance(0, "NORVO.EXE");  // nothing changed: no redraw
            bar.Advance(750, "HELP\\A-RATHER-LONG-FOLDER-NAME\\AND-A-LONG-FILE.NAME");
            // The count would reach 1500 of 1000. The percentage stays the same, but the new name
            // is a change and so calls for a redraw.
            bar.Advance(500, "X");        // past the total: stays at 100%
        }
        // Room for more than the bar can write here; the text is then cut to the number of bytes
        // fread returns.
        std::string text(4096, '\0');
        rewind(out);
        text.resize(fread(&text[0], 1, text.size(), out));
        fclose(out);
        // A disabled bar must write nothing at all, not even the closing newline.
        if (!enabled) {
            EXPECT_EQ(text, "");
            continue;
        }
        // The bar has 30 cells and a started one does not count: 25% of 30 is 7.5, so 7 are
        // filled.
        std::string bar25 = "[" + std::string(7, '#') + std::string(23, '.') + "]";
        std::string bar100 = "[" + std::string(30, '#') + "]";
        // The name's field is 36 characters wide. Shorter names are padded, 9 + 27 and 1 + 35,
        // which wipes out what a longer name left on the line; a longer one keeps its last 33
        // characters behind "...".
        EXPECT_EQ(text, "\r" + bar25 + "  25% NORVO.EXE" + std::string(27, ' ')
                            + "\r" + bar100 + " 100% ...-FOLDER-NAME\\AND-A-LONG-FILE.NAME"
                            + "\r" + bar100 + " 100% X" + std::string(35, ' ') + "\n");
    }
}
