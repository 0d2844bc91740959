// Reading and writing the archive's small fixed records, and the names of its volumes.

#include "archive_format.h"

#include <string.h>

static uint32_t Load32(const uint8_t* p)
{
    return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static void Store32(uint32_t value, uint8_t* p)
{
    p[0] = (uint8_t)value;
    p[1] = (uint8_t)(value >> 8);
    p[2] = (uint8_t)(value >> 16);
    p[3] = (uint8_t)(value >> 24);
}

static uint64_t Load64(const uint8_t* p)
{
    return Load32(p) | (uint64_t)Load32(p + 4) << 32;
}

static void Store64(uint64_t value, uint8_t* p)
{
    Store32((uint32_t)value, p);
    Store32((uint32_t)(value >> 32), p + 4);
}

void ReadVolumeInfo(const uint8_t* bytes, VolumeInfo* info)
{
    info->MultiVolume = bytes[0];
    info->LastVolume = bytes[1];
    info->VolumeNumber = bytes[2];
    info->LastVolumeNumber = bytes[3];
}

void WriteVolumeInfo(const VolumeInfo& info, uint8_t* bytes)
{
    bytes[0] = info.MultiVolume;
    bytes[1] = info.LastVolume;
    bytes[2] = info.VolumeNumber;
    bytes[3] = info.LastVolumeNumber;
}

void ReadStoredFileHeader(const uint8_t* bytes, StoredFileHeader* header)
{
    header->DosDateTime = Load32(bytes);
    header->Attributes = (uint16_t)(bytes[4] | bytes[5] << 8);
    header->HasVersion = bytes[6];
    header->ProductVersion = Load64(bytes + 7);
    header->FileVersion = Load64(bytes + 15);
}

void WriteStoredFileHeader(const StoredFileHeader& header, uint8_t* bytes)
{
    Store32(header.DosDateTime, bytes);
    bytes[4] = (uint8_t)header.Attributes;
    bytes[5] = (uint8_t)(header.Attributes >> 8);
    bytes[6] = header.HasVersion;
    Store64(header.ProductVersion, bytes + 7);
    Store64(header.FileVersion, bytes + 15);
}

bool VolumeFileName(const char* firstVolumePath, const VolumeInfo& info, unsigned volume,
                    char* path)
{
    path[0] = 0;
    // The extension begins at the last dot of the last path component; the tools pass host
    // paths, so '/' separates components as well.
    size_t length = strlen(firstVolumePath);
    size_t stem = length;
    for (size_t i = length; i > 0; i--) {
        char c = firstVolumePath[i - 1];
        if (c == '\\' || c == '/' || c == ':')
            break;
        if (c == '.') {
            stem = i - 1;
            break;
        }
    }

    char numbered[16];
    const char* extension = firstVolumePath + stem; // the first volume's own
    if (volume == info.LastVolumeNumber && info.LastVolumeNumber > 1) {
        extension = ".IRF";
    } else if (info.MultiVolume != 0 && volume != 0 && volume != info.LastVolumeNumber) {
        // ".I" and the number in two digits or more.
        char* p = numbered + sizeof numbered;
        *--p = 0;
        for (unsigned n = volume, digits = 0; n != 0 || digits < 2; n /= 10, digits++)
            *--p = (char)('0' + n % 10);
        *--p = 'I';
        *--p = '.';
        extension = p;
    }

    size_t extensionLength = strlen(extension);
    if (stem + extensionLength >= VolumePathSize)
        return false;
    memcpy(path, firstVolumePath, stem);
    memcpy(path + stem, extension, extensionLength + 1);
    return true;
}
