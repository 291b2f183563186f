#pragma once
// The table of resources compiled into the binary (generated on ELF platforms).

namespace tallowmere::os {

struct ResourceTableEntry {
    const char* name; // null for resources known by number
    int number;       // -1 for resources known by name
    const char* type;
    const unsigned char* begin;
    const unsigned char* end; // one past the last byte; a zero byte follows it
};

extern const ResourceTableEntry kResourceTable[];
extern const int kResourceTableSize;

} // namespace tallowmere::os
