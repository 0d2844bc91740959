// Object disposal, class identity and the abstract-slot trap.

#include "object.h"

#include <string.h>

#include "support/runtime.h"

void Free(Object* object)
{
    delete object;
}

const void* ClassOf(const Object* object)
{
    const void* table;
    memcpy(&table, static_cast<const void*>(object), sizeof(table));
    return table;
}

void AbstractCall()
{
    RunTimeError(RunErrorAbstractCall, __builtin_return_address(0));
}
