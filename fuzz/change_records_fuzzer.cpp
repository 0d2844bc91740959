// The change records (stream types 220 to 227) as a composite record reads its children, from
// arbitrary bytes: a stored count, then records by type id, with every type the engine
// registers (so any stored object may turn up among them, as in a damaged NORVO.FIT). A list
// that loads is stored again, and that form loads and stores to the same bytes; then what the
// records offer without a system to act on runs over them: Kinds, the value texts, Purge.

#include <stdlib.h>
#include <string.h>

#include <string>

#include "changes/change_records.h"
#include "fuzz_support.h"
#include "objects/memory_stream.h"

namespace {

// Kinds and the value texts of every record of the tree; the composites nest no deeper than
// reading allows. depth: the composites the list lies in, as reading counts them (the list
// of the deepest composite allowed lies at MaxChangeDepth).
void Walk(ChangeList& list, int depth)
{
    for (ChangeRecord* record = list.First(); record != nullptr; record = list.After(record)) {
        int kinds = record->Kinds();
        if (kinds < 0 || kinds > (ChangeCreates | ChangeRemoves))
            abort();
        if (RegValueRecord* value = dynamic_cast<RegValueRecord*>(record)) {
            char text[MaxValueText + 1];
            memset(text, 'x', sizeof text);
            if (strlen(value->ValueText(text)) > MaxValueText)
                abort();
        }
        if (CompositeRecord* composite = dynamic_cast<CompositeRecord*>(record)) {
            if (depth + 1 > MaxChangeDepth)
                abort();
            Walk(composite->Children, depth + 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzTarget();
    if (size > MemoryStream::MaxSize)
        return 0;
    MemoryStream input(std::string((const char*)data, size));
    ChangeList list(input);
    if (input.Status != StreamOk)
        return 0; // what was read so far goes with the list
    MemoryStream written;
    list.Store(written);
    MemoryStream again(written.Data);
    ChangeList reread(again);
    MemoryStream rewritten;
    reread.Store(rewritten);
    if (written.Status != StreamOk || again.Status != StreamOk
        || again.Position != written.Data.size() || rewritten.Data != written.Data)
        abort();
    Walk(list, 0);
    for (ChangeRecord* record = list.First(); record != nullptr;) {
        ChangeRecord* next = list.After(record);
        record->Purge();
        record = next;
    }
    Walk(list, 0);
    return 0;
}
