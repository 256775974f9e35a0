// Buffer: cursor moves, editing at the cursor, search, the word and token
// scanners, the marks and the block move.
#include "text/buffer.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "text/message_opening.h"

namespace {

// Edits a text held in string_ while keeping a cursor and two marks usable. A Position pairs an
// index with a pointer into the text; the index is what counts, and since an edit may move the
// text, the editing methods finish by calling refresh_positions() to renew the pointers. Searches
// and scanners work by moving the cursor, so a call starts where the one before left it. The block
// move needs two calls of mark() and then a cursor outside the marked text.
bool is_word_char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '_';
}

// Numbers stay whole as tokens: -1.5 is one token, but as words it is 1 and 5.
bool is_token_char(char c)
{
    return is_word_char(c) || c == '.' || c == '+' || c == '-';
}

[[noreturn]] void move_failure(const char* why)
{
    std::cerr << message_opening() << "Buffer::move():  " << why << std::endl;
    std::exit(1);
}

}  // namespace

Buffer::Buffer()
    : cursor(0, string_.text), mark1(0, string_.text), mark2(0, string_.text)
{
}

// Only the indexes are taken over. The pointers in b lead into b's own text, so they start as null
// and are set for the new text in the body.
Buffer::Buffer(const Buffer& b)
    : string_(b.string_),
      cursor(b.cursor.index, nullptr),
      mark1(b.mark1.index, nullptr),
      mark2(b.mark2.index, nullptr),
      mark1_set(b.mark1_set),
      mark2_set(b.mark2_set)
{
    refresh_positions();
}

Buffer::~Buffer() = default;

// ---------------------------------------------------------------------------
// Editing at the cursor

void Buffer::append_char(char c)
{
    // The old length is the index of the new character, which the cursor then stands on.
    uint16_t at = string_.len;
    string_.append(c);
    cursor.index = at;
    refresh_positions();
}

void Buffer::insert(const char* s)
{
    if (s == nullptr) return;
    // The cursor's index is not advanced, so afterwards it stands on the first inserted character;
    // replace_found() counts on this.
    string_.insert(s, cursor.index);
    refresh_positions();
}

void Buffer::insert(const String& s)
{
    insert(s.str());
}


void Buffer::erase_between(const Position& p, const Position& q)
{
    if (p.index <= q.index)
        erase_range(p.index, q.index);
    else
        erase_range(q.index, p.index);
}

// ---------------------------------------------------------------------------
// Whole-text operations

uint16_t Buffer::resize(uint16_t n)
{
    uint16_t m = string_.resize(n);
    refresh_positions();
    return m;
}

char* Buffer::reset(uint16_t n)
{
    string_.reset(n);
    cursor.index = 0;
    refresh_positions();
    // Callers may hold this pointer only until the next edit, which can move the text.
    return string_.text;
}

Buffer& Buffer::operator=(const Buffer& b)
{
    if (&b == this) return *this;
    string_ = b.string_;
    cursor.index = b.cursor.index;
    mark1.index = b.mark1.index;
    mark2.index = b.mark2.index;
    mark1_set = b.mark1_set;
    mark2_set = b.mark2_set;
    refresh_positions();
    return *this;
}

Buffer& Buffer::fill(char c)
{
    string_.fill(c);
    cursor.index = mark1.index = mark2.index = 0;
    mark1_set = mark2_set = 0;
    refresh_positions();
    return *this;
}

Buffer& Buffer::operator+=(const String& s)
{
    string_ += s;
    refresh_positions();
    return *this;
}

// ---------------------------------------------------------------------------
// Search

// From any index but 0 the search starts one character further on, so that
// repeated calls move through the occurrences instead of finding the one
// under the cursor again.
int Buffer::find_next(const char* s)
{
    uint16_t start = cursor.index;
    if (start >= string_.len) return 0;
    // With the cursor at 4 the search begins at 5; at 0 it begins at 0, so a match at the very
    // start can be found.
    uint16_t k = start > 0 ? static_cast<uint16_t>(start + 1) : 0;
    if (!string_.find_next(s, k)) return 0;
    move_to(k);
    return 1;
}

int Buffer::find(const char* s, uint16_t from)
{
    seek(from);
    return find_next(s);
}

int Buffer::replace(const char* s, const char* r)
{
    // Starting from 0 is what lets an occurrence at the very beginning be replaced.
    if (!find(s, 0)) return 0;
    replace_found(s, r);
    return 1;
}

int Buffer::replace_next(const char* s, const char* r)
{
    if (!find_next(s)) return 0;
    replace_found(s, r);
    return 1;
}

// The cursor stands on an occurrence of s: put r in its place and step the
// cursor onto the character after r.
void Buffer::replace_found(const char* s, const char* r)
{
    char* copy = nullptr;
    // When r points into this very text, the erase below would change it before it is inserted, so
    // a copy is used.
    if (r != nullptr && string_.owns(r)) r = copy = strcopy(r, '\0');  // erase moves it
    size_t r_len = r != nullptr ? std::strlen(r) : 0;
    erase(static_cast<uint16_t>(std::strlen(s)));
    insert(r);
    // Added up as size_t so that the sum can't wrap at 65535 before it is limited to the length.
    size_t after = cursor.index + r_len;
    move_to(static_cast<uint16_t>(after < string_.len ? after : string_.len));
    delete[] copy;
}

int Buffer::remove_next(const char* s)
{
    if (!find_next(s)) return 0;
    erase(static_cast<uint16_t>(std::strlen(s)));
    return 1;
}

// ---------------------------------------------------------------------------
// Word and token scanners

uint16_t Buffer::run_length(CharClass in, uint16_t from) const
{
    uint16_t i = from;
    while (i < string_.len && in(string_.text[i])) ++i;
    return static_cast<uint16_t>(i - from);
}

// Leaves the run under the cursor, then crosses the gap to the next one. In "ab, cd" from 0 it
// passes 2 and stops at 4, returning 1. From 4 the run reaches the end, so the cursor goes back to
// 4 and the result is 0.
int Buffer::to_next_in(CharClass in)
{
    Position kept = cursor;
    while (cursor.index < string_.len && in(*cursor)) ++cursor;
    if (cursor.index >= string_.len) {
        cursor = kept;
        return 0;
    }
    while (cursor.index < string_.len && !in(*cursor)) ++cursor;
    // Running off the end here leaves the cursor at the end.
    return cursor.index < string_.len ? 1 : 0;
}

int Buffer::to_prev_in(CharClass in)
{
    Position kept = cursor;
    while (cursor.index > 0 && in(*cursor)) --cursor;
    if (cursor.index == 0) {
        cursor = kept;
        return 0;
    }
    while (cursor.index > 0 && !in(*cursor)) --cursor;
    // The loop stops at 0 without testing that character. In "a,b" from 2 it arrives at 0 on the
    // a, which is a run of its own and counts as found.
    if (cursor.index == 0 && !in(*cursor)) {
        cursor = kept;
        return 0;
    }
    while (cursor.index > 0 && in(*cursor)) --cursor;
    // The loop ends either on the first character of the text, inside the run, or one before the
    // run; only the latter needs a step forward.
    if (!in(*cursor)) ++cursor;
    return 1;
}

// A run already under the cursor is skipped, so in "ab cd" from 0 the first call gives "cd". The
// cursor ends behind the run, and the caller owns the returned array.
char* Buffer::next_in(CharClass in)
{
    if (!to_next_in(in)) return nullptr;
    uint16_t start = cursor.index;
    uint16_t n = run_length(in, start);
    move_to(static_cast<uint16_t>(start + n));
    return strpart(string_.text + start, n);
}

char* Buffer::prev_in(CharClass in)
{
    if (!to_prev_in(in)) return nullptr;
    // The cursor stays on the start of the run, so the next call goes on to the one before it.
    return strpart(string_.text + cursor.index, run_length(in, cursor.index));
}

int Buffer::to_next_word() { return to_next_in(is_word_char); }
int Buffer::to_next_token() { return to_next_in(is_token_char); }
int Buffer::to_prev_word() { return to_prev_in(is_word_char); }
int Buffer::to_prev_token() { return to_prev_in(is_token_char); }
char* Buffer::next_word() { return next_in(is_word_char); }
char* Buffer::next_token() { return next_in(is_token_char); }
char* Buffer::prev_word() { return prev_in(is_word_char); }
char* Buffer::prev_token() { return prev_in(is_token_char); }

// ---------------------------------------------------------------------------
// Marks and the block move

// Once both marks are set, further calls change nothing and hand back the
// second mark.
Position Buffer::mark()
{
    string_.may_be_written();
    if (!mark1_set) {
        mark1 = cursor;
        mark1_set = 1;
        return mark1;
    }
    if (!mark2_set) {
        mark2 = cursor;
        mark2_set = 1;
    }
    return mark2;
}

void Buffer::move()
{
    if (!mark1_set || !mark2_set) move_failure("Must mark two positions for block move.");
    uint16_t lo = mark1.index < mark2.index ? mark1.index : mark2.index;
    uint16_t hi = mark1.index < mark2.index ? mark2.index : mark1.index;
    uint16_t at = cursor.index;
    // Both marked characters belong to the block, so a cursor on either is refused as well.
    if (lo <= at && at <= hi) move_failure("Current position is inside marked text.");

    uint16_t n = static_cast<uint16_t>(hi - lo + 1);
    // Copied out first, since the erase removes the block from the text.
    char* block = strpart(string_.text + lo, n);
    erase_range(lo, hi);
    // A cursor behind the block slides back by its length. In "abcdefgh" with marks 2 and 4 and
    // the cursor at 7, n is 3, the cursor goes to 4 and the result is "abfgcdeh".
    move_to(at < lo ? at : static_cast<uint16_t>(at - n));
    insert(block);
    delete[] block;

    mark1.index = mark2.index = 0;
    mark1_set = mark2_set = 0;
    refresh_positions();
}

// ---------------------------------------------------------------------------
// Readers

char* Buffer::read_until(Position& p, char stop)
{
    char* r = strcopy(string_.text + p.index, stop);
    size_t n = std::strlen(r);
    // Index and pointer advance together by what was copied, so p stays consistent without a
    // refresh.
    p.index = static_cast<uint16_t>(p.index + n);
    p.ptr += n;
    return r;
}

char* Buffer::read(Position& p, uint16_t n)
{
    char* r = strpart(string_.text + p.index, n);
    // Advances by n itself and not by the length of the copy, so callers must keep n within the
    // text left after p.
    p.index = static_cast<uint16_t>(p.index + n);
    p.ptr += n;
    return r;
}
