// The block decoder with every bounds check left out: the benchmark's yardstick for what the
// checks of DecodeBlock cost. Trusts its input; out needs UncheckedSlack bytes past the
// largest output, for whole groups written past a match.
#pragma once

#include <stddef.h>
#include <stdint.h>

enum { UncheckedSlack = 512 };

int DecodeBlockUnchecked(const uint8_t* block, size_t size, uint8_t* out);
