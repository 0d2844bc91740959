// Test helpers shared by the kit's tests.

#include "kit_helpers.h"

// Gives the kit's tests items that load from and store to a stream, an order by key, and text
// forms of bytes and collections that are easy to compare.
int Item::Alive;
int CountedNode::Alive;

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes += (char)value;
    return bytes;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // Unsigned, since a negative char would shift to a negative index; 0xAF gives "AF".
    for (unsigned char c : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

Item::Item(Stream& stream) : Key(0)
{
    // Reads the raw bytes that Store writes, so the two must change together.
    stream.Read(&Key, sizeof(Key));
    Alive++;
}

void Item::Store(Stream& stream) const
{
    stream.Write(&Key, sizeof(Key));
}

int ItemsByKey::Compare(const void* key1, const void* key2)
{
    int32_t a = *static_cast<const int32_t*>(key1);
    int32_t b = *static_cast<const int32_t*>(key2);
    // Subtracting could overflow; for 3 and 5 this gives 0 - 1 = -1.
    return (a > b) - (a < b);
}

const void* ItemsByKey::KeyOf(void* item)
{
    return &static_cast<Item*>(item)->Key;
}

void RegisterKitTestTypes()
{
    // Static, so the addresses given to RegisterType stay valid after the return.
    static StreamRegistration itemType = TypeRegistration<Item>(Item::TypeId);
    static StreamRegistration nodeType = TypeRegistration<CountedNode>(CountedNode::TypeId);
    static bool registered;
    if (!registered) {
        RegisterType(&itemType);
        RegisterType(&nodeType);
        registered = true;
    }
}

std::string KeysOf(Collection& items)
{
    std::string keys;
    for (int32_t i = 0; i < items.Count; i++) {
        if (!keys.empty())
            keys += ' ';
        Item* item = static_cast<Item*>(items.At(i));
        // A null entry keeps its place: 1, null, 3 gives "1 - 3".
        keys += item != nullptr ? std::to_string(item->Key) : "-";
    }
    return keys;
}
