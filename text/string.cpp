// String and the character-array functions it is built on.
#include "text/string.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>

#include "text/message_opening.h"

const uint16_t blocksize = 16;

namespace {

// A 16-bit length describes at most 65535 characters; with the NUL behind
// them no plain text block is ever larger than this.
constexpr size_t largest_block = 65536;

// The longest text a String can hold: its canonical capacity (65520) is the
// last multiple of 16 that still fits in the 16-bit size.
constexpr size_t longest_string = String::longest;

// The largest block a String ever keeps: its largest capacity.
constexpr size_t largest_room = longest_string + 1;

[[noreturn]] void allocation_failure()
{
    std::cerr << message_opening() << "Memory allocation failure in String::strnew" << std::endl;
    std::exit(1);
}

// Rounds up to whole granules; the result must still fit in the 16-bit size,
// so a request that cannot ends the program instead of wrapping.
uint16_t granules_for(size_t bytes)
{
    size_t m = (bytes / blocksize) * blocksize;
    if (m > 0xFFFF) allocation_failure();
    return static_cast<uint16_t>(m);
}

// The smallest multiple of the granule that is greater than n.
uint16_t canonical(size_t n)
{
    if (n > longest_string) allocation_failure();
    return granules_for(n + blocksize);
}

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

char* String::strnew(size_t n)
{
    if (n > largest_block) allocation_failure();
    char* p = new (std::nothrow) char[n];
    if (p == nullptr) allocation_failure();
    return p;
}

// ---------------------------------------------------------------------------
// Character-array functions

char* strcopy(const char* s, char stop)
{
    if (s == nullptr) return nullptr;
    const char* end = stop != '\0' ? std::strchr(s, stop) : nullptr;
    size_t k = end != nullptr ? static_cast<size_t>(end - s) : std::strlen(s);
    char* p = String::strnew(k + 1);
    std::memcpy(p, s, k);
    p[k] = '\0';
    return p;
}

char* strpart(const char* s, uint16_t n)
{
    if (s == nullptr || n == 0) return nullptr;
    char* p = String::strnew(size_t(n) + 1);
    std::memcpy(p, s, n);
    p[n] = '\0';
    return p;
}

char* strfill(char c, uint16_t n)
{
    if (n == 0) return nullptr;
    char* p = String::strnew(size_t(n) + 1);
    std::memset(p, c, n);
    p[n] = '\0';
    return p;
}

char* strjoin(const char* a, const char* b)
{
    size_t la = a != nullptr ? std::strlen(a) : 0;
    size_t lb = b != nullptr ? std::strlen(b) : 0;
    if (la == 0 && lb == 0) return nullptr;
    if (lb == 0) return strcopy(a, '\0');
    if (la == 0) return strcopy(b, '\0');
    char* p = String::strnew(la + lb + 1);
    std::memcpy(p, a, la);
    std::memcpy(p + la, b, lb + 1);
    return p;
}

char* lowcase(char* s)
{
    for (char* p = s; *p != '\0'; ++p)
        if (is_upper(*p)) *p = static_cast<char>(*p - 'A' + 'a');
    return s;
}

char* upcase(char* s)
{
    for (char* p = s; *p != '\0'; ++p)
        if (is_lower(*p)) *p = static_cast<char>(*p - 'a' + 'A');
    return s;
}

// ---------------------------------------------------------------------------
// Construction

String::String() : text(strnew(blocksize)), len(0), size(blocksize), room(blocksize)
{
    text[0] = '\0';
}

String::String(const String& s)
    : text(strnew(s.size)), len(s.len), size(s.size), room(s.size), counted(s.counted)
{
    std::memcpy(text, s.text, size_t(len) + 1);
}

String::String(const char* s)
{
    size_t k = s != nullptr ? std::strlen(s) : 0;
    size = canonical(k);
    room = size;
    text = strnew(size);
    len = static_cast<uint16_t>(k);
    if (k > 0) std::memcpy(text, s, k);
    text[len] = '\0';
}

String::String(uint16_t n, char c) : size(canonical(n)), room(size), counted(n == 0 || c != '\0')
{
    text = strnew(size);
    len = n;
    std::memset(text, c, n);
    text[len] = '\0';
}

String::~String()
{
    delete[] text;
}

// ---------------------------------------------------------------------------
// Assignment and comparison

String& String::operator=(const String& s)
{
    if (&s == this) return *this;
    if (s.size <= room) {
        std::memcpy(text, s.text, size_t(s.len) + 1);
    } else {
        char* p = strnew(s.size);
        std::memcpy(p, s.text, size_t(s.len) + 1);
        replace_block(p, s.size);
    }
    len = s.len;
    size = s.size;
    counted = s.counted;
    return *this;
}

int String::compare(const String& s) const
{
    int r = std::strcmp(text, s.text);  // compares as unsigned char
    return r < 0 ? 0 : (r == 0 ? 1 : 2);
}

bool String::operator==(const char* s) const
{
    // Same result as comparing with String(s), without building it: a text
    // too long for a String can never equal one.
    return std::strcmp(text, s != nullptr ? s : "") == 0;
}

// ---------------------------------------------------------------------------
// Joining

String operator+(const String& a, const String& b)
{
    size_t la = strnlen(a.text, a.len);
    size_t lb = strnlen(b.text, b.len);
    String r;
    r.take_block(canonical(la + lb));
    std::memcpy(r.text, a.text, la);
    std::memcpy(r.text + la, b.text, lb);
    r.len = static_cast<uint16_t>(la + lb);
    r.text[r.len] = '\0';
    return r;
}

String operator+(const char* a, const String& b)
{
    return String(a) + b;
}

String& String::operator+=(const String& s)
{
    // Joins the two texts as far as their first NUL, as strjoin would.
    size_t la = strnlen(text, len);
    size_t lb = strnlen(s.text, s.len);
    if (lb > 0) {
        uint16_t m = canonical(la + lb);
        if (m <= room) {
            // s may be this String: its first lb bytes do not overlap the
            // destination, which starts at la >= lb.
            std::memcpy(text + la, s.text, lb);
        } else {
            char* p = strnew(m);
            std::memcpy(p, text, la);
            std::memcpy(p + la, s.text, lb);
            replace_block(p, m);
        }
        size = m;
        len = static_cast<uint16_t>(la + lb);
        text[len] = '\0';
    }
    resize(0);
    return *this;
}

// ---------------------------------------------------------------------------
// Search

int String::find_next(const char* s, uint16_t& pos) const
{
    const char* f = std::strstr(text + pos, s);
    if (f == nullptr) return 0;
    pos = static_cast<uint16_t>(f - text);
    return 1;
}

int String::find_next(const String& s, uint16_t& pos) const
{
    return find_next(s.text, pos);
}

int String::find(const char* s, uint16_t& pos) const
{
    pos = 0;
    return find_next(s, pos);
}

int String::find(const String& s, uint16_t& pos) const
{
    return find(s.text, pos);
}

// ---------------------------------------------------------------------------
// Editing

bool String::owns(const char* s) const
{
    return s >= text && s < text + room;
}

// Reports capacity m; a block too small for it is replaced by one that
// holds m or twice the old block, whichever is more, with the text kept.
void String::set_capacity(uint16_t m)
{
    if (m > room) {
        size_t twice = size_t(room) * 2 < largest_room ? size_t(room) * 2 : largest_room;
        uint16_t grown = static_cast<uint16_t>(m > twice ? m : twice);
        char* p = strnew(grown);
        std::memcpy(p, text, size_t(len) + 1);
        replace_block(p, grown);
    }
    size = m;
}

// The text is of no account here: the caller writes it afresh.
void String::take_block(uint16_t m)
{
    if (m > room) {
        replace_block(strnew(m), m);
        text[0] = '\0';
        len = 0;
    }
    size = m;
}

void String::replace_block(char* p, uint16_t m)
{
    delete[] text;
    text = p;
    room = m;
}

void String::insert_bytes(const char* s, size_t k, uint16_t i)
{
    if (i > len) i = len;
    const bool recount_needed = (!counted && holds_nul(text, len)) || holds_nul(s, k);
    size_t total = size_t(len) + k;
    uint16_t m = canonical(total);
    size_t tail = size_t(len) - i + 1;  // the characters from i and the NUL
    set_capacity(m);
    // Appending and single characters, the engine's everyday edits, need
    // no library call for the part that stays.
    if (tail > 1) std::memmove(text + i + k, text + i, tail);
    if (k == 1)
        text[i] = *s;
    else
        std::memcpy(text + i, s, k);
    text[total] = '\0';
    len = static_cast<uint16_t>(total);
    settle(recount_needed);
}

void String::insert(const char* s, uint16_t i)
{
    if (s == nullptr || *s == '\0') return;
    size_t k = std::strlen(s);
    if (owns(s)) {
        // Part of this String's own text: copy it before the block moves.
        char* copy = strpart(s, static_cast<uint16_t>(k));
        insert_bytes(copy, k, i);
        delete[] copy;
        return;
    }
    insert_bytes(s, k, i);
}

void String::insert(const String& s, uint16_t i)
{
    insert(s.text, i);
}

void String::insert(char c, uint16_t i, uint16_t n)
{
    if (n == 0) return;
    if (n == 1) {
        insert_bytes(&c, 1, i);
        return;
    }
    char* s = strfill(c, n);
    insert_bytes(s, n, i);
    delete[] s;
}

void String::append(const char* s)
{
    insert(s, len);
}

void String::append(const char* s, uint16_t n)
{
    if (s == nullptr || n == 0) return;
    if (owns(s)) {
        char* copy = strpart(s, n);
        insert_bytes(copy, n, len);
        delete[] copy;
        return;
    }
    insert_bytes(s, n, len);
}

void String::append(char c)
{
    if (size_t(len) + 1 >= size) resize(static_cast<uint16_t>(len + 1));
    text[len] = c;
    ++len;
    text[len] = '\0';
    if (c == '\0') counted = false;
}

int String::remove_first(const String& s, uint16_t& pos)
{
    if (!find(s, pos)) return 0;
    remove(pos, s.length());
    return 1;
}

int String::replace(const char* s, const char* r)
{
    uint16_t at = 0;
    if (!find(s, at)) return 0;
    char* copy = nullptr;
    if (r != nullptr && owns(r)) r = copy = strcopy(r, '\0');
    remove(at, static_cast<uint16_t>(std::strlen(s)));
    insert(r, at);
    delete[] copy;
    return 1;
}

int String::replace(const String& s, const String& r)
{
    return replace(s.text, r.text);
}

String& String::fill(char c)
{
    std::memset(text, c, len);
    text[len] = '\0';
    counted = len == 0 || c != '\0';
    return *this;
}

// ---------------------------------------------------------------------------
// Copies out

char* String::dup() const
{
    return strcopy(text, '\0');
}

char* String::extract(uint16_t i, uint16_t j) const
{
    uint16_t n = static_cast<uint16_t>(j - i + 1);  // j = i - 1 gives 0
    char* p = strnew(size_t(n) + 1);
    std::memcpy(p, text + i, n);
    p[n] = '\0';
    return p;
}

String String::substring(uint16_t i, uint16_t j) const
{
    char* part = strpart(text + i, static_cast<uint16_t>(j - i + 1));
    String r(part);
    delete[] part;
    return r;
}

// ---------------------------------------------------------------------------
// Storage

// The re-fit that ends every edit. The recount of resize(0) can only find
// an earlier end where a NUL stood in the text or came in with the edit;
// without one it would count len again, and only the capacity is settled.
// The edits look before they move the text, and look at the text only when
// it may have been written into since (see counted).
void String::settle(bool recount_needed)
{
    if (recount_needed) {
        resize(0);
        return;
    }
    const uint16_t m = canonical(len);
    if (m != size) set_capacity(m);
    counted = true;
}

bool String::holds_nul(const char* s, size_t k)
{
    return k == 1 ? *s == '\0' : std::memchr(s, '\0', k) != nullptr;
}

uint16_t String::resize(uint16_t n)
{
    // Recount up to the first NUL: a NUL written into the text (through []
    // for instance) shortens it here. The count never runs past len.
    len = static_cast<uint16_t>(strnlen(text, len));
    text[len] = '\0';
    counted = true;
    uint16_t m = n == 0 ? canonical(len) : granules_for(size_t(n) + 17);
    if (m == size) return size;
    if (len >= m) {
        text[m - 1] = '\0';
        len = static_cast<uint16_t>(m - 1);
    }
    set_capacity(m);
    return size;
}

char* String::reset(uint16_t n)
{
    uint16_t m = n == 0 ? blocksize : canonical(n);
    char* p = strnew(m);
    replace_block(p, m);
    size = m;
    len = 0;
    text[0] = '\0';
    may_be_written();  // the block is handed out
    return text;
}
