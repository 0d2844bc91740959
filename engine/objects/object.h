// The root of the small object model every stored and listed thing of the engine uses.
// An object starts with its method-table pointer (the vtable: a C++ polymorphic class keeps it
// first); slot 0 is the destructor `Done`. Constructors play `Init` (new) and `Load` (from a
// stream); `Free` destroys and releases. Objects are not copied.
#pragma once

#include <stdint.h>

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default; // slot 0: Done
};

// Done through slot 0, then the memory back to the general allocator; null is ignored.
void Free(Object* object);

// The class of an object: its method table, read from the object's first field.
const void* ClassOf(const Object* object);

// An abstract slot that C++ cannot leave pure (its class is instantiated) calls this:
// run-time error 210, as the runtime's pure-virtual trap does.
[[noreturn]] void AbstractCall();
