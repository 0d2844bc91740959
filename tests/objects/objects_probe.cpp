// Runs one fatal scenario of the kit: OBJPROBE SCENARIO RECORD_FILE. Its hook writes the
// error kind it saw to RECORD_FILE; the exit code is the run-time error.

#include <stdio.h>
#include <string.h>

#include "objects/collection.h"
#include "objects/file_stream.h"
#include "objects/linked_list.h"
#include "objects/stream.h"
#include "support/runtime.h"

// The probe arms the hook, builds a small collection, and lets the scenario's name choose one
// misuse of the kit to commit. The record path sits in a global because the hook is handed only a
// kind and a context pointer. A branch that comes back falls through to exit code 0, so an unknown
// scenario name also ends with 0 and leaves no record.
static const char* g_recordPath;

static void RecordingHook(int kind, void*)
{
    char text[32];
    snprintf(text, sizeof(text), "kind=%d", kind);
    FileStream record(g_recordPath, CreateReadWrite | ShareNone);
    record.WriteText(text);
}

class Plain : public Object {
public:
    Plain() = default;
    explicit Plain(Stream&) {}
    void Store(Stream&) const {}
};

// g_first and g_again share id 700, so registering both in one run is a clash; g_zero has the id
// that stored forms use for a null object.
static StreamRegistration g_first = TypeRegistration<Plain>(700);
static StreamRegistration g_again = TypeRegistration<Plain>(700);
static StreamRegistration g_zero = TypeRegistration<Plain>(0);

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const char* scenario = argv[1];
    g_recordPath = argv[2];
    SetRunTimeErrorHook(RecordingHook);

    // Room for two but only one item, so the index used by at-count lies inside the capacity and
    // still outside the items.
    Collection items(2, 1);
    items.Insert(new Plain);
    if (strcmp(scenario, "at-negative") == 0) {
        items.At(-1);
    } else if (strcmp(scenario, "at-count") == 0) {
        items.At(items.Count);
    } else if (strcmp(scenario, "insert-beyond") == 0) {
        items.AtInsert(items.Count + 1, nullptr);
    } else if (strcmp(scenario, "delete-absent") == 0) {
        Plain stranger;
        items.Delete(&stranger);
    } else if (strcmp(scenario, "full-delta-0") == 0) {
        // With delta 0 the collection cannot grow, so the second insert finds limit 1 used up.
        Collection fixed(1, 0);
        fixed.Insert(nullptr);
        fixed.Insert(nullptr);
    } else if (strcmp(scenario, "limit-too-big") == 0) {
        items.SetLimit(MaxCollectionSize + 1);
    } else if (strcmp(scenario, "type-zero") == 0) {
        RegisterType(&g_zero);
    } else if (strcmp(scenario, "type-twice") == 0) {
        RegisterType(&g_first);
        RegisterType(&g_again);
    } else if (strcmp(scenario, "abstract-node") == 0) {
        ListNode node;
        node.Reserved();
    } else if (strcmp(scenario, "none") == 0) {
        RegisterType(&g_first);
        items.SetLimit(MaxCollectionSize / 1024);
    }
    return 0; // not reached by a fatal scenario
}
