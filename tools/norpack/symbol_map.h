// The symbol map of a program as the build writes it beside the stripped image
// (symbols/NAME.map, cmake/SymbolMap.cmake): nm's lines "address type name", by address: the
// image base (__ImageBase), the functions (types T and t) and the other symbols, each of which
// ends the function before it. With it, an address in the program's module becomes a function
// and an offset, whatever base the module was loaded at.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

class SymbolMap {
public:
    // False with *problem set when the file cannot be read or names no image base or no
    // function.
    bool Load(const char* path, std::string* problem);

    // The function holding the address offset bytes from the module's base, as
    // "name+0xOFFSET"; empty when the nearest symbol at or before it is not a function
    // (data) or there is none.
    std::string FunctionAt(uint64_t moduleOffset) const;

private:
    struct Symbol {
        uint64_t Offset; // from the image base
        std::string Name;
        bool Function;
    };
    std::vector<Symbol> symbols_; // by offset
};
