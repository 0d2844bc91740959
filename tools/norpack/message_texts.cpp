// Pieces of norpack's messages.

#include "message_texts.h"

#include <stdio.h>

// Formats numbers, error codes and text taken from files as strings for messages, keeping no state
// between calls.
std::string NumberText(uint64_t value)
{
    char text[24];
    snprintf(text, sizeof text, "%llu", (unsigned long long)value);
    return text;
}

std::string ErrorText(int32_t code)
{
    switch (code) {
    case 2: return "file not found";
    case 3: return "path not found";
    case 5: return "access denied";
    case 38: return "ends too early";
    // The cast prints a negative code as its unsigned 32-bit value: -1 becomes "error 4294967295".
    default: return "error " + NumberText((uint32_t)code);
    }
}

std::string PrintableText(const std::string& text)
{
    std::string printable;
    printable.reserve(text.size());
    for (char c : text) {
        unsigned char byte = (unsigned char)c;
        // Tab and newline are escaped too. A backslash is not, so the result cannot be turned back
        // unambiguously.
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
