// The engine's archive reader with its hooks answered without a window: prompts from bits
// of the input, Cancel after a number of chunks; and what Extract reads of one file.
#pragma once

#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "extraction/install_archive.h"

// answers: bit k + 1 says OK (or Retry) to the k-th message, for k below 7; later ones get
// Cancel. cancelAfter: Cancel once that many chunks are read; 0 never.
class FuzzedArchive : public InstallArchive {
public:
    FuzzedArchive(uint8_t answers, uint8_t cancelAfter)
        : answers_(answers), cancelAfter_(cancelAfter) {}

    void Progress(int32_t) override { chunks_++; }
    int Message(UINT, const MessageArg*, UINT flags) override { return Answer(flags); }
    int MessageWithFile(UINT, const char* fileName, UINT flags) override
    {
        if (fileName == nullptr)
            abort();
        return Answer(flags);
    }
    void Idle() override {}
    bool Cancelled() override { return cancelAfter_ != 0 && chunks_ >= cancelAfter_; }
    void Notify(const char*) override {}

private:
    uint8_t answers_;
    uint8_t cancelAfter_;
    unsigned asked_ = 0;
    unsigned chunks_ = 0;

    int Answer(UINT flags)
    {
        bool yes = asked_ < 7 && (answers_ >> (asked_ + 1) & 1) != 0;
        asked_++;
        if ((flags & 0xF) == MB_OK)
            return IDOK;
        if (!yes)
            return IDCANCEL;
        return (flags & 0xF) == MB_RETRYCANCEL ? IDRETRY : IDOK;
    }
};

// What Extract reads of the file entry called name: FindFile, the stored-file header with
// ReadData, the file's bytes with WriteFileTo into memory (into *bytes when not null). False
// where Extract would fail.
bool ReadLikeExtract(InstallArchive& archive, const char* name, std::string* bytes);
