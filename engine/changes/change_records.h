// Change records: one difference between the system and a stored state of it (a file, a
// directory, a registry key or value, an INI section or line) and the step that puts the stored
// state back. Records form trees through the child lists of the composite kinds. The setup
// engine only registers the types; the product's change monitor builds, updates and applies
// the trees.
//
// Stored form (little-endian; Compact and CompactStr as objects/stream.h), after the type id:
//   all        CompactStr name | u8 state
//   220 file            nothing more
//   221 directory       u32 child count | each child by Put (u16 type id, its layout)
//   222 changed file    u32 current size | u32 backup size | FILETIME current | FILETIME backup
//   223 INI line        Compact line index
//   224 INI section     as 221
//   225 registry value  u32 type | Compact size | size bytes of data when size > 0
//   226 changed value   the 225 layout for the data to write, then again for the other data
//   227 registry key    as 221
#pragma once

#include <stdint.h>
#include <windows.h>

#include "objects/collection.h"
#include "objects/linked_list.h"
#include "support/paths.h"

class Stream;
class StringCollection;
class TextFileModel;
class IniSection;

enum ChangeRecordTypeId {
    FileRecordTypeId = 220,
    DirectoryRecordTypeId = 221,
    ChangedFileRecordTypeId = 222,
    IniLineRecordTypeId = 223,
    IniSectionRecordTypeId = 224,
    RegValueRecordTypeId = 225,
    ChangedRegValueRecordTypeId = 226,
    RegKeyRecordTypeId = 227,
};

// What Apply does; see each kind's Apply.
enum ChangeState : uint8_t {
    ChangeMissing = 0, // create it again (a file from its backup), then its children
    ChangeExtra = 1,   // present but not in the stored state: remove it
    ChangeChanged = 2, // bring its contents back
    ChangeDone = 3,    // nothing left to do: Purge drops it
};

// Kinds bits.
enum { ChangeCreates = 1, ChangeRemoves = 2 };

// One line of the report list. Level 0: a step done; 1: an error.
struct ChangeReport {
    uint8_t Level;
    char* Text; // owned
};

enum { ChangeReportStep = 0, ChangeReportError = 1 };
enum { MaxReportText = 512 }; // buffer of a formatted report, terminator included

// The report list: ChangeReport items in the order the steps were done.
class ChangeReportList : public Collection {
public:
    ChangeReportList() : Collection(16, 16) {}
    ~ChangeReportList() override;

    void FreeItem(void* item) override;
    void Add(uint8_t level, const char* text);
    ChangeReport* Report(int32_t index) { return (ChangeReport*)At(index); }
};

// Where the backup copy of each file lies, by the file's own full path (a-z folded).
class BackupIndex : public SortedCollection {
public:
    BackupIndex() : SortedCollection(16, 16) {}
    ~BackupIndex() override;

    void FreeItem(void* item) override;
    int Compare(const void* key1, const void* key2) override;
    const void* KeyOf(void* item) override;

    // Copies both paths; a second entry for the same file is refused (false).
    bool Add(const char* filePath, const char* backupPath);
    // The backup's full path, or null.
    const char* Lookup(const char* filePath);
};

// Everything Apply needs; one record for all kinds of tree. Path holds the current directory
// or registry path, empty at the root of a tree.
struct ChangeContext {
    HWND Owner;                 // owner of the error boxes
    char Path[MaxPath];
    ChangeReportList* Reports;  // may be null: nothing is reported
    HKEY Key;                   // registry trees: the current key
    BackupIndex* Backups;       // file trees
    TextFileModel* Model;       // INI trees: the file
    IniSection* Section;        // INI trees: the current section
};

// What Update needs. Names is the set of the current key's subkey names or the current
// directory's subdirectory names, null when that key or directory is missing. Path is the
// caller's MaxPath buffer, empty at the root (file trees). A registry tree's root is updated
// with no context; file and INI trees always need one.
struct ChangeUpdateContext {
    HKEY Key;
    StringCollection* Names;
    BackupIndex* Backups;
    char* Path;
    TextFileModel* Model;
    IniSection* Section;
};

class ChangeRecord : public NamedNode {
public:
    uint8_t State;

    ChangeRecord(const char* name, uint8_t state);
    explicit ChangeRecord(Stream& stream);

    // Slots after ListNode's two: 2 Purge, 3 Update, 4 Apply, 5 Kinds.
    // Frees the record when it is in state 3 (so the caller must not touch it afterwards).
    virtual void Purge();
    // Brings the record in line with the present system; the record may replace itself in its
    // list by one of another kind, so the caller takes the next node before calling.
    virtual void Update(ChangeUpdateContext* context) = 0;
    virtual void Apply(ChangeContext& context) = 0;
    // ChangeCreates | ChangeRemoves for what Apply would do.
    virtual int Kinds();

    void Store(Stream& stream) const;

protected:
    // Puts replacement where this record is and frees this record.
    void ReplaceBy(ChangeRecord* replacement);
};

// The child list of a composite. Children read from a stream that are no change records put
// the stream in error (StreamInfoBadData) and are dropped.
class ChangeList : public LinkedList {
public:
    ChangeList() = default;
    explicit ChangeList(Stream& stream) { Load(stream); }

    // Reads the stored count and that many records, appended, until the stream fails.
    void Read(Stream& stream) { Load(stream); }

    ListNode* GetItem(Stream& stream) override;

    ChangeRecord* First() { return Next == this ? nullptr : (ChangeRecord*)Next; }
    // The record after record, or null at the end.
    ChangeRecord* After(ChangeRecord* record)
    {
        return record->Next == this ? nullptr : (ChangeRecord*)record->Next;
    }
    bool AllDone();          // every child in state 3 (true when empty)
    bool AnyDone();          // some child in state 3
    void AddFirst(ChangeRecord* record) { record->InsertAfter(this); }
};

// How deep composites nest in a stored tree, the root being the first level: a registry
// tree's root names its root key, and below it keys nest at most 512 deep, as in a registry
// (a directory tree nests less: a path holds at most 259 characters). A stored tree nested
// deeper is damaged: its reading stops there with the stream in error (StreamInfoBadData)
// rather than exhaust the stack.
enum { MaxChangeDepth = 513 };

class CompositeRecord : public ChangeRecord {
public:
    ChangeList Children;

    CompositeRecord(const char* name, uint8_t state) : ChangeRecord(name, state) {}
    explicit CompositeRecord(Stream& stream);

    void Purge() override;
    int Kinds() override;

    void Store(Stream& stream) const;

protected:
    // The state of a root after its children: 2 when some child is not done, else 3.
    uint8_t StateFromChildren() { return Children.AllDone() ? ChangeDone : ChangeChanged; }
};

// 220
class FileRecord : public ChangeRecord {
public:
    FileRecord(const char* name, uint8_t state) : ChangeRecord(name, state) {}
    explicit FileRecord(Stream& stream) : ChangeRecord(stream) {}

    void Update(ChangeUpdateContext* context) override;
    void Apply(ChangeContext& context) override;
};

// 222. Sizes are all ones for files of 4 GiB and more.
class ChangedFileRecord : public FileRecord {
public:
    uint32_t CurrentSize;
    uint32_t BackupSize;
    FILETIME CurrentTime;
    FILETIME BackupTime;

    ChangedFileRecord(const char* name, uint8_t state, const WIN32_FIND_DATAA& current,
                      const WIN32_FIND_DATAA& backup);
    explicit ChangedFileRecord(Stream& stream);

    void Update(ChangeUpdateContext* context) override;

    void Store(Stream& stream) const;

    void TakeFindData(const WIN32_FIND_DATAA& current, const WIN32_FIND_DATAA& backup);
};

// 221
class DirectoryRecord : public CompositeRecord {
public:
    DirectoryRecord(const char* name, uint8_t state) : CompositeRecord(name, state) {}
    explicit DirectoryRecord(Stream& stream) : CompositeRecord(stream) {}

    void Update(ChangeUpdateContext* context) override;
    void Apply(ChangeContext& context) override;

    // Replaces the children by the directory's entries in state 1: subdirectories as 221
    // records read in turn, files as 220 records.
    void ReadFresh(char* path);
};

// 223
class IniLineRecord : public ChangeRecord {
public:
    uint32_t LineIndex; // position within its section

    IniLineRecord(const char* text, uint8_t state, uint32_t lineIndex);
    explicit IniLineRecord(Stream& stream);

    void Update(ChangeUpdateContext* context) override;
    void Apply(ChangeContext& context) override;

    void Store(Stream& stream) const;
};

// 224
class IniSectionRecord : public CompositeRecord {
public:
    IniSectionRecord(const char* name, uint8_t state) : CompositeRecord(name, state) {}
    explicit IniSectionRecord(Stream& stream) : CompositeRecord(stream) {}

    void Update(ChangeUpdateContext* context) override;
    void Apply(ChangeContext& context) override;
};

// A registry value's data as a record keeps it.
struct ValueData {
    uint32_t Type;
    uint32_t Size;
    uint8_t* Data; // Size bytes from the general allocator; null when Size is 0

    void Take(uint32_t type, uint32_t size, uint8_t* data);
    void Release();
    bool Equals(const ValueData& other) const;
    // A size the rest of the stream cannot hold puts the stream in error (StreamInfoBadData).
    void Load(Stream& stream);
    void Store(Stream& stream) const;
};

enum { MaxValueText = 511 };

// The data as a report shows it: "(value not set)", a quoted string (types 1, 2 and 7), or up
// to 16 hexadecimal pairs and " ...". buffer: MaxValueText + 1 bytes.
char* FormatValueData(const ValueData& data, char* buffer);

// 225
class RegValueRecord : public ChangeRecord {
public:
    ValueData Value; // what Apply writes

    // Takes data.
    RegValueRecord(const char* name, uint8_t state, uint32_t type, uint32_t size, uint8_t* data);
    explicit RegValueRecord(Stream& stream);
    ~RegValueRecord() override;

    void Update(ChangeUpdateContext* context) override;
    void Apply(ChangeContext& context) override;

    void Store(Stream& stream) const;

    // Name (or "(Default)"), " = ", the data text; buffer: MaxValueText + 1 bytes.
    char* ValueText(char* buffer) const;
};

// 226
class ChangedRegValueRecord : public RegValueRecord {
public:
    ValueData Other; // the data the value had when the record was updated

    // Takes both buffers.
    ChangedRegValueRecord(const char* name, uint8_t state, const ValueData& write,
                          const ValueData& other);
    explicit ChangedRegValueRecord(Stream& stream);
    ~ChangedRegValueRecord() override;

    void Update(ChangeUpdateContext* context) override;

    void Store(Stream& stream) const;
};

// 227
class RegKeyRecord : public CompositeRecord {
public:
    RegKeyRecord(const char* name, uint8_t state) : CompositeRecord(name, state) {}
    explicit RegKeyRecord(Stream& stream) : CompositeRecord(stream) {}

    void Update(ChangeUpdateContext* context) override;
    void Apply(ChangeContext& context) override;

    // Replaces the children by the open key's subkeys and values in state 1.
    void ReadFresh(HKEY key);
};

// Registers 221, 220, 222, 223, 224, 227, 225, 226 in that order, once per process.
void RegisterChangeRecordTypes();
