// Reading a program's symbol map and naming the function of an address.

#include "symbol_map.h"

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

namespace {

// One line "address type name"; false for a line of another form.
bool ParseLine(const std::string& line, uint64_t* address, char* type, std::string* name)
{
    const char* text = line.c_str();
    char* end = nullptr;
    *address = strtoull(text, &end, 16);
    // No hex digit leaves end at text. The tests stop at the first mismatch, so a short line is
    // never read past its terminator. "140001000 T main" gives 0x140001000, 'T' and "main".
    if (end == text || end[0] != ' ' || end[1] == 0 || end[2] != ' ' || end[3] == 0)
        return false;
    *type = end[1];
    *name = end + 3;
    return true;
}

} // namespace

bool SymbolMap::Load(const char* path, std::string* problem)
{
    FILE* file = fopen(path, "r");
    if (file == nullptr) {
        *problem = std::string(path) + ": cannot open";
        return false;
    }
    bool haveBase = false;
    uint64_t base = 0;
    std::vector<Symbol> symbols;
    std::string line;
    char chunk[512];
    while (fgets(chunk, sizeof chunk, file) != nullptr) {
        line += chunk;
        if (line.back() != '\n' && !feof(file))
            continue; // a long name: the rest of the line follows
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        uint64_t address;
        char type;
        std::string name;
        if (ParseLine(line, &address, &type, &name)) {
            // The base is kept apart, not stored as a symbol, and may come after other lines, so
            // offsets are worked out only once the whole file is read.
            if (type == 'A' && name == "__ImageBase") {
                base = address;
                haveBase = true;
            } else {
                symbols.push_back({address, name, type == 'T' || type == 't'});
            }
        }
        line.clear();
    }
    // The error flag has to be read before fclose ends the stream.
    bool failed = ferror(file) != 0;
    fclose(file);
    if (failed) {
        *problem = std::string(path) + ": cannot be read";
        return false;
    }
    bool anyFunction = std::any_of(symbols.begin(), symbols.end(),
                                   [](const Symbol& symbol) { return symbol.Function; });
    if (!haveBase || !anyFunction) {
        *problem = std::string(path) + ": not a symbol map (no image base or no functions)";
        return false;
    }
    // The old map is replaced only here, after every check, so a failed Load leaves it usable.
    symbols_.clear();
    for (const Symbol& symbol : symbols) {
        // A symbol below the base is dropped, as the unsigned subtraction would wrap to a huge
        // offset.
        if (symbol.Offset >= base)
            symbols_.push_back({symbol.Offset - base, symbol.Name, symbol.Function});
    }
    // Of the symbols at one address the last is taken: a function's own name over a section's
    // (".text") over data.
    auto rank = [](const Symbol& symbol) { return !symbol.Function ? 0 : symbol.Name[0] == '.' ? 1 : 2; };
    // FunctionAt's binary search needs this order. With data, ".text" and main all at 0x1000, main
    // sorts last and is the one found; between equal ranks the later line of the file wins.
    std::stable_sort(symbols_.begin(), symbols_.end(), [&](const Symbol& a, const Symbol& b) {
        return a.Offset < b.Offset || (a.Offset == b.Offset && rank(a) < rank(b));
    });
    return true;
}

std::string SymbolMap::FunctionAt(uint64_t moduleOffset) const
{
    // This finds the first symbol past the offset, so the one before it holds the address. With
    // functions at 0x1000 and 0x1040, 0x1010 gives the first with +0x10, and 0x1040 the second
    // with +0x0. A map not loaded gives an empty string.
    auto after = std::upper_bound(
        symbols_.begin(), symbols_.end(), moduleOffset,
        [](uint64_t offset, const Symbol& symbol) { return offset < symbol.Offset; });
    if (after == symbols_.begin() || !(after - 1)->Function)
        return std::string();
    const Symbol& symbol = *(after - 1);
    char offset[24];
    snprintf(offset, sizeof offset, "+0x%" PRIX64, moduleOffset - symbol.Offset);
    return symbol.Name + offset;
}
