// norpack's look into a debug dump PTBUGn.PTD (layout and readers in
// formats/debugdump/debug_dump_format.h): every entry decoded. The records are the system's structures as the crashed program's build
// wrote them; the i386 and the x86_64 forms are told apart by the size of the register
// record and every other record must then match that form. Every length is checked against
// the entry, so that a damaged dump is named as damaged and never read past an entry's end.
#pragma once

class ResourceFileReader;
class Stream;

// Whether the resource file is a debug dump: it has the register and exception entries.
bool IsDebugDump(ResourceFileReader& reader);

// After the index of the resource file: its entries decoded. With the symbol map of the
// program that wrote the dump (symbol_map.h; null for none), then each code address of the
// fault and of its stack as module+offset and function+offset. Exit codes of commands.h:
// 1 with a message naming name and what is wrong for a damaged dump or an unreadable map.
int DumpDebugDump(Stream& stream, ResourceFileReader& reader, const char* name,
                  const char* symbolMapPath);
