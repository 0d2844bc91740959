// Helpers of the snapshot's tests: byte builders for stored forms, a reader of NORVO.FIT
// written from its layout alone, listings of trees (table, stored, live) for comparison, and
// scratch registry keys.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>
#include <string>
#include <vector>
#include <windows.h>

#include "snapshot/file_table.h"

// ---- Stored forms --------------------------------------------------------------------------

std::string U8(int value);
std::string U16(int value);
std::string U32(uint32_t value);
std::string Cnt(uint32_t value);           // the Count encoding
std::string Str(const std::string& text);  // u16 length, characters
std::string TableHeader(int version = 0x0100, int kind = 0x84);
// A stored directory list: count, limit, delta, the stored objects, duplicates byte.
std::string ListBytes(uint32_t count, const std::string& objects, uint32_t limit, uint32_t delta = 32);
std::string FileBytes(const std::string& name, const std::string& shortName, int flags,
                      uint64_t time, uint32_t size, int extra);
std::string FileBytesEx(const std::string& name, int flags, const std::vector<std::string>& first,
                        const std::vector<std::string>& second);
std::string DirBytes(const std::string& name, const std::string& list);
std::string DriveRootBytes(int drive, const std::string& list);
std::string ShareRootBytes(const std::string& share, const std::string& list);

// Directory listing data as FindFirstFile gives it.
WIN32_FIND_DATAA FindData(const char* name, bool directory, uint64_t size = 0,
                          const char* alternate = "", uint64_t time = 0);

// ---- NORVO.FIT read from its layout alone --------------------------------------------------

struct ParsedEntry {
    int typeId = 0; // 200, 201, 202; 205, 206 for roots
    std::string longName, shortName;
    int flags = 0;
    uint64_t time = 0;
    uint32_t size = 0;
    int extra = 0;
    std::vector<std::string> firstList, secondList;
    int drive = -1;             // DriveRoot
    std::string share;          // ShareRoot
    uint32_t limit = 0, delta = 0;
    std::vector<ParsedEntry> children; // a directory's or root's list
};

struct ParsedTable {
    std::string error; // empty when the bytes were a whole table
    int version = 0, kind = 0;
    std::vector<ParsedEntry> roots;
};
ParsedTable ParseFileTable(const std::string& bytes);

// ---- Trees as sorted lines "D path\" and "F path size" --------------------------------------

// The table's list (a DirContents) below prefix (a directory path ending in a backslash).
std::vector<std::string> ListTable(DirContents* contents, const std::string& prefix);
std::vector<std::string> ListParsed(const ParsedEntry& list, const std::string& prefix);
// What a plain FindFirstFile walk of dir finds; skipTop(name) leaves out a directory of dir's
// own level, with its tree.
std::vector<std::string> ListLive(const std::string& dir, bool (*skipTop)(const std::string&) = nullptr);
// The differences of two sorted listings, for a failure message ("- only in a", "+ only in b").
std::string ListingDifference(const std::vector<std::string>& a, const std::vector<std::string>& b);

// The live table's list of a directory ("C:\dir\sub\") or entry; null when absent.
DirContents* FindTableDirectory(const std::string& path);
TableEntry* FindTableEntry(const std::string& path);

// Empty when C: is the test bed's own small drive; otherwise why a scan of it would not end
// in reasonable time (a Wine prefix links its shell folders to the home folder unless the bed
// replaces those links).
std::string TestBedDriveProblem();

// The whole file.
std::string ReadFileBytes(const std::string& path);
bool FileIsThere(const std::string& path);

// ---- Registry ------------------------------------------------------------------------------

// HKEY_CURRENT_USER\Software\NorvoTests\<suite>.<test>, fresh for the test and removed with
// everything below it at the end.
class ScratchKey {
public:
    ScratchKey();
    ~ScratchKey();
    ScratchKey(const ScratchKey&) = delete;
    ScratchKey& operator=(const ScratchKey&) = delete;
    const std::string& path() const { return path_; } // below HKEY_CURRENT_USER
    HKEY handle() const { return handle_; }

private:
    std::string path_;
    HKEY handle_;
};
void DeleteRegistryTree(HKEY parent, const std::string& name);
bool SetRegistryValue(HKEY key, const char* name, DWORD type, const std::string& data);
// "type:hex" of a value, or "absent".
std::string RegistryValue(HKEY key, const char* name);
bool KeyExists(HKEY parent, const std::string& path);

// Whether a box's text is before + path + after, the path as a %f placeholder shows it: whole,
// or, when too wide for the box, a beginning and an end of it around "...", the end holding
// at least the file's name. Empty when it is, else what is wrong.
std::string ShownWithPath(const std::string& text, const std::string& before, const std::string& path,
                          const std::string& after);

// Pumps this thread's messages until done() or timeoutMs passed; the result of done().
bool PumpUntil(bool (*done)(void*), void* context, DWORD timeoutMs);
