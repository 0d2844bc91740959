// Shared by the reader and placement tests: an archive whose hooks record what it shows and
// answer from a script, the test archives and their volumes, and byte-level file helpers.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>
#include <windows.h>

#include "app/engine_archive.h"

// A message the archive showed: its id, the text as the user would read it (a file message:
// the file's name), the box's flags.
struct ShownMessage {
    UINT id;
    std::string text;
    UINT flags;
};

// An archive without windows: messages are recorded and answered by `answer` (by default
// Cancel where the box has it, else OK), progress is summed, and Cancel is requested once
// the progress reaches cancelAt.
class ScriptedArchive : public EngineArchive {
public:
    std::vector<ShownMessage> shown;
    std::function<int(const ShownMessage&)> answer;
    std::vector<std::string> notified;
    std::vector<std::string> opened; // every volume name OpenVolume was given
    int64_t progressed = 0;
    int64_t cancelAt = -1;
    bool cancelled = false;
    bool realBoxes = false; // show the boxes for real (recorded all the same)
    bool failCreate = false; // destinations cannot be created, as on a full disk
    int failReadsAt = 0;     // the data of the n-th volume opened (1 the first) cannot be read

    int Message(UINT id, const MessageArg* arguments, UINT flags) override;
    int MessageWithFile(UINT id, const char* fileName, UINT flags) override;
    bool OpenVolume(const char* name, uint16_t mode) override;
    void Progress(int32_t bytes) override;
    void Idle() override {}
    bool Cancelled() override { return cancelled; }
    void Notify(const char* path) override { notified.push_back(path); }
    FileStream* CreateDestination(const char* path) override;

    std::vector<UINT> ShownIds() const;
};

// What the archives' numbered text holds: 12000 numbered lines.
std::string NumberedText();
std::string NoteText(); // the small note the archives install: 20 equal lines

// The test archives beside the test program: "reader-span" (several volumes) and
// "reader-place" (one volume). Volume file names of a set, first to last.
std::vector<std::string> VolumeNames(const char* archive);
// Copies every volume of the archive into dir (ending in a backslash).
bool CopyArchive(const char* archive, const std::string& dir);
// The bytes of a fixture beside the test program, or of any file.
std::string FixtureBytes(const char* name);
std::string FileBytes(const std::string& path);
bool WriteBytes(const std::string& path, const std::string& bytes);
// XORs the byte at offset (from the end when negative) with mask.
bool FlipByte(const std::string& path, int64_t offset, uint8_t mask = 0xFF);
bool SetByte(const std::string& path, int64_t offset, uint8_t value);
// Zeroes the stored bytes (after the 23-byte header) of a compressed entry in the
// one-volume archive: a block whose first token reaches back before its start.
bool DamageBlocksOf(const std::string& volume, const char* entry);
// Cuts the file to size bytes.
bool TruncateFile(const std::string& path, int64_t size);

// The file's last-write time as a local MS-DOS date-time (date in the high half); 0 when
// it cannot be read.
uint32_t DosTimeOfFile(const std::string& path);

// Removes the files directly in dir (ending in a backslash: a folder or a drive root "A:\\").
void RemoveFilesIn(const std::string& root);
// Copies volume `volume` ("SETUP.I02") of the test archive to destination.
bool PutVolume(const char* archive, const char* volume, const std::string& destination);

// The build tree's drive folders as this program can reach them: ...\wine\drives\ + name.
std::string DriveFolder(const char* name);

// The data size of an entry: what its header says follows.
inline uint32_t StoredDataSize(const ArchiveEntry* entry)
{
    return entry->Size - StoredFileHeaderSize;
}
