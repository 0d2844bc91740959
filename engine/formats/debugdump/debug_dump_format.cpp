// The debug dump's writers (layout in debug_dump_format.h).

#include "debug_dump_format.h"

// Writes zero runs and the fixed ends of process and module records to the stream. The functions
// return nothing and leave the stream's status to the caller.
void WriteDumpZeros(Stream& out, uint32_t count)
{
    static const uint8_t zeros[16] = {};
    for (; count > sizeof(zeros); count -= sizeof(zeros))
        out.Write(zeros, sizeof(zeros));
    // At most 16 bytes are left here: a count of 40 goes out as 16, 16 and 8, and a count of 16
    // skips the loop.
    out.Write(zeros, count);
}

void WriteDumpProcessTail(Stream& out)
{
    const uint16_t length = DumpProcessTailLength;
    out.Write(&length, sizeof(length));
    WriteDumpZeros(out, DumpProcessTailLength);
}

void WriteDumpModuleTail(Stream& out, uint32_t fileTimeLow, uint32_t fileTimeHigh,
                         uint32_t fileSize)
{
    out.Write(&fileTimeLow, sizeof(fileTimeLow));
    out.Write(&fileTimeHigh, sizeof(fileTimeHigh));
    out.Write(&fileSize, sizeof(fileSize));
}
