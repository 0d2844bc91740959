// A one-line progress bar for long builds, redrawn in place; silent unless enabled (the
// caller enables it only on a terminal, so logs and pipes get no carriage returns).
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>

class ProgressBar {
public:
    ProgressBar(FILE* out, bool enabled, uint64_t total);
    ~ProgressBar(); // ends the line when anything was drawn
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // label: what is being worked on; shown cut to fit.
    void Advance(uint64_t amount, const char* label);

private:
    FILE* out_;
    bool enabled_;
    bool drawn_ = false;
    uint64_t total_;
    uint64_t done_ = 0;
    int shownPermille_ = -1;
    std::string shownLabel_;
};
