// The engine's editing surface: a String with a cursor and two marks.
// Text is walked and rewritten at the cursor, then the finished front part
// is written out and erased.
#pragma once

#include "text/position.h"
#include "text/string.h"

// The Buffer has its String rather than being one: the String's own edits
// know nothing of the cursor, so the text changes only through the edits
// below, each of which keeps the cursor and the marks in step with it.
class Buffer {
public:
    Buffer();
    Buffer(const Buffer& b);
    ~Buffer();

    // The text, read as a String's, or as the String itself where one is
    // asked for (read only). str() and [] also hand out a way to write into
    // it: a NUL written so ends the text at the next edit, and the cursor
    // follows.
    uint16_t length() const { return string_.len; }
    uint16_t capacity() const { return string_.capacity(); }
    const char* str() const { return string_.text; }
    char* str() { return string_.str(); }
    char& operator[](uint16_t i) { return string_[i]; }
    const char& operator[](uint16_t i) const { return string_.text[i]; }
    operator const String&() const { return string_; }

    // Cursor queries and moves; none of them changes the text. Those that
    // hand out a way to write into it say so (may_be_written).
    uint16_t pos() const { return cursor.index; }
    Position position() const { string_.may_be_written(); return cursor; }
    char& cur() { string_.may_be_written(); return string_.text[cursor.index]; }
    bool at_end() const { return cursor.index >= string_.len; }
    bool at_start() const { return cursor.index == 0; }
    void advance() { if (cursor.index < string_.len) ++cursor; }
    void retreat() { if (cursor.index > 0) --cursor; }
    char getc() {
        if (cursor.index >= string_.len) return '\0';
        char c = *cursor.ptr;
        ++cursor;
        return c;
    }
    char& set_pos(uint16_t i) { string_.may_be_written(); move_to(i); return *cursor.ptr; }
    void seek(uint16_t i) { move_to(i < string_.len ? i : string_.len); }
    void seek(const Position& p) { seek(p.index); }
    void rewind() { move_to(0); }
    void to_end() { move_to(string_.len); }

    // Editing at the cursor. The engine's everyday edits are inline: it
    // makes a few of them for every line it converts.
    void insert_char(char c)
    {
        string_.insert(c, cursor.index, 1);
        refresh_positions();
    }
    void append_char(char c);
    void insert(const char* s);
    void insert(const String& s);
    void append(const char* s)
    {
        const uint16_t at = string_.len;
        string_.append(s);
        cursor.index = at;
        refresh_positions();
    }
    void append(const char* s, uint16_t n)
    {
        const uint16_t at = string_.len;
        string_.append(s, n);
        cursor.index = at;
        refresh_positions();
    }
    void erase(uint16_t n)
    {
        string_.remove(cursor.index, n);
        refresh_positions();
    }
    void erase_range(uint16_t a, uint16_t b)
    {
        if (a > b || a >= string_.len) return;
        move_to(a);
        // The count wraps like every 16-bit value: (0, 65535) erases nothing.
        erase(static_cast<uint16_t>(b - a + 1));
    }
    void erase_between(const Position& p, const Position& q);

    // Whole-text operations.
    uint16_t resize(uint16_t n);
    char* reset(uint16_t n);
    Buffer& operator=(const Buffer& b);
    Buffer& fill(char c);
    Buffer& operator+=(const String& s);

    // Search at and after the cursor.
    int find_next(const char* s);
    int find(const char* s, uint16_t from);
    int replace(const char* s, const char* r);
    int replace_next(const char* s, const char* r);
    int remove_next(const char* s);

    // Word and token scanners.
    int to_next_word();
    int to_next_token();
    int to_prev_word();
    int to_prev_token();
    char* next_word();
    char* next_token();
    char* prev_word();
    char* prev_token();

    // Marks and the block move.
    Position mark();
    void move();
    bool mark1_is_set() const { return mark1_set != 0; }
    bool mark2_is_set() const { return mark2_set != 0; }
    Position first_mark() const { string_.may_be_written(); return mark1; }
    Position second_mark() const { string_.may_be_written(); return mark2; }

    // Readers that copy text from a Position of this Buffer and advance it.
    char* read_until(Position& p, char stop);
    char* read(Position& p, uint16_t n);

private:
    using CharClass = bool (*)(char);

    void move_to(uint16_t i) { cursor = Position(i, string_.text + i); }

    // Called whenever the block may have moved or the text may have shrunk:
    // the cursor never stands beyond the end, and every pointer is taken
    // afresh from its index. A mark beyond the end names no character and
    // gets no pointer.
    void refresh_positions()
    {
        if (cursor.index > string_.len) cursor.index = string_.len;
        cursor.ptr = string_.text + cursor.index;
        mark1.ptr = mark1.index <= string_.len ? string_.text + mark1.index : nullptr;
        mark2.ptr = mark2.index <= string_.len ? string_.text + mark2.index : nullptr;
    }
    void replace_found(const char* s, const char* r);
    int to_next_in(CharClass in);
    int to_prev_in(CharClass in);
    char* next_in(CharClass in);
    char* prev_in(CharClass in);
    uint16_t run_length(CharClass in, uint16_t from) const;

    String string_;
    Position cursor;
    Position mark1;
    Position mark2;
    uint16_t mark1_set = 0;
    uint16_t mark2_set = 0;
};
