// What the stored form of the file information table allows, apart from the Windows types:
// shared by the engine's reader and norpack's inspector.
#pragma once

enum {
    // A stored path has at most 259 characters, and every level takes at least two ("a\"):
    // directory lists nested deeper than this below a root are damage. The lists are read
    // by recursion, so the bound also keeps a damaged or crafted table off the stack's end.
    MaxTableDepth = 130,
};
