// Norvo's growable text: a NUL-terminated block on the heap with a 16-bit
// length and allocated size, plus the character-array helpers it is built on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The allocation granule: every capacity a String picks by itself is a
// multiple of it.
extern const uint16_t blocksize;

// Character-array functions. Each result is a new block, sized exactly,
// owned by the caller and released with delete[] (a null result is harmless).
char* strcopy(const char* s, char stop);
char* strpart(const char* s, uint16_t n);
char* strfill(char c, uint16_t n);
char* strjoin(const char* a, const char* b);
char* lowcase(char* s);
char* upcase(char* s);

class String {
public:
    // The one allocator of text blocks. Never returns on failure: it writes
    // "Memory allocation failure in String::strnew" (after message_opening())
    // and exits with 1.
    // A request beyond what a 16-bit text can hold fails the same way.
    static char* strnew(size_t n);
    // The longest text a String holds.
    static constexpr size_t longest = 65519;

    String();
    String(const String& s);
    String(const char* s);
    String(uint16_t n, char c);
    virtual ~String();

    uint16_t length() const { return len; }
    uint16_t capacity() const { return size; }
    const char* str() const { return text; }
    char* str() { may_be_written(); return text; }
    char& operator[](uint16_t i) { may_be_written(); return text[i]; }
    const char& operator[](uint16_t i) const { return text[i]; }

    String& operator=(const String& s);
    int compare(const String& s) const;  // 0 before, 1 equal, 2 after
    bool operator==(const char* s) const;

    friend String operator+(const String& a, const String& b);
    friend String operator+(const char* a, const String& b);
    String& operator+=(const String& s);

    int find_next(const char* s, uint16_t& pos) const;
    int find_next(const String& s, uint16_t& pos) const;
    int find(const char* s, uint16_t& pos) const;
    int find(const String& s, uint16_t& pos) const;

    void insert(const char* s, uint16_t i);
    void insert(const String& s, uint16_t i);
    void insert(char c, uint16_t i, uint16_t n);
    void append(const char* s);
    // The n characters at s, which need not end with a NUL: the run of a
    // file read, whose length is known.
    void append(const char* s, uint16_t n);
    void append(char c);
    // Inline, for the conversion removes what it wrote once a line.
    void remove(uint16_t i, uint16_t n)
    {
        if (n == 0 || i >= len) return;
        const bool recount_needed = !counted && holds_nul(text, len);
        size_t end = size_t(i) + n;  // wide, so a long count cannot wrap
        uint16_t new_len = end >= len ? i : static_cast<uint16_t>(len - n);
        if (end >= len)
            text[i] = '\0';
        else
            std::memmove(text + i, text + end, len - end + 1);
        len = new_len;
        // The block stays, as a shorter text always fits it.
        settle(recount_needed);
    }
    int remove_first(const String& s, uint16_t& pos);
    int replace(const char* s, const char* r);
    int replace(const String& s, const String& r);
    String& fill(char c);

    char* dup() const;
    char* extract(uint16_t i, uint16_t j) const;
    String substring(uint16_t i, uint16_t j) const;

    uint16_t resize(uint16_t n);
    virtual char* reset(uint16_t n);

private:
    // Buffer keeps its cursor's pointer into the block and reads the text
    // on every step, so it sees the block, len and the members below as
    // String's own members do.
    friend class Buffer;

    char* text;
    uint16_t len;
    uint16_t size;  // the capacity the String reports, by its rules

    // True when s points into this String's own block.
    bool owns(const char* s) const;

    // Called wherever a way to write into the text is handed out: a NUL
    // may then stand before len, and the next edit looks for one.
    void may_be_written() const { counted = false; }

    // The bytes actually allocated, never less than size. The block only
    // grows while the String lives, so that edits that shrink and regrow the
    // text (a conversion's every line) allocate nothing.
    uint16_t room;

    // True while len is known to be where the recount ends the text: the
    // last edit or recount found no NUL before it, and nothing has been
    // handed out since through which one could be written. An edit then
    // looks only at the bytes it brings in.
    mutable bool counted = true;

    void set_capacity(uint16_t m);
    void take_block(uint16_t m);
    void replace_block(char* p, uint16_t m);
    void insert_bytes(const char* s, size_t k, uint16_t i);
    void settle(bool recount_needed);
    static bool holds_nul(const char* s, size_t k);
};
