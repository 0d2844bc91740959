// Pieces of norpack's messages.

#include "message_texts.h"

#include <stdio.h>

#include "support/strings.h"

// Turns numbers, error codes and text into string pieces for messages. ErrorText looks a code up
// in a short table, and whether or not it has words there, its number comes from NumberText. The
// pointer form of PrintableText wraps its text and passes it to the string form, which does the
// escaping. TakeStreamText copies before it releases, so the caller must not use the pointer
// afterwards.
std::string NumberText(uint64_t value)
{
    char text[24];
    snprintf(text, sizeof text, "%llu", (unsigned long long)value);
    return text;
}

std::string ErrorText(int32_t code)
{
    // The codes the kit's streams keep (Win32's, which the host's stand-in maps errno to).
    static const struct { int32_t Code; const char* Words; } kWords[] = {
        {2, "file not found"}, {3, "path not found"}, {5, "access denied"},
        {6, "invalid handle"}, {13, "impossible stored data"}, {31, "the device failed"},
        {32, "in use by another program"}, {38, "the file ends too early"},
        {39, "the disk is full"}, {80, "the file exists"}, {87, "invalid parameter"},
        {112, "the disk is full"}, {131, "a position before the start of the file"}};
    // Going through uint32_t keeps a negative code from being sign-extended to 64 bits: -1 reads
    // 4294967295.
    std::string number = "error " + NumberText((uint32_t)code);
    for (const auto& known : kWords)
        if (known.Code == code)
            return std::string(known.Words) + ", " + number;
    return "failed, " + number;
}

std::string PrintableText(const std::string& text)
{
    std::string printable;
    printable.reserve(text.size());
    for (char c : text) {
        // Where plain char is signed, 0xE9 would compare as -23, below 0x20, and be escaped by
        // mistake.
        unsigned char byte = (unsigned char)c;
        if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F)) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\x%02X", (unsigned)byte);
            printable += escaped;
        } else {
            printable += c;
        }
    }
    return printable;
}

std::string PrintableText(const char* text)
{
    return text != nullptr ? PrintableText(std::string(text)) : std::string();
}

std::string TakeStreamText(char* text)
{
    std::string taken = text != nullptr ? text : "";
    StrRelease(text);
    return taken;
}
