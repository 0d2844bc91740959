// norpack's look into the system snapshot's files: NORVO.FIT (the file information table)
// and the sections of CHMSYSST.DAT (the state store). The stored bytes are read by their
// layout alone, every count and length checked against what is left, so that a damaged file
// is named as damaged and never read past its end.
//
//   NORVO.FIT  "Gnom" | u16 version (0x0100) | u8 kind (0x84) | 8 bytes | u8 roots | roots
//   root       list | u8 drive (type 205), or list | Str share name (type 206)
//   list       Cnt count | Cnt limit | Cnt delta | count objects (200, 201, 202) | u8 0
//   200        Str long | Str short | list          (a directory)
//   201        Str long | Str short | u8 flags | u64 time | u32 size | u8 extra   (a file)
//   202        201's fields | two lists of names, each u16 count, count Str
//   .REG       u32 count | keys; key: Str name | u8 state | u32 n | n keys | u32 m | m values
//              value: Str name | u8 state | u32 type | i32 size | size bytes
//   .VER       u16 version | u8 kind | u64 FILETIME (UTC)
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

class ResourceFileReader;
class Stream;

// One stored object of the table: a root, a directory or a file.
struct TableNode {
    uint16_t TypeId = 0; // 200, 201, 202; 205 drive root, 206 share root
    std::string LongName, ShortName;
    uint8_t Flags = 0, Extra = 0;
    uint64_t Time = 0;   // FILETIME
    uint32_t Size = 0;
    uint16_t FirstNames = 0, SecondNames = 0; // 202's list lengths
    uint8_t Drive = 0;   // 205
    std::string Share;   // 206
    std::vector<TableNode> Children; // a root's or directory's entries, in stored order

    bool IsDirectory() const { return TypeId == 200 || TypeId == 205 || TypeId == 206; }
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

// Whether the stream starts like a file information table: "Gnom" and kind 0x84. Leaves
// the stream at its start, without error.
bool IsFileTableStream(Stream& stream);

// The inspector's output for norpack dump. listPath (may be null) is a directory whose
// entries are listed, "C:\WINDOWS\" or the like. Exit codes of commands.h.
int DumpFileTable(Stream& stream, const char* name, const char* listPath);
// After the index of a resource file: its entries in stored order and what the snapshot's
// sections hold. A listPath for a file without a .FILES section is a failure.
int DumpStateStoreSections(Stream& stream, ResourceFileReader& reader, const char* listPath);
