// Reading the manifest.

#include "manifest.h"

#include <stdio.h>
#include <string.h>

#include "entry_names.h"
#include "formats/archive/archive_directory.h"
#include "host_files.h"
#include "message_texts.h"
#include "objects/file_stream.h"

namespace {

// Turns the manifest's text into a title and a list of files, stopping at the first bad line with
// a message that carries its number. LoadManifest reads the text and works out the folder that
// relative sources start from; ParseManifest then splits each line into fields, looks up the
// keyword and fills one ManifestFile. Names are checked by the rule in entry_names.h, and one
// DestinationNames lives through the whole parse, so each name is compared with those on the lines
// before it.
struct Keyword {
    const char* Word;
    int Destination; // -1: the title
};

const Keyword kKeywords[] = {
    {"title", -1},
    {"target", EntryInTargetDir},
    {"windows", EntryInWindowsDir},
    {"system", EntryInSystemDir},
    {"fullpath", EntryFullPath},
};

// Splits a line into fields: runs of non-blanks, or "quoted text" that may hold blanks.
bool SplitFields(const std::string& line, std::vector<std::string>* fields, std::string* error)
{
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t') {
            i++;
            continue;
        }
        std::string field;
        // A quote counts only at the start of a field; inside a bare field it is an ordinary
        // character. Two quotes in a row give an empty field, so callers can meet one.
        if (c == '"') {
            size_t end = line.find('"', i + 1);
            if (end == std::string::npos) {
                *error = "a quoted field has no closing quote";
                return false;
            }
            field = line.substr(i + 1, end - i - 1);
            i = end + 1;
            if (i < line.size() && line[i] != ' ' && line[i] != '\t') {
                *error = "a closing quote must end its field";
                return false;
            }
        } else {
            size_t end = line.find_first_of(" \t", i);
            if (end == std::string::npos)
                end = line.size();
            field = line.substr(i, end - i);
            i = end;
        }
        fields->push_back(field);
    }
    return true;
}

bool ParseAttributes(const std::string& letters, uint16_t* attributes)
{
    *attributes = 0;
    // A lone "-" asks for no attributes and succeeds with 0, while an empty list is refused.
    // Letters of either case add their bits: "Ra" gives 0x01 | 0x20 = 0x21.
    if (letters == "-")
        return true;
    if (letters.empty())
        return false;
    for (char c : letters) {
        switch (c | 0x20) {
        case 'r': *attributes |= 0x01; break; // read-only
        case 'h': *attributes |= 0x02; break; // hidden
        case 's': *attributes |= 0x04; break; // system
        case 'a': *attributes |= 0x20; break; // archive
        default: return false;
        }
    }
    return true;
}

bool ParseSettings(const std::vector<std::string>& fields, ManifestFile* file,
                   std::string* error)
{
    // Fields 0 to 2 are the keyword, the name and the source; the settings follow in free order. A
    // second attributes= replaces the first, because ParseAttributes starts again from 0.
    for (size_t i = 3; i < fields.size(); i++) {
        const std::string& setting = fields[i];
        if (setting == "stored") {
            file->Stored = true;
        } else if (setting.compare(0, 11, "attributes=") == 0) {
            // 11 is the length of "attributes=", here and in the comparison above.
            if (!ParseAttributes(setting.substr(11), &file->Attributes)) {
                *error = "attributes are letters of RHSA, or - for none: " + setting;
                return false;
            }
        } else {
            *error = "unknown setting \"" + setting + "\" (stored, attributes=RHSA)";
            return false;
        }
    }
    return true;
}

std::string LineError(int line, const std::string& text)
{
    char prefix[32];
    snprintf(prefix, sizeof prefix, "line %d: ", line);
    return prefix + text;
}

} // namespace

bool ParseManifest(const std::string& text, const std::string& baseDir, Manifest* manifest,
                   std::string* error)
{
    *manifest = Manifest();
    DestinationNames names;
    int lineNumber = 0;
    // A last line without a newline ends at the text's size, which puts start past the end and
    // stops the loop. A final newline adds no empty line to the count.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        lineNumber++;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();

        std::vector<std::string> fields;
        std::string problem;
        if (!SplitFields(line, &fields, &problem)) {
            *error = LineError(lineNumber, problem);
            return false;
        }
        // Blank lines and comments are skipped but have been counted, so that messages give the
        // line an editor shows. A # begins a comment only at the start of the first field.
        if (fields.empty() || fields[0][0] == '#')
            continue;
        const Keyword* keyword = nullptr;
        for (const Keyword& k : kKeywords)
            if (fields[0] == k.Word)
                keyword = &k;
        if (keyword == nullptr) {
            *error = LineError(lineNumber, "unknown keyword \"" + fields[0]
                                               + "\" (title, target, windows, system, fullpath)");
            return false;
        }

        // The title is finished in this branch, so its -1 never reaches the cast to uint16_t
        // below.
        if (keyword->Destination < 0) {
            if (fields.size() != 2) {
                *error = LineError(lineNumber, "title takes one field (quote it when it has blanks)");
                return false;
            }
            if (manifest->HasTitle) {
                *error = LineError(lineNumber, "a second title");
                return false;
            }
            if (fields[1].size() > MaxEntryName) {
                *error = LineError(lineNumber, "the title is longer than 255 characters");
                return false;
            }
            // The flag is kept apart from the text because a quoted empty title is accepted and
            // still counts as the one title.
            manifest->HasTitle = true;
            manifest->Title = fields[1];
            continue;
        }

        if (fields.size() < 3) {
            *error = LineError(lineNumber, fields[0] + " needs a name and a source file");
            return false;
        }
        ManifestFile file;
        file.Destination = (uint16_t)keyword->Destination;
        file.Name = fields[1];
        // Done before the checks, so that "A/B" and "A\B" are the same name to the exact
        // comparison in Add.
        for (char& c : file.Name)
            if (c == '/')
                c = '\\';
        // The two are joined as they stand, so baseDir must be empty or end with a separator.
        file.Source = IsAbsolutePath(fields[2].c_str()) ? fields[2] : baseDir + fields[2];
        file.Stored = false;
        // The defaults must be in place before ParseSettings, which touches only what the line
        // names.
        file.Attributes = DefaultFileAttributes;
        file.Line = lineNumber;
        if (!ParseSettings(fields, &file, &problem)) {
            *error = LineError(lineNumber, problem);
            return false;
        }
        if (file.Name.size() > MaxEntryName) {
            *error = LineError(lineNumber, "the name is longer than 255 characters, too long "
                                           "for its length byte");
            return false;
        }
        const char* nameProblem = EntryNameProblem(file.Name.c_str(), file.Destination);
        if (nameProblem != nullptr) {
            *error = LineError(lineNumber, "the name \"" + file.Name + "\" " + nameProblem);
            return false;
        }
        // Only sound names get here. The line number serves as the tag, so a clash can point to
        // the earlier line.
        NameClash clash = names.Add(file.Name.c_str(), file.Destination, lineNumber);
        if (clash.Kind == SameFile) {
            *error = LineError(lineNumber, "duplicate destination name \"" + file.Name
                                               + "\" (first on line " + std::to_string(clash.Tag)
                                               + ")");
            return false;
        }
        if (clash.Kind == FileAndFolder) {
            *error = LineError(lineNumber, "the name \"" + file.Name + "\" and that on line "
                                               + std::to_string(clash.Tag)
                                               + " need one name as both a file and a folder");
            return false;
        }
        manifest->Files.push_back(file);
    }
    return true;
}

bool LoadManifest(const char* path, Manifest* manifest, std::string* error)
{
    FileStream stream(path, OpenRead | ShareRead);
    int32_t size = stream.GetSize();
    // An empty file gives an empty text, which parses to a manifest without title or files; the
    // read is skipped because there is nothing to fill.
    std::string text(size > 0 ? (size_t)size : 0, '\0');
    if (size > 0)
        stream.Read(&text[0], (uint32_t)size);
    if (stream.Status != StreamOk) {
        *error = std::string("cannot read the manifest ") + path + " ("
            + ErrorText(stream.ErrorInfo) + ")";
        return false;
    }
    std::string base = path;
    // The separator stays in the base: on a POSIX host "kit/list.txt" gives "kit/", and the source
    // "A.DAT" becomes "kit/A.DAT". On Windows a colon also ends the folder part, so "C:list.txt"
    // gives "C:". A bare file name gives an empty base, which leaves sources relative to the
    // current folder.
    size_t slash = base.find_last_of(PathSeparator == '/' ? "/" : "\\/:");
    base = slash == std::string::npos ? std::string() : base.substr(0, slash + 1);
    // ParseManifest knows only line numbers, so the path is put in front here.
    if (!ParseManifest(text, base, manifest, error)) {
        *error = std::string(path) + ": " + *error;
        return false;
    }
    return true;
}
