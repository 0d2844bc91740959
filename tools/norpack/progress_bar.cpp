// The progress bar.

#include "progress_bar.h"

#include <string.h>

// Sums up finished work and redraws one terminal line when the per-mille figure or the label
// changes; the destructor ends that line.
enum { BarWidth = 30, LabelWidth = 36 };

ProgressBar::ProgressBar(FILE* out, bool enabled, uint64_t total)
    : out_(out), enabled_(enabled), total_(total)
{
}

ProgressBar::~ProgressBar()
{
    if (drawn_) {
        fputc('\n', out_);
        fflush(out_);
    }
}

void ProgressBar::Advance(uint64_t amount, const char* label)
{
    if (!enabled_)
        return;
    done_ += amount;
    uint64_t done = done_ < total_ ? done_ : total_;
    // A total of 0 counts as complete. 1 of 3 gives 333, drawn as 9 of 30 marks and 33%.
    int permille = total_ != 0 ? (int)(done * 1000 / total_) : 1000;
    if (permille == shownPermille_ && shownLabel_ == label)
        return; // redraw only what changes, so a big file costs no terminal time
    shownPermille_ = permille;
    shownLabel_ = label;

    char bar[BarWidth + 1];
    int filled = permille * BarWidth / 1000;
    memset(bar, '#', (size_t)filled);
    memset(bar + filled, '.', (size_t)(BarWidth - filled));
    bar[BarWidth] = 0;
    char shortLabel[LabelWidth + 1];
    size_t length = strlen(label);
    if (length > LabelWidth) // keep the end: the file name
        snprintf(shortLabel, sizeof shortLabel, "...%s", label + length - (LabelWidth - 3));
    else
        snprintf(shortLabel, sizeof shortLabel, "%s", label);
    // The carriage return goes back over the old line, and padding the label to its full width
    // wipes the rest of a longer one.
    fprintf(out_, "\r[%s] %3d%% %-*s", bar, permille / 10, (int)LabelWidth, shortLabel);
    fflush(out_);
    drawn_ = true;
}
