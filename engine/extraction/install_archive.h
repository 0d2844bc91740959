// The engine's reader of the installation archive: opens the first volume and its directory,
// follows an entry's data across volumes, asks for the next disk on a removable drive, and
// decodes compressed blocks. Progress, messages and Cancel go through its virtual hooks. The
// reader itself shows nothing: its hooks' defaults answer every message with the answer that
// gives up and report no Cancel; the engine's subclass (app/engine_archive.h) wires them to
// the progress window and the message boxes.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "formats/archive/archive_directory.h"
#include "support/paths.h"

class FileStream;

// One argument of a message's placeholder, as the engine's message texts take it: an integer,
// or a pointer to a zero-terminated string. The same type as the user-interface kit's.
typedef ULONG_PTR MessageArg;

// What BeginDecoding prepares: the decoded output of one block.
struct DecodingContext {
    uint8_t* Output; // 65536 bytes from HeapAllocate
};

enum {
    ArchiveChunkSize = 65520,  // stored bytes read at a time
    ArchiveBufferSize = 65536, // input and decoded-output buffers
};

class InstallArchive : public Object {
public:
    FileStream* Stream = nullptr;       // the open volume; null after a failed switch or a cancel
    int32_t BasePos = 0;                // volumes start at their first byte
    int32_t IndexPos = 0;               // end of the open volume's data area
    ArchiveDirectory* Directory = nullptr;
    char* SourceRoot = nullptr;         // "A:" or "\\SERVER\SHARE": for messages and the drive type
    char BaseName[MaxPath] = {};        // the first volume's path without its extension
    char Extension[MaxExtension + 1] = {}; // that extension (".I01")
    uint8_t CurrentVolume = 0;
    uint8_t LastVolumeNumber = 0;       // from the first volume
    uint8_t MultiVolume = 0;            // from the first volume
    uint8_t LastVolume = 0;             // from the open volume
    char* TargetDir = nullptr;          // owned copy, ends with a backslash
    bool RestartNeeded = false;         // a file in use waits for the next Windows start

    InstallArchive() = default;
    // Slots in order: 0 Done, 1 IsReady, 2 OpenVolume, 3 Progress, 4 Message,
    // 5 MessageWithFile, 6 Idle, 7 Cancelled, 8 BeginDecoding, 9 EndDecoding, 10 DecodeInto,
    // 11 Notify, 12 CreateDestination, 13 OpenSource, 14 DefaultTitle. The engine, the tests,
    // the benchmark and the fuzzer override the hooks.
    ~InstallArchive() override; // Done: TargetDir, the directory, the open volume, SourceRoot

    virtual bool IsReady(); // true; nothing calls it
    // Makes a FileStream on name with mode (file_stream.h) the open volume; true when its
    // Status is 0. On failure Stream holds the failed stream, whose ErrorInfo tells why.
    virtual bool OpenVolume(const char* name, uint16_t mode);
    // bytes more of the archive's stored data have been read (or passed over). Does nothing.
    virtual void Progress(int32_t bytes);
    // The message with the string-table text id and its placeholders' arguments, asked with
    // the MessageBox flags given; returns the answer (IDOK, IDCANCEL, IDRETRY, IDNO ...).
    // Shows nothing and gives the answer that gives up: IDOK for OK alone, IDNO for Yes and
    // No (the free-space check stops), IDCANCEL for the others (a disk prompt or a missing
    // volume so answered stops the installation).
    virtual int Message(UINT id, const MessageArg* arguments, UINT flags);
    // The same for a text whose %f placeholder stands for fileName, answered alike.
    virtual int MessageWithFile(UINT id, const char* fileName, UINT flags);
    virtual void Idle();      // time to answer the user while reading; does nothing
    virtual bool Cancelled(); // the user has confirmed Cancel; false
    // context receives a new context; EndDecoding releases it and returns true.
    virtual bool BeginDecoding(DecodingContext** context);
    virtual bool EndDecoding(DecodingContext* context);
    // Decodes the block of blockSize bytes into the context's buffer and points output at it.
    // Returns the bytes produced, or BlockDamaged (block_codec.h).
    virtual int DecodeInto(DecodingContext* context, const uint8_t* block, const uint8_t** output,
                           uint32_t blockSize);
    // The file about to be written (its destination path); does nothing.
    virtual void Notify(const char* path);
    // Creates the file an entry is extracted to (mode 19: create, no sharing). The caller
    // tests its Status and frees it.
    virtual FileStream* CreateDestination(const char* path);
    // Opens a file of the installation disk that is copied as it is (the ReadMe) for reading,
    // others may read (mode 32). The caller tests its Status and frees it.
    virtual FileStream* OpenSource(const char* path);
    // The title when the archive names none; "".
    virtual const char* DefaultTitle();

    // Opens the archive whose first volume is path (SourceDir + "SETUP.I01"): the volume's
    // header and trailer, then the directory. False when anything fails, with nothing left
    // open, and no message shown. The directory must load whole: every record, up to the
    // trailer, the first entry's data at the start of this volume's data area, volumes that
    // never go down, and the entries of one volume following each other.
    bool Init(const char* path);
    void SetTargetDir(const char* path);
    // Stored bytes (headers included) of all file entries: the progress range.
    uint32_t TotalSize();
    // The product title of the archive, or DefaultTitle when it names none.
    const char* Title();
    // The first entry of this kind named exactly name, with the open volume positioned at its
    // data (switching volumes as needed); null when absent, when the switch fails or when the
    // entry names a volume the set does not have.
    ArchiveEntry* FindFile(const char* name, uint16_t kind);
    // Makes volume number the open one, prompting for disks on a removable drive, until it is
    // there or the user cancels; a damaged trailer or header position ends it at once.
    bool SwitchVolume(unsigned number);
    // The file name of volume number into path (MaxPath bytes); false when it does not fit.
    bool VolumeName(unsigned number, char* path);
    // The next count bytes of the entry's stored data into buffer (zero-filled first),
    // crossing into the following volumes when the entry continues there. Never reads past
    // the end of the entry's data area in a volume (DataEnd). Returns entry, or null on a
    // read error, a failed switch, data that run past their area or past the set, or Cancel
    // (which closes the open volume).
    ArchiveEntry* ReadData(ArchiveEntry* entry, void* buffer, uint32_t count);
    // Copies count stored bytes of the entry (the bytes after its 23-byte header), decoded
    // when the entry is compressed, to destination. Returns entry, or null when a read, a
    // block or the destination failed; a block list that does not fit count, or a read that
    // does not end exactly at the end of the entry's data area, is damage.
    ArchiveEntry* ExtractTo(ArchiveEntry* entry, ::Stream& destination, uint32_t count);
    // Closes the open volume; the archive stays usable (the next FindFile opens one again).
    void CloseVolume();

    // What the extraction of a file begins with: the file entry called name located
    // (FindFile), its destination resolved into path (MaxPath bytes, ResolveDestination) and
    // told to Notify, then its stored-file header read into header. Returns the entry, or null
    // when it is absent, its volume cannot be had, it is too small for the header, its
    // destination is unusable or the header cannot be read.
    ArchiveEntry* OpenFile(const char* name, char* path, StoredFileHeader* header);
    // The file bytes of an entry OpenFile opened, decoded, to destination (ExtractTo with the
    // count the entry's Size leaves after the header). Returns entry, or null on failure.
    ArchiveEntry* WriteFileTo(ArchiveEntry* entry, ::Stream& destination);
    // An entry OpenFile opened whose file bytes are not wanted: they count as read for
    // Progress.
    void PassOver(ArchiveEntry* entry);

private:
    // The end of the open volume's data area for entry (formats/archive/entry_data.h).
    int64_t DataEnd(ArchiveEntry* entry);
    bool ReadPiece(void* buffer, uint32_t count);
};

// The entry's destination path into buffer (MaxPath bytes): the folder of its destination
// kind (the archive's TargetDir, WindowsDir, SystemDir) followed by its Name, or the Name alone
// for a full path. Returns buffer, or null when the path does not fit, a relative Name would
// leave its folder (a drive, a leading backslash, a ".." part) or a full-path Name is not
// "X:\..." or "\\SERVER\...".
char* ResolveDestination(InstallArchive& archive, const ArchiveEntry* entry, char* buffer);
