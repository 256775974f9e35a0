// A place in a Buffer's text: the character index and the address of the
// character there, stepped together.
#pragma once

#include <cstdint>

struct Position {
    uint16_t index = 0;
    char* ptr = nullptr;

    Position() = default;
    Position(uint16_t i, char* p) : index(i), ptr(p) {}

    bool operator==(unsigned n) const { return index == n; }
    bool operator<(unsigned n) const { return index < n; }
    bool operator>(unsigned n) const { return index > n; }
    bool operator>=(unsigned n) const { return index >= n; }
    Position& operator++() { ++index; ++ptr; return *this; }
    Position& operator--() { --index; --ptr; return *this; }
    char& operator*() const { return *ptr; }
};
