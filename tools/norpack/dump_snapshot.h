// norpack's look into the system snapshot's files: NORVO.FIT (the file information table)
// and the sections of CHMSYSST.DAT (the state store). The records are read through the
// formats layer's readers (formats/filetable/file_table_format.h,
// formats/statestore/state_store_format.h), every count and length checked against what is
// left, so that a damaged file is named as damaged and never read past its end.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "formats/filetable/file_table_format.h"

class ResourceFileReader;
class Stream;

// One stored object of the table: a root, a directory or a file.
struct TableNode {
    uint16_t TypeId = 0; // FileTableTypeId
    std::string LongName, ShortName;
    uint8_t Flags = 0, Extra = 0;
    uint64_t Time = 0;   // FILETIME
    uint32_t Size = 0;
    uint16_t FirstNames = 0, SecondNames = 0; // a FileEntryEx's list lengths
    uint8_t Drive = 0;   // a drive root's
    std::string Share;   // a share root's
    std::vector<TableNode> Children; // a root's or directory's entries, in stored order

    bool IsDirectory() const
    {
        return TypeId == DirEntryTypeId || TypeId == DriveRootTypeId || TypeId == ShareRootTypeId;
    }
};

struct ParsedFileTable {
    uint16_t Version = 0;
    uint8_t Kind = 0;
    std::vector<TableNode> Roots;
};

struct TreeTotals {
    uint64_t Directories = 0, Files = 0, Bytes = 0;
};

// Parses a whole table; false with *error saying what is wrong (a foreign header, a cut,
// an impossible count, an object that has no place there).
bool ParseFileTableBytes(const uint8_t* data, size_t size, ParsedFileTable* table,
                         std::string* error);
// Everything below node (not node itself).
TreeTotals TotalsBelow(const TableNode& node);
// "C:\" for a drive root, "\\SERVER\SHARE\" for a share root.
std::string RootPath(const TableNode& root);

// Whether the stream starts like a file information table: "Gnom" and its kind. Leaves
// the stream at its start, without error.
bool IsFileTableStream(Stream& stream);

// The inspector's output for norpack dump. listPath (may be null) is a directory whose
// entries are listed, "C:\WINDOWS\" or the like. Exit codes of commands.h.
int DumpFileTable(Stream& stream, const char* name, const char* listPath);
// After the index of a resource file: its entries in stored order and what the snapshot's
// sections hold. A listPath for a file without a .FILES section is a failure.
int DumpStateStoreSections(Stream& stream, ResourceFileReader& reader, const char* listPath);
