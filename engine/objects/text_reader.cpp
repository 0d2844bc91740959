// Text lines with any of the four line ends, TAB expansion and the Ctrl-Z end marker.

#include "text_reader.h"

#include <string.h>

static const char kCarriageReturn = 13;
static const char kLineFeed = 10;
static const char kEndOfText = 26; // Ctrl-Z
static const char kTab = 9;
static const uint32_t kTabBlanks = 8;

TextReader::TextReader(const char* fileName, uint16_t mode, uint32_t bufferSize)
    : BufferedStream(fileName, mode, bufferSize), PushedChar(0), HasPushedChar(false)
{
}

// Only a read that finds no byte left is the end of the file. A read the system refused is
// an error, which keeps its code: a file that could not be read whole must never pass for one
// that was, or its rewrite would drop the rest. An error from before keeps its detail too.
bool TextReader::NextChar(char* c)
{
    if (HasPushedChar) {
        HasPushedChar = false;
        *c = PushedChar;
        return true;
    }
    if (Status != StreamOk)
        return false;
    if (!Read(c, 1)) {
        if (Status == StreamReadError && ErrorInfo == StreamInfoEndOfData)
            ErrorInfo = StreamInfoEndOfFile;
        return false;
    }
    return true;
}

char* TextReader::ReadLine(char* buffer, uint32_t capacity)
{
    if (capacity == 0)
        return nullptr;
    uint32_t room = capacity - 1;
    uint32_t n = 0;
    char c;
    while (NextChar(&c)) {
        if (c == kCarriageReturn || c == kLineFeed) {
            char partner = c == kCarriageReturn ? kLineFeed : kCarriageReturn;
            char next;
            if (NextChar(&next) && next != partner) {
                PushedChar = next;
                HasPushedChar = true;
            }
            break;
        }
        if (c == kEndOfText) {
            Error(StreamReadError, StreamInfoEndOfFile);
            break;
        }
        if (c == kTab) {
            uint32_t blanks = room - n < kTabBlanks ? room - n : kTabBlanks;
            memset(buffer + n, ' ', blanks);
            n += blanks;
        } else if (n < room) {
            buffer[n++] = c;
        }
    }
    if (Status != StreamOk && ErrorInfo != StreamInfoEndOfFile)
        n = 0;
    buffer[n] = 0;
    return buffer;
}
