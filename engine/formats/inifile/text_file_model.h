// A text file of the INI kind held in memory as an ordered list of sections, so that a line
// can be added to a section and the whole file written back. The placement of in-use files
// adds [Rename] lines to wininit.ini through AddIniLine; the INI change records edit a model.
//
// What is kept of a file: every section and line in order, except that leading spaces of a
// line are dropped, a tab comes back as 8 spaces, a line keeps its first 512 characters, a
// header line keeps nothing after its "]", a second section of the same name (in any letter
// case) is dropped with its lines, and a section ends in exactly one blank line.
#pragma once

#include <stdint.h>

#include "objects/collection.h"

class Stream;
class TextReader;

enum {
    MaxIniLine = 512,      // characters of a line that are kept
    MaxIniAddedLine = 259, // characters of a line AddIniLine writes; a longer one is refused
};

class IniSection : public Object {
public:
    // Owned (general allocator, StrRelease), "[" name "]". The lines before a file's first header form the section "[]",
    // which is always the model's first and whose header is never written.
    char* Header;
    // Owned strings in file order; a null item is a blank line. Limit 8, delta 16.
    StringList* Lines;

    // No name (null or ""): "[]"; a name beginning with "[" is taken whole; any other is
    // wrapped in brackets.
    explicit IniSection(const char* name);
    ~IniSection() override;

    // From a line whose first character after leading spaces is "[": the header ends at the
    // first "]" after that and the rest of the line is dropped. Without a "]" the line's last
    // character becomes the "]" (a lone "[" gives "]", a section of its own).
    static IniSection* FromHeaderLine(const char* line);
};

// Sections in file order, owned. AddIniLine makes it with limit 200 and delta 100.
class TextFileModel : public Collection {
public:
    TextFileModel(int32_t limit, int32_t delta) : Collection(limit, delta) {}
};

// Reads the reader's file from its position into the model. 0 when the reader stopped at the
// end of the file (or at Ctrl-Z): the blank lines that end the last section are then dropped.
// -1 on any other read error. The reader's error state is cleared in both cases.
int ReadTextFileModel(TextReader& reader, TextFileModel& model);
// Writes every section (lines ending in CR LF) at the stream's position. Every section is
// first made to end in exactly one blank line; the "]" header of a lone "[" is written as "[". Failures stay in the stream's status.
void WriteTextFileModel(Stream& writer, TextFileModel& model);

// With no name (null or ""), the leading "[]" section; otherwise the first section whose name
// equals name case-insensitively (a-z only), brackets around name ignored. Null if none.
IniSection* FindIniSection(TextFileModel& model, const char* name);
// As FindIniSection; a missing section is created, a nameless one as the first section,
// any other as the last.
IniSection* FindOrAddIniSection(TextFileModel& model, const char* name);
// The lines up to and including the last that is not blank; 0 when all are blank.
int32_t EffectiveLineCount(IniSection& section);

// True when the line key "=" value has at most MaxIniAddedLine characters.
bool IniLineFits(const char* key, const char* value);
// Adds key "=" value to the section, right after its last line that is not blank; the
// section is created when missing. An existing line with the key stays. A line is never cut:
// one that does not fit (IniLineFits) is not added, and the result is false.
bool InsertIniLine(TextFileModel& model, const char* section, const char* key,
                   const char* value);

// One key "=" value line to add.
struct IniLine {
    const char* Key;
    const char* Value;
};

// AddIniLine's work on the file at path: reads it (fileExists) or creates it, inserts the
// lines in order (as InsertIniLine one after the other) and writes the file back, all lines in
// one rewrite: they are in the file together or not at all. False when a line would not fit
// whole (IniLineFits), or the file could not be opened, created or read whole (it is then
// left as it was), or when the rewrite failed. The
// file is first grown to its new size, so that a full disk fails the rewrite before it
// begins; only an error of the disk itself can leave it partly rewritten.
bool AddIniLinesToFile(const char* path, bool fileExists, const char* section,
                       const IniLine* lines, int count);
// The same on a file open as a TextReader at its start (mode 34 or 35), which is read first
// when readFirst is set.
bool AddIniLinesToStream(TextReader& file, bool readFirst, const char* section,
                         const IniLine* lines, int count);
bool AddIniLineToFile(const char* path, bool fileExists, const char* section, const char* key,
                      const char* value);
