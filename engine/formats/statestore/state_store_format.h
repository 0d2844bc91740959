// The stored form of the system state store CHMSYSST.DAT and of the registry snapshot in its
// .REG section, with the reading and writing of their records over the kit's streams: the
// engine's store (snapshot/state_store.h, snapshot/registry_copy.h) and norpack's inspector
// both go through these, so that the layout is declared here and nowhere else.
//
// CHMSYSST.DAT is a resource file (objects/resource_format.h) with these entries, in this
// order; a start-up file that does not exist has none:
//   .CONF    CONFIG.SYS of the boot drive, every byte, then 0x1A
//   .AUTOEX  AUTOEXEC.BAT of the boot drive, every byte, then 0x1A
//   .SYSI    SYSTEM.INI of the Windows directory, every byte, then 0x1A
//   .WINI    WIN.INI of the Windows directory, every byte, then 0x1A
//   .REG     the registry snapshot: a key list of two, HKEY_LOCAL_MACHINE and
//            HKEY_CURRENT_USER
//   .FILES   the file information table, the same bytes as NORVO.FIT
//            (formats/filetable/file_table_format.h)
//   .VER     StoreVersionRecord, 11 bytes
//
// The registry snapshot (little-endian, no type ids inside a tree; Str as objects/stream.h):
//   list   u32 count | count items (the kit's linked list)
//   key    Str name | u8 state | subkeys (a list of keys) | values (a list of values)
//   value  Str name | u8 state | u32 type | i32 size | size bytes of data when size > 0
#pragma once

#include <stddef.h>
#include <stdint.h>

class Stream;

// The entries' keys.
constexpr char StoreConfigSysKey[] = ".CONF";
constexpr char StoreAutoexecBatKey[] = ".AUTOEX";
constexpr char StoreSystemIniKey[] = ".SYSI";
constexpr char StoreWinIniKey[] = ".WINI";
constexpr char StoreRegistryKey[] = ".REG";
constexpr char StoreFileTableKey[] = ".FILES";
constexpr char StoreVersionKey[] = ".VER";

enum : uint8_t { StoreStartupEndMark = 0x1A }; // after the bytes of a start-up file

#pragma pack(push, 1)
struct StoreVersionRecord {
    uint16_t Version;  // 0x0100, the file information table's
    uint8_t Kind;      // 0x84, the file information table's
    uint32_t TimeLow;  // when the store was written, FILETIME in UTC
    uint32_t TimeHigh;
};
#pragma pack(pop)
static_assert(sizeof(StoreVersionRecord) == 11, "the .VER entry is 11 bytes on disk");

// The .VER entry with the table's version and kind and the time given.
void WriteStoreVersion(Stream& stream, uint32_t timeLow, uint32_t timeHigh);
// False when the entry of size bytes at the stream's position is no version record.
bool ReadStoreVersion(Stream& stream, size_t size, StoreVersionRecord* record);

// Whether a start-up file's entry of size bytes ends in the mark.
bool EndsWithStartupMark(const uint8_t* bytes, size_t size);

// ---- The registry snapshot -----------------------------------------------------------------

enum RegCopyTypeId { RegKeyCopyTypeId = 500, RegValueCopyTypeId = 501 };

// What writing an item back does with it.
enum RegCopyState : uint8_t {
    RegStateRemove = 0, // remove it from the registry (the state of a capture)
    RegStateCreate = 1, // create it with the stored contents
    RegStateSet = 2,    // set it to the stored contents
    RegStateDone = 3,   // nothing left to do: the list drops it after the operation
};

enum {
    // A registry nests its keys at most this deep, a top-level key being the first level. A
    // stored copy nested deeper is damaged, and reading on would only exhaust the stack.
    RegistryMaxKeyDepth = 512,
};

// The fields of a stored value between its name and its data.
struct StoredRegValueFields {
    uint8_t State;  // RegCopyState
    uint32_t Type;  // REG_SZ, REG_BINARY, ...
    int32_t Size;   // bytes of data that follow; never below 0 in a sound copy
};

// A list's count as stored; the kit's linked list takes one of 2^31 and above as none.
uint32_t ReadRegListCount(Stream& stream);
// A key's name (a string of the general allocator, null for an empty one) and state, before
// its subkeys and values.
void ReadRegKeyHead(Stream& stream, char** name, uint8_t* state);
void WriteRegKeyHead(Stream& stream, const char* name, uint8_t state);
// A value's name and fields, before its data. Each field reads as 0 once the stream fails.
void ReadRegValueHead(Stream& stream, char** name, StoredRegValueFields* fields);
void WriteRegValueHead(Stream& stream, const char* name, const StoredRegValueFields& fields);
