// Line-by-line reading of text files over a buffered stream.
#pragma once

#include "buffered_stream.h"

class TextReader : public BufferedStream {
public:
    char PushedChar;     // a character read ahead at a line end
    bool HasPushedChar;

    TextReader(const char* fileName, uint16_t mode, uint32_t bufferSize);

    // The next line without its end (CR LF, LF CR, a lone CR or LF) into buffer: at most
    // capacity - 1 characters, the rest of an overlong line dropped; TAB becomes up to eight
    // blanks. Returns buffer, or null when capacity is 0. At the end of the file (or at
    // Ctrl-Z) Status is StreamReadError with ErrorInfo StreamInfoEndOfFile, and the line read
    // so far is still returned; a reader that was already in another error gives "".
    char* ReadLine(char* buffer, uint32_t capacity);

private:
    bool NextChar(char* c);
};
