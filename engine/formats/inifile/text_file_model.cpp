// Reading, finding, editing and writing the sections of an INI-kind text file (portable: the
// kit's streams only). AddIniLine, which asks Windows for its directory, is in add_ini_line.cpp.

#include "text_file_model.h"

#include "objects/text_reader.h"
#include "support/memory.h"
#include "support/strings.h"

static const char kNamelessHeader[] = "[]";

// A header of length characters from text, with brackets added when bracket is set.
static char* NewHeader(const char* text, size_t length, bool bracket)
{
    char* header = (char*)GeneralAllocate(length + 3);
    char* p = header;
    if (bracket)
        *p++ = '[';
    StrMove(p, text, length);
    p += length;
    if (bracket)
        *p++ = ']';
    *p = 0;
    return header;
}

static bool IsNameless(const char* name)
{
    return name == nullptr || name[0] == 0;
}

IniSection::IniSection(const char* name) : Lines(new StringList(8, 16))
{
    if (IsNameless(name))
        Header = NewHeader("", 0, true);
    else
        Header = NewHeader(name, StrLength(name), name[0] != '[');
}

IniSection::~IniSection()
{
    GeneralRelease(Header);
    Free(Lines);
}

IniSection* IniSection::FromHeaderLine(const char* line)
{
    while (*line == ' ')
        line++;
    IniSection* section = new IniSection(nullptr);
    GeneralRelease(section->Header);
    size_t length = StrLength(line);
    const char* close = StrFindChar(line + 1, ']');
    if (close != nullptr) {
        section->Header = NewHeader(line, close - line + 1, false);
    } else {
        // No "]": the last character becomes one. A lone "[" so becomes "]", a header of its
        // own: made "[]", it would be taken for the lines before the first header, and after
        // such lines dropped as a duplicate together with every line below it.
        section->Header = NewHeader(line, length, false);
        section->Header[length - 1] = ']';
    }
    return section;
}

static bool IsBlank(const char* line)
{
    return line == nullptr || line[0] == 0;
}

int32_t EffectiveLineCount(IniSection& section)
{
    int32_t count = section.Lines->Count;
    while (count > 0 && IsBlank((const char*)section.Lines->At(count - 1)))
        count--;
    return count;
}

static IniSection* SectionAt(TextFileModel& model, int32_t index)
{
    return (IniSection*)model.At(index);
}

static bool IsNamelessSection(IniSection* section)
{
    return StrCompare(section->Header, kNamelessHeader) == 0;
}

// ---- Reading ---------------------------------------------------------------------------------

// A section read from the file joins the model unless one of the same header is there.
static void AddReadSection(TextFileModel& model, IniSection* section)
{
    for (int32_t i = 0; i < model.Count; i++) {
        if (StrCompareNoCase(SectionAt(model, i)->Header, section->Header) == 0) {
            Free(section);
            return;
        }
    }
    model.Insert(section);
}

int ReadTextFileModel(TextReader& reader, TextFileModel& model)
{
    char line[MaxIniLine + 1];
    IniSection* section = nullptr;
    bool done = false;
    while (!done) {
        reader.ReadLine(line, sizeof(line));
        done = reader.Status != StreamOk; // the line that came with the error still counts
        const char* text = line;
        while (*text == ' ')
            text++;
        if (*text == '[') {
            if (section != nullptr)
                AddReadSection(model, section);
            section = IniSection::FromHeaderLine(text);
        } else {
            if (section == nullptr)
                section = new IniSection(nullptr);
            section->Lines->Insert(StrDuplicate(text));
        }
    }
    bool atEnd = reader.Status == StreamReadError && reader.ErrorInfo == StreamInfoEndOfFile;
    if (atEnd) {
        StringList* lines = section->Lines;
        for (int32_t count = EffectiveLineCount(*section); lines->Count > count;)
            lines->AtFree(lines->Count - 1);
    }
    AddReadSection(model, section);
    reader.Reset();
    return atEnd ? 0 : -1;
}

// ---- Writing ---------------------------------------------------------------------------------

// Drops all but one of the blank lines that end the section, or adds the one it lacks.
static void EndWithOneBlankLine(IniSection& section)
{
    StringList* lines = section.Lines;
    int32_t count = EffectiveLineCount(section) + 1;
    while (lines->Count > count)
        lines->AtFree(lines->Count - 1);
    if (lines->Count < count)
        lines->Insert(nullptr);
}

// The line a header is written as. Every header begins with "[" but the "]" that a lone "["
// became: written as "]" it would read back as a plain line, its section's lines would join
// the section above, and a later rewrite could then drop a section below as a duplicate. As
// the "[" it was read from, it reads back as the same section.
static const char* HeaderLine(const char* header)
{
    return header[0] == '[' ? header : "[";
}

void WriteTextFileModel(Stream& writer, TextFileModel& model)
{
    for (int32_t i = 0; i < model.Count; i++) {
        IniSection* section = SectionAt(model, i);
        // Only the lines on top of the file go without a header. A "[]" header further down
        // is written as it was read: left out, its lines would join the section above it the
        // next time the file is read.
        if (i > 0 || !IsNamelessSection(section))
            writer.WriteLine(HeaderLine(section->Header));
        EndWithOneBlankLine(*section);
        for (int32_t j = 0; j < section->Lines->Count; j++) {
            const char* line = (const char*)section->Lines->At(j);
            writer.WriteLine(line != nullptr ? line : "");
        }
    }
}

// ---- Finding ---------------------------------------------------------------------------------

// The name inside a header or a caller's name: after a leading "[", up to the first "]".
static size_t InnerName(const char* text, const char** name)
{
    if (*text == '[')
        text++;
    const char* close = StrFindChar(text, ']');
    *name = text;
    return close != nullptr ? (size_t)(close - text) : StrLength(text);
}

static char FoldLetter(char c)
{
    return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}

static bool SameName(const char* a, size_t aLength, const char* b, size_t bLength)
{
    if (aLength != bLength)
        return false;
    for (size_t i = 0; i < aLength; i++) {
        if (FoldLetter(a[i]) != FoldLetter(b[i]))
            return false;
    }
    return true;
}

IniSection* FindIniSection(TextFileModel& model, const char* name)
{
    if (IsNameless(name)) {
        if (model.Count > 0 && IsNamelessSection(SectionAt(model, 0)))
            return SectionAt(model, 0);
        return nullptr;
    }
    const char* wanted;
    size_t wantedLength = InnerName(name, &wanted);
    for (int32_t i = 0; i < model.Count; i++) {
        IniSection* section = SectionAt(model, i);
        const char* inner;
        size_t innerLength = InnerName(section->Header, &inner);
        if (SameName(inner, innerLength, wanted, wantedLength))
            return section;
    }
    return nullptr;
}

IniSection* FindOrAddIniSection(TextFileModel& model, const char* name)
{
    IniSection* section = FindIniSection(model, name);
    if (section != nullptr)
        return section;
    section = new IniSection(name);
    if (IsNameless(name))
        model.AtInsert(0, section);
    else
        model.Insert(section);
    return section;
}

// ---- Adding a line ---------------------------------------------------------------------------

bool IniLineFits(const char* key, const char* value)
{
    size_t length = (key != nullptr ? StrLength(key) : 0) + 1
        + (value != nullptr ? StrLength(value) : 0);
    return length <= MaxIniAddedLine;
}

bool InsertIniLine(TextFileModel& model, const char* section, const char* key,
                   const char* value)
{
    // A cut line names another file: for [Rename], a path cut short would have the next
    // start delete a file and move nothing into its place.
    if (!IniLineFits(key, value))
        return false;
    IniSection* target = FindOrAddIniSection(model, section);
    char line[MaxIniAddedLine + 1];
    StrCopy(line, key != nullptr ? key : "");
    StrAppend(line, "=");
    StrAppend(line, value != nullptr ? value : "");
    target->Lines->AtInsert(EffectiveLineCount(*target), StrDuplicate(line));
    return true;
}

enum {
    IniFileBuffer = 2048,
    IniOpenMode = OpenReadWrite | ShareRead,    // 34
    IniCreateMode = CreateReadWrite | ShareRead, // 35
};

namespace {
// Counts what is written to it: the size of a rewrite before it is made.
class SizeCounter final : public Stream {
public:
    uint32_t Size = 0;
    void Flush() override {}
    int32_t GetPos() override { return (int32_t)Size; }
    int32_t GetSize() override { return (int32_t)Size; }
    bool Read(void*, uint32_t) override { return false; }
    bool Seek(int32_t) override { return false; }
    void Truncate() override {}
    bool Write(const void*, uint32_t count) override
    {
        Size += count;
        return true;
    }
};

// All the lines or none: one that would not fit whole refuses them all, before the file is
// opened (or created).
bool AllLinesFit(const IniLine* lines, int count)
{
    for (int i = 0; i < count; i++)
        if (!IniLineFits(lines[i].Key, lines[i].Value))
            return false;
    return true;
}
} // namespace

bool AddIniLinesToFile(const char* path, bool fileExists, const char* section,
                       const IniLine* lines, int count)
{
    if (!AllLinesFit(lines, count))
        return false;
    TextReader file(path, fileExists ? IniOpenMode : IniCreateMode, IniFileBuffer);
    return AddIniLinesToStream(file, fileExists, section, lines, count);
}

bool AddIniLinesToStream(TextReader& file, bool readFirst, const char* section,
                         const IniLine* lines, int count)
{
    if (!AllLinesFit(lines, count))
        return false;
    TextFileModel model(200, 100);
    // A file that could not be read to its end is never written: its rewrite would lose the
    // rest.
    bool readFailed = false;
    if (file.Status == StreamOk && readFirst)
        readFailed = ReadTextFileModel(file, model) != 0;
    if (file.Status != StreamOk || readFailed)
        return false;
    for (int i = 0; i < count; i++)
        InsertIniLine(model, section, lines[i].Key, lines[i].Value);

    SizeCounter measure;
    WriteTextFileModel(measure, model);
    int32_t oldSize = file.GetSize();
    if (oldSize < 0)
        return false;
    if (measure.Size > (uint32_t)oldSize) {
        file.Seek((int32_t)measure.Size);
        file.Truncate(); // grows the file; a full disk fails here, with the file unchanged
    }
    file.Seek(0);
    WriteTextFileModel(file, model);
    file.Truncate();
    file.Flush();
    return file.Status == StreamOk;
}

bool AddIniLineToFile(const char* path, bool fileExists, const char* section, const char* key,
                      const char* value)
{
    IniLine line = {key, value};
    return AddIniLinesToFile(path, fileExists, section, &line, 1);
}
