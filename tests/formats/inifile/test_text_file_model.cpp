// The text and INI file model against real files: what a rewrite keeps of a user's file,
// where an added line goes, and how sections are found and made. Builds for Windows (under
// Wine) and natively under the sanitizers.

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

#include "formats/inifile/text_file_model.h"
#include "objects/text_reader.h"
#include "support/strings.h"
#include "testbed.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

namespace {

const uint16_t kReadWrite = OpenReadWrite | ShareRead;

struct AddedLine {
    std::string section;
    std::string key;
    std::string value;
};

// The file read into a model and written back in place, as AddIniLine does without a line.
bool RewriteFile(const std::string& path)
{
    TextFileModel model(200, 100);
    TextReader file(path.c_str(), kReadWrite, 2048);
    if (ReadTextFileModel(file, model) != 0)
        return false;
    file.Seek(0);
    WriteTextFileModel(file, model);
    file.Truncate();
    return file.Status == StreamOk;
}

// The model as text: "[] a|_|b / [S] x" (_ for a blank line).
std::string Describe(TextFileModel& model)
{
    std::string text;
    for (int32_t i = 0; i < model.Count; i++) {
        IniSection* section = (IniSection*)model.At(i);
        text += (i > 0 ? " / " : "") + std::string(section->Header);
        for (int32_t j = 0; j < section->Lines->Count; j++) {
            const char* line = (const char*)section->Lines->At(j);
            text += (j == 0 ? " " : "|") + std::string(line != nullptr ? line : "_");
        }
    }
    return text;
}

std::string ReadModel(const std::string& path, const std::string& content, int* result)
{
    EXPECT_TRUE(WriteTextFile(path, content));
    TextFileModel model(200, 100);
    TextReader reader(path.c_str(), OpenRead | ShareRead, 2048);
    *result = ReadTextFileModel(reader, model);
    EXPECT_EQ(reader.Status, StreamOk) << "the reader's error is cleared";
    return Describe(model);
}

bool Exists(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file != nullptr)
        fclose(file);
    return file != nullptr;
}

const std::string kLong600 = std::string(300, 'a') + std::string(300, 'b');

} // namespace

TEST(TextFileModel, RewriteKeepsTheUsersFile)
{
    struct Case {
        const char* name;
        bool exists;
        std::string before;
        std::vector<AddedLine> added;
        std::string after;
    } cases[] = {
        {"missing wininit.ini", false, "", {{"Rename", "NUL", "C:\\X.TMP"}},
         "[Rename]\r\nNUL=C:\\X.TMP\r\n\r\n"},
        {"two lines in order, the same key kept", true, "[Rename]\r\nNUL=C:\\OLD.TMP\r\n",
         {{"Rename", "NUL", "C:\\X.TMP"}, {"Rename", "C:\\A.DLL", "C:\\X.TMP"}},
         "[Rename]\r\nNUL=C:\\OLD.TMP\r\nNUL=C:\\X.TMP\r\nC:\\A.DLL=C:\\X.TMP\r\n\r\n"},
        {"the line goes before the closing blank lines", true,
         "[Rename]\r\nA=1\r\n\r\n\r\n\r\n[Other]\r\nb=2\r\n",
         {{"rename", "NUL", "C:\\X.TMP"}},
         "[Rename]\r\nA=1\r\nNUL=C:\\X.TMP\r\n\r\n[Other]\r\nb=2\r\n\r\n"},
        {"other sections kept in order, the new one last", true,
         "[boot]\r\nshell=Explorer.exe\r\n\r\n[386Enh]\r\nwoafont=dosapp.fon\r\n"
         "EGA80WOA.FON=EGA80WOA.FON\r\n\r\n[drivers]\r\nwave=mmsystem.dll\r\n\r\n",
         {{"Rename", "NUL", "C:\\X.TMP"}},
         "[boot]\r\nshell=Explorer.exe\r\n\r\n[386Enh]\r\nwoafont=dosapp.fon\r\n"
         "EGA80WOA.FON=EGA80WOA.FON\r\n\r\n[drivers]\r\nwave=mmsystem.dll\r\n\r\n"
         "[Rename]\r\nNUL=C:\\X.TMP\r\n\r\n"},
        {"blank lines inside a section stay", true, "[S]\r\na\r\n\r\n\r\nb\r\n", {},
         "[S]\r\na\r\n\r\n\r\nb\r\n\r\n"},
        {"lines before any header stay on top, unheaded", true,
         "; written by hand\r\nx=1\r\n[Rename]\r\nA=B\r\n", {{"Rename", "NUL", "C:\\X"}},
         "; written by hand\r\nx=1\r\n\r\n[Rename]\r\nA=B\r\nNUL=C:\\X\r\n\r\n"},
        {"an empty file", true, "", {{"Rename", "NUL", "C:\\X.TMP"}},
         "\r\n[Rename]\r\nNUL=C:\\X.TMP\r\n\r\n"},
        {"leading spaces lost, tabs as 8 spaces (a leading one is lost too)", true,
         "  [Rename]\r\n   A=B\r\n\tC=\tD\r\nE=F\tG \r\n", {},
         "[Rename]\r\nA=B\r\nC=        D\r\nE=F        G \r\n\r\n"},
        {"a 600-character line keeps 512", true, "[S]\r\n" + kLong600 + "\r\nnext\r\n", {},
         "[S]\r\n" + kLong600.substr(0, 512) + "\r\nnext\r\n\r\n"},
        {"a second [Rename] is dropped with its lines", true,
         "[Rename]\r\nA=1\r\n[Other]\r\nx\r\n[RENAME]\r\nB=2\r\n[rename]\r\nC=3\r\n",
         {{"Rename", "NUL", "C:\\X"}},
         "[Rename]\r\nA=1\r\nNUL=C:\\X\r\n\r\n[Other]\r\nx\r\n\r\n"},
        {"a header's comment is dropped", true, "[Rename] ; comment\r\nA=1\r\n", {},
         "[Rename]\r\nA=1\r\n\r\n"},
        {"three blank lines end a section", true, "[A]\r\na\r\n\r\n\r\n\r\n[B]\r\nb\r\n", {},
         "[A]\r\na\r\n\r\n[B]\r\nb\r\n\r\n"},
        {"blank lines at the end of the file", true, "[A]\r\na\r\n\r\n\r\n\r\n\r\n", {},
         "[A]\r\na\r\n\r\n"},
        {"any line end becomes CR LF", true, "[A]\na\rb\n\rc\r\nd", {},
         "[A]\r\na\r\nb\r\nc\r\nd\r\n\r\n"},
        {"Ctrl-Z ends the file", true, "[A]\r\na\r\n\x1A[B]\r\nb\r\n", {}, "[A]\r\na\r\n\r\n"},
        {"a header without its bracket", true, "[Rename\r\nA=1\r\n", {},
         "[Renam]\r\nA=1\r\n\r\n"},
        // Its last character, the bracket itself, becomes the "]": a section of its own, written
        // back as the "[" it was, since a "]" line would read back as a line of the section above.
        {"a lone [ after unheaded lines keeps the lines below", true,
         "a=1\r\n[\r\nb=2\r\n[S]\r\nc=3\r\n", {{"Rename", "NUL", "C:\\X"}},
         "a=1\r\n\r\n[\r\nb=2\r\n\r\n[S]\r\nc=3\r\n\r\n[Rename]\r\nNUL=C:\\X\r\n\r\n"},
        // Left without its header, its lines would join [Rename] when the file is read again.
        {"a [] header below a section keeps its header", true,
         "[Rename]\r\nA=1\r\n[]\r\nB=2\r\n", {{"Rename", "NUL", "C:\\X"}},
         "[Rename]\r\nA=1\r\nNUL=C:\\X\r\n\r\n[]\r\nB=2\r\n\r\n"},
        {"a lone [ first", true, "  [\r\nb=2\r\n", {}, "[\r\nb=2\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::string path = dir / "WININIT.INI";
        if (c.exists) {
            ASSERT_TRUE(WriteTextFile(path, c.before));
        }
        if (c.added.empty()) {
            EXPECT_TRUE(RewriteFile(path));
        }
        bool exists = c.exists;
        for (const AddedLine& line : c.added) {
            EXPECT_TRUE(AddIniLineToFile(path.c_str(), exists, line.section.c_str(),
                                         line.key.c_str(), line.value.c_str()));
            exists = true;
        }
        EXPECT_EQ(ReadTextFile(path), c.after);

        // The lines of one section added in one rewrite give the same bytes.
        if (c.added.size() < 2)
            continue;
        std::string together = dir / "TOGETHER.INI";
        if (c.exists) {
            ASSERT_TRUE(WriteTextFile(together, c.before));
        }
        std::vector<IniLine> lines;
        for (const AddedLine& line : c.added)
            lines.push_back({line.key.c_str(), line.value.c_str()});
        EXPECT_TRUE(AddIniLinesToFile(together.c_str(), c.exists, c.added[0].section.c_str(),
                                      lines.data(), (int)lines.size()));
        EXPECT_EQ(ReadTextFile(together), c.after);
    }
}

// A reader whose disk gives up after `good` bytes, as a floppy with a bad sector does.
class FailingReader : public TextReader {
public:
    static constexpr int32_t kCrcError = 23; // ERROR_CRC

    FailingReader(const std::string& path, int32_t good)
        : TextReader(path.c_str(), kReadWrite, 2048), good_(good)
    {
    }
    bool Read(void* buffer, uint32_t count) override
    {
        if (Status == StreamOk && GetPos() + (int64_t)count > good_) {
            Error(StreamReadError, kCrcError);
            memset(buffer, 0, count);
            return false;
        }
        return TextReader::Read(buffer, count);
    }

private:
    int32_t good_;
};

// A read that fails is an error, not the end of the file: the reader says so, the model's
// read fails, and a file that could not be read whole is never written back (its rewrite
// would drop everything after the failed read).
TEST(TextFileModel, AFileThatCannotBeReadWholeIsNeverRewritten)
{
    ScratchDir dir;
    std::string path = dir / "USER.INI";
    std::string content = "[Section]\r\n";
    for (int i = 0; i < 100; i++)
        content += "  key" + std::to_string(i) + "=a value of some length\r\n";
    ASSERT_TRUE(WriteTextFile(path, content));

    {
        FailingReader reader(path, 3000);
        char line[MaxIniLine + 1];
        while (reader.Status == StreamOk)
            reader.ReadLine(line, sizeof line);
        EXPECT_EQ(reader.Status, StreamReadError);
        EXPECT_EQ(reader.ErrorInfo, FailingReader::kCrcError) << "not the end of the file";
    }
    {
        FailingReader reader(path, 3000);
        TextFileModel model(200, 100);
        EXPECT_EQ(ReadTextFileModel(reader, model), -1);
    }
    {
        FailingReader file(path, 3000);
        IniLine line = {"NUL", "C:\\X.TMP"};
        EXPECT_FALSE(AddIniLinesToStream(file, true, "Rename", &line, 1));
    }
    EXPECT_EQ(ReadTextFile(path), content) << "the file as it was";

    // The end of the file is still the end: a reader that fails past it reads it whole.
    FailingReader whole(path, (int32_t)content.size() + 1);
    TextFileModel model(200, 100);
    EXPECT_EQ(ReadTextFileModel(whole, model), 0);

#ifndef _WIN32
    // A file the system itself refuses to read: the first page of the process's memory.
    TextReader refused("/proc/self/mem", OpenRead | ShareRead, 2048);
    ASSERT_EQ(refused.Status, StreamOk);
    char line[MaxIniLine + 1];
    refused.ReadLine(line, sizeof line);
    EXPECT_EQ(refused.Status, StreamReadError);
    EXPECT_NE(refused.ErrorInfo, StreamInfoEndOfFile);
#endif
}

#ifndef _WIN32
// A disk that is full before the rewrite is done (here: a limit on the size of files this
// process writes). The file is grown to its new size first, so the rewrite fails before it
// changes a byte: no [Rename] line without its partner, nothing of the user's lost.
TEST(TextFileModel, AFullDiskFailsTheRewriteBeforeItBegins)
{
    ScratchDir dir;
    std::string path = dir / "WININIT.INI";
    std::string content = "[boot]\r\n   shell=Explorer.exe\r\n\r\n[Rename]\r\nNUL=C:\\OLD.TMP\r\n\r\n";
    ASSERT_TRUE(WriteTextFile(path, content));
    IniLine lines[] = {{"NUL", "C:\\WINDOWS\\SYSTEM\\COMCTL32.DLL"},
                       {"C:\\WINDOWS\\SYSTEM\\COMCTL32.DLL", "C:\\WINDOWS\\SYSTEM\\COMCTL32.000"}};

    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*savedSignal)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit full = saved;
    full.rlim_cur = content.size() + 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    bool added = AddIniLinesToFile(path.c_str(), true, "Rename", lines, 2);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, savedSignal);

    EXPECT_FALSE(added);
    EXPECT_EQ(ReadTextFile(path), content) << "the file as it was";
}
#endif

TEST(TextFileModel, ReadSections)
{
    struct Case {
        const char* name;
        std::string content;
        std::string model;
    } cases[] = {
        {"empty file", "", "[]"},
        {"only blank lines", "\r\n\r\n", "[]"},
        {"unheaded lines first", "a\r\n\r\nb\r\n[S]\r\nx\r\n", "[] a|_|b / [S] x"},
        {"blank lines kept but at the very end", "[A]\r\n\r\n[B]\r\ny\r\n\r\n\r\n",
         "[A] _ / [B] y"},
        {"duplicate headers of any case dropped", "[A]\r\n1\r\n[a]\r\n2\r\n[B]\r\n",
         "[A] 1 / [B]"},
        {"a later unheaded-looking [] header is a duplicate", "x\r\n[]\r\ny\r\n", "[] x"},
        // A lone "[" makes a "]" section; "[]]" closes at its first "]".
        {"header forms", "[One] x\r\n[Two\r\n[\r\n[]]\r\n", "[One] / [Tw] / ] / []"},
        {"a lone [ after unheaded lines", "x\r\n[\r\ny\r\n", "[] x / ] y"},
        {"last line without line end", "[A]\r\nlast", "[A] last"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        int result = -2;
        EXPECT_EQ(ReadModel(dir / "A.INI", c.content, &result), c.model);
        EXPECT_EQ(result, 0);
    }
}

TEST(TextFileModel, ReadErrorIsReported)
{
    ScratchDir dir;
    // A reader whose file did not open is in an error other than the end of the file.
    TextReader reader((dir / "MISSING.INI").c_str(), OpenRead | ShareRead, 2048);
    ASSERT_EQ(reader.Status, StreamInitError);
    TextFileModel model(200, 100);
    EXPECT_EQ(ReadTextFileModel(reader, model), -1);
    EXPECT_EQ(reader.Status, StreamOk) << "the error is cleared";
}

TEST(TextFileModel, AddFailsWithoutTouchingAnything)
{
    ScratchDir dir;
    std::string missing = dir / "MISSING.INI";
    EXPECT_FALSE(AddIniLineToFile(missing.c_str(), true, "Rename", "NUL", "C:\\X"))
        << "a file that vanished is not created";
    EXPECT_FALSE(Exists(missing));
    std::string noFolder = dir / "NOWHERE/WININIT.INI";
    EXPECT_FALSE(AddIniLineToFile(noFolder.c_str(), false, "Rename", "NUL", "C:\\X"));
}

// A line is added whole or not at all: at 259 characters it goes in, one more refuses it
// and every line that came with it, with the file untouched and a missing file not made.
// (A [Rename] line cut short would have the next start delete a file and move nothing in.)
TEST(TextFileModel, ALineThatWouldNotFitIsRefusedWithItsCompanions)
{
    const std::string path255 = "C:\\" + std::string(252, 'P');  // "NUL=" and 255: 259
    const std::string path257 = path255 + "XX";                   // "NUL=" and 257: 261
    const std::string key = "C:\\" + std::string(126, 'K');       // with "=" and the value:
    const std::string fits = "C:\\" + std::string(126, 'V');      // 129 + 1 + 129 = 259
    const std::string over = fits + "W";                           // 260
    const std::string before = "[Rename]\r\nA=B\r\n\r\n";
    struct Case {
        const char* name;
        std::vector<IniLine> lines;
        bool added;
    } cases[] = {
        {"259 characters", {{"NUL", path255.c_str()}, {key.c_str(), fits.c_str()}}, true},
        {"the second line 260", {{"NUL", path255.c_str()}, {key.c_str(), over.c_str()}}, false},
        {"the first line 260", {{"NUL", path257.c_str()}, {"K", "V"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool exists : {true, false}) {
            ScratchDir dir;
            std::string file = dir / "WININIT.INI";
            if (exists) {
                ASSERT_TRUE(WriteTextFile(file, before));
            }
            EXPECT_EQ(AddIniLinesToFile(file.c_str(), exists, "Rename", c.lines.data(),
                                        (int)c.lines.size()),
                      c.added);
            std::string expected = exists ? "[Rename]\r\nA=B\r\n" : "[Rename]\r\n";
            for (const IniLine& line : c.lines)
                expected += std::string(line.Key) + "=" + line.Value + "\r\n";
            expected += "\r\n";
            if (c.added) {
                EXPECT_EQ(ReadTextFile(file), expected);
            } else if (exists) {
                EXPECT_EQ(ReadTextFile(file), before) << "the file as it was";
            } else {
                EXPECT_FALSE(Exists(file)) << "no file made for nothing";
            }
        }
        // The model alone: a line that fits goes in whole; one that does not, not at all.
        for (const IniLine& line : c.lines) {
            bool fits = std::string(line.Key).size() + 1 + std::string(line.Value).size() <= 259;
            TextFileModel model(200, 100);
            EXPECT_EQ(InsertIniLine(model, "Rename", line.Key, line.Value), fits);
            EXPECT_EQ(Describe(model),
                      fits ? "[Rename] " + std::string(line.Key) + "=" + line.Value : "")
                << "a refused line adds not even its section";
        }
    }
}

TEST(TextFileModel, SectionHeaders)
{
    struct Case {
        const char* name; // null: none
        const char* header;
    } fromName[] = {
        {nullptr, "[]"}, {"", "[]"}, {"Rename", "[Rename]"}, {"[Rename]", "[Rename]"},
        {"[odd", "[odd"},
    };
    for (const Case& c : fromName) {
        IniSection section(c.name);
        EXPECT_STREQ(section.Header, c.header) << (c.name != nullptr ? c.name : "(none)");
        EXPECT_EQ(section.Lines->Limit, 8);
        EXPECT_EQ(section.Lines->Delta, 16);
    }
    Case fromLine[] = {
        {"[Rename]", "[Rename]"}, {"   [Rename] ; comment", "[Rename]"},
        {"[Rename", "[Renam]"}, {"[", "]"}, {"  [", "]"}, {"[]", "[]"}, {"[a]]", "[a]"}, {"[]x]", "[]"},
        {"[x", "[]"},
    };
    // "[x" has no "]": its last character, the x, becomes one.
    for (const Case& c : fromLine) {
        IniSection* section = IniSection::FromHeaderLine(c.name);
        EXPECT_STREQ(section->Header, c.header) << c.name;
        Free(section);
    }
}

TEST(TextFileModel, FindAndAddSections)
{
    TextFileModel model(200, 100);
    EXPECT_EQ(FindIniSection(model, nullptr), nullptr);
    EXPECT_EQ(FindIniSection(model, "Rename"), nullptr);

    IniSection* rename = FindOrAddIniSection(model, "Rename");
    IniSection* boot = FindOrAddIniSection(model, "[boot]");
    IniSection* nameless = FindOrAddIniSection(model, nullptr);
    EXPECT_EQ(Describe(model), "[] / [Rename] / [boot]") << "a nameless section goes first";
    EXPECT_EQ(FindOrAddIniSection(model, "RENAME"), rename);
    EXPECT_EQ(FindOrAddIniSection(model, ""), nameless);
    EXPECT_EQ(model.Count, 3);

    struct Case {
        const char* name;
        IniSection* found;
    } cases[] = {
        {"Rename", rename}, {"rename", rename}, {"[RENAME]", rename}, {"[Rename", rename},
        {"Rename]trailing", rename}, {"BOOT", boot}, {"Renam", nullptr}, {"Rename ", nullptr},
        {nullptr, nameless}, {"", nameless}, {"[]", nameless},
    };
    for (const Case& c : cases) {
        std::string before = c.name != nullptr ? c.name : "";
        char name[64] = {};
        if (c.name != nullptr)
            strcpy(name, c.name);
        EXPECT_EQ(FindIniSection(model, c.name != nullptr ? name : nullptr), c.found) << before;
        EXPECT_EQ(std::string(name), before) << "the caller's text is left as it was";
    }

    // Only a-z fold: bytes above 127 compare as they are.
    FindOrAddIniSection(model, "\xC4Z");
    EXPECT_EQ(FindIniSection(model, "\xE4z"), nullptr);
    EXPECT_NE(FindIniSection(model, "\xC4z"), nullptr);

    // A nameless section that is not the first is not found by name-less search.
    TextFileModel other(200, 100);
    FindOrAddIniSection(other, "A");
    other.Insert(new IniSection(nullptr));
    EXPECT_EQ(FindIniSection(other, nullptr), nullptr);
}

TEST(TextFileModel, EffectiveLineCountAndInsertion)
{
    const char* _ = nullptr;
    struct Case {
        std::vector<const char*> lines;
        int32_t count;
    } cases[] = {
        {{}, 0}, {{_}, 0}, {{_, _, _}, 0}, {{"a"}, 1}, {{"a", _, _}, 1}, {{_, "a", _}, 2},
        {{"a", _, "b"}, 3}, {{"a", ""}, 1},
    };
    for (const Case& c : cases) {
        IniSection section("S");
        for (const char* line : c.lines)
            section.Lines->Insert(line != nullptr ? StrDuplicate(line) : nullptr);
        std::string shape;
        for (const char* line : c.lines)
            shape += line != nullptr ? line : "_";
        EXPECT_EQ(EffectiveLineCount(section), c.count) << shape;
    }

    TextFileModel model(200, 100);
    IniSection* section = FindOrAddIniSection(model, "Rename");
    section->Lines->Insert(StrDuplicate("A=1"));
    section->Lines->Insert(nullptr);
    section->Lines->Insert(nullptr);
    InsertIniLine(model, "Rename", "NUL", "C:\\X.TMP");
    InsertIniLine(model, "Other", "K", nullptr);
    EXPECT_EQ(Describe(model), "[Rename] A=1|NUL=C:\\X.TMP|_|_ / [Other] K=");
}

