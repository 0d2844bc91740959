// PE image -> resource directory -> RT_VERSION -> VS_VERSIONINFO -> VS_FIXEDFILEINFO.

#include "pe_version.h"

#include <string.h>

namespace {

// Walks a PE image held in memory from its DOS header down to the fixed version record and copies
// out two 64-bit version numbers. ReadPeVersion drives the walk: it fills an Image with the
// section table's position, turns relative virtual addresses into file offsets through Locate, and
// descends the resource tree with FindResourceEntry. U16 and U32 check nothing themselves, so a
// range has to be proved by Holds, Locate or a directory limit before they read it. The walk ends
// in PeNoVersion where it finds no version, and in PeDamaged with a text in *problem where the
// structures contradict each other.
enum {
    DosHeaderSize = 0x40,
    CoffHeaderSize = 20,
    SectionHeaderSize = 40,
    ResourceDirectoryIndex = 2,
    ResourceTypeVersion = 16,
    FixedInfoSignature = 0xFEEF04BD,
    FixedInfoSize = 52
};

struct Image {
    const uint8_t* Data;
    size_t Size;
    size_t Sections;      // offset of the section table
    unsigned SectionCount;

    bool Holds(size_t offset, size_t count) const
    {
        // Subtracting instead of adding offset and count keeps huge values from wrapping: with
        // Size 100, offset 90 and count 20, the test is 20 <= 10 and fails.
        return offset <= Size && count <= Size - offset;
    }
    // Joined byte by byte, low byte first, so neither the host's byte order nor the offset's
    // alignment matters.
    uint16_t U16(size_t offset) const { return (uint16_t)(Data[offset] | Data[offset + 1] << 8); }
    uint32_t U32(size_t offset) const
    {
        return U16(offset) | (uint32_t)U16(offset + 2) << 16;
    }

    // The file offset of `count` bytes at a relative virtual address, when a section holds
    // all of them in the file.
    bool Locate(uint32_t rva, uint32_t count, size_t* offset) const
    {
        for (unsigned i = 0; i < SectionCount; i++) {
            size_t header = Sections + (size_t)i * SectionHeaderSize;
            uint32_t address = U32(header + 12), rawSize = U32(header + 16);
            uint32_t rawPointer = U32(header + 20);
            // The order matters: rva < address is ruled out before the unsigned subtraction could
            // wrap. The size is the raw one, so an address in a section's zero-filled tail, which
            // has no bytes in the file, is not found.
            if (rva < address || rva - address >= rawSize)
                continue;
            uint32_t into = rva - address;
            uint64_t at = (uint64_t)rawPointer + into; // may pass 4 GB on a damaged file
            // For a section at 0x1000 with raw data at 0x400, rva 0x1010 gives at = 0x410.
            // Comparing with Size comes before the cast, which would drop high bits where size_t
            // has 32.
            if (count > rawSize - into || at > Size || !Holds((size_t)at, count))
                return false;
            *offset = (size_t)at;
            return true;
        }
        return false;
    }
};

// The entry of a resource directory with this id, or (id < 0) its first entry; its
// OffsetToData, or false.
bool FindResourceEntry(const Image& image, size_t directory, size_t limit, long id,
                       uint32_t* offsetToData)
{
    if (directory > limit || limit - directory < 16)
        return false;
    unsigned named = image.U16(directory + 12), numbered = image.U16(directory + 14);
    size_t count = (size_t)named + numbered;
    // Entries take 8 bytes after a 16-byte head, so 40 bytes up to the limit leave room for 3.
    // This bounds the reads in the loop.
    if (count > (limit - directory - 16) / 8)
        return false;
    for (size_t i = 0; i < count; i++) {
        size_t entry = directory + 16 + i * 8;
        uint32_t name = image.U32(entry);
        // Named entries come before numbered ones, so an id can match only from index `named` on;
        // a set high bit marks a string name, not an id.
        if (id < 0 || (i >= named && (name & 0x80000000u) == 0 && (long)name == id)) {
            *offsetToData = image.U32(entry + 4);
            return true;
        }
    }
    return false;
}

} // namespace

int ReadPeVersion(const uint8_t* data, size_t size, PeVersion* version, const char** problem)
{
    // Cleared first, so the version stays zero for every result but PeVersionFound.
    memset(version, 0, sizeof *version);
    *problem = nullptr;
    Image image = {data, size, 0, 0};
    if (!image.Holds(0, DosHeaderSize) || data[0] != 'M' || data[1] != 'Z')
        return PeNoVersion;
    // The last four bytes of the DOS header, which the check above covers.
    uint32_t peHeader = image.U32(0x3C);
    if (!image.Holds(peHeader, 4) || memcmp(data + peHeader, "PE\0\0", 4) != 0)
        return PeNoVersion; // a DOS program or another format: no PE version resource

    size_t coff = (size_t)peHeader + 4;
    if (!image.Holds(coff, CoffHeaderSize)) {
        *problem = "its PE header is cut short";
        return PeDamaged;
    }
    image.SectionCount = image.U16(coff + 2);
    size_t optional = coff + CoffHeaderSize;
    size_t optionalSize = image.U16(coff + 16);
    // The section table follows the optional header, whose length the file states itself. Locate
    // depends on both Sections and SectionCount, so it may be called only after the check below.
    image.Sections = optional + optionalSize;
    if (!image.Holds(optional, optionalSize)
        || !image.Holds(image.Sections, (size_t)image.SectionCount * SectionHeaderSize)) {
        *problem = "its PE headers or section table run past the end of the file";
        return PeDamaged;
    }
    if (optionalSize < 2) {
        *problem = "it has no optional header";
        return PeDamaged;
    }
    uint16_t magic = image.U16(optional);
    size_t directories;
    if (magic == 0x10B)
        directories = 92; // PE32: NumberOfRvaAndSizes, then the data directories
    else if (magic == 0x20B)
        directories = 108; // PE32+
    else {
        *problem = "its optional header has an unknown format";
        return PeDamaged;
    }
    if (optionalSize < directories + 4) {
        *problem = "its optional header is cut short";
        return PeDamaged;
    }
    uint32_t directoryCount = image.U32(optional + directories);
    size_t resourceSlot = optional + directories + 4 + ResourceDirectoryIndex * 8;
    // Both the stated count and the header's length must include slot 2. In a PE32 header the slot
    // starts at 92 + 4 + 16 = 112, so the header needs 120 bytes.
    if (directoryCount <= ResourceDirectoryIndex || resourceSlot + 8 > optional + optionalSize)
        return PeNoVersion;
    uint32_t resourceRva = image.U32(resourceSlot), resourceSize = image.U32(resourceSlot + 4);
    if (resourceRva == 0 || resourceSize == 0)
        return PeNoVersion;

    size_t resources;
    if (!image.Locate(resourceRva, resourceSize, &resources)) {
        *problem = "its resource directory lies outside its sections";
        return PeDamaged;
    }
    // Type, name and language levels: RT_VERSION, then the first of each.
    size_t limit = resources + resourceSize;
    uint32_t next = 0;
    if (!FindResourceEntry(image, resources, limit, ResourceTypeVersion, &next))
        return PeNoVersion;
    for (int level = 0; level < 2; level++) {
        // A set high bit means the offset leads to a further directory, counted from the start of
        // the resources. The two rounds go through the name and the language level, and each
        // replaces `next`.
        if ((next & 0x80000000u) == 0
            || !FindResourceEntry(image, resources + (next & 0x7FFFFFFFu), limit, -1, &next)) {
            *problem = "its resource directory is damaged";
            return PeDamaged;
        }
    }
    // After the language level the offset must lead to a 16-byte data entry, no longer to a
    // directory.
    if ((next & 0x80000000u) != 0 || next > resourceSize || resourceSize - next < 16) {
        *problem = "its resource directory is damaged";
        return PeDamaged;
    }
    // Unlike the offsets within the tree, the data entry holds a relative virtual address, so it
    // goes through Locate again.
    uint32_t dataRva = image.U32(resources + next), dataSize = image.U32(resources + next + 4);
    size_t info;
    if (!image.Locate(dataRva, dataSize, &info)) {
        *problem = "its version resource lies outside its sections";
        return PeDamaged;
    }

    // VS_VERSIONINFO: wLength, wValueLength, wType, L"VS_VERSION_INFO", padding to 32 bits,
    // then VS_FIXEDFILEINFO.
    static const char key[] = "VS_VERSION_INFO";
    // sizeof counts the terminator: 16 characters make 32 bytes, and 6 + 32 = 38 rounds up to 40.
    const size_t keyBytes = sizeof key * 2, fixedInfo = (6 + keyBytes + 3) & ~(size_t)3;
    if (dataSize < 6 + keyBytes) {
        *problem = "its version resource is cut short";
        return PeDamaged;
    }
    for (size_t i = 0; i < sizeof key; i++) {
        if (image.U16(info + 6 + 2 * i) != (uint8_t)key[i]) {
            *problem = "its version resource is not a VS_VERSION_INFO";
            return PeDamaged;
        }
    }
    uint16_t valueLength = image.U16(info + 2);
    // A version resource may hold only strings and no fixed part, which is not damage.
    if (valueLength == 0)
        return PeNoVersion;
    if (valueLength < FixedInfoSize || dataSize < fixedInfo + FixedInfoSize) {
        *problem = "its version resource is cut short";
        return PeDamaged;
    }
    size_t fixed = info + fixedInfo;
    if (image.U32(fixed) != FixedInfoSignature) {
        *problem = "its fixed version information has a wrong signature";
        return PeDamaged;
    }
    version->FileVersion = (uint64_t)image.U32(fixed + 8) << 32 | image.U32(fixed + 12);
    version->ProductVersion = (uint64_t)image.U32(fixed + 16) << 32 | image.U32(fixed + 20);
    return PeVersionFound;
}
