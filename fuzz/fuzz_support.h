// What the fuzz targets share: the process set-up, a scratch folder for the readers that
// take files, and the container that carries several archive volumes in one input.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

// Once per process, before anything else: a fatal run-time error (which damaged input must
// never reach) aborts, so that libFuzzer keeps the input; the stream types of the table, the
// change records and the registry copy are registered, every type the engine registers; a scratch folder of this process is made and becomes the
// current one. Returns the scratch folder's path (ending in '/').
const std::string& StartFuzzTarget();

// Several volumes in one input: the parts between separators. The seeds are written this
// way (fuzz/corpus/README.md); a mutation that breaks a separator merges two volumes.
extern const char VolumeSeparator[]; // "\n@@VOLUME@@\n"
std::vector<std::string> SplitVolumes(const uint8_t* data, size_t size);

bool MakeFolder(const std::string& path);
bool WriteWholeFile(const std::string& path, const std::string& bytes);
// Removes path and, when it is a folder, everything below it.
void RemoveTree(const std::string& path);
