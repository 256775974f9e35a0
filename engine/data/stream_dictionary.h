// The dictionary before a counted stream (<< /Length 221 /Filter ... >>),
// as the data finder reads it at the top level, and the counted stream
// that a reader right behind it begins.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/give_up.h"
#include "engine/core/token_reader.h"

// What the stream holds, by its first filter: PDF content (no filter),
// ASCII85 or hexadecimal data.
enum class StreamKind : uint8_t { content, ascii85, hex };

// Where the count stands in the written part that the stream follows.
struct CountedStreamStart {
    uint32_t count = 0;
    uint16_t digits_at = 0;
    uint16_t digits = 0;
    StreamKind kind = StreamKind::content;
};

// One file's, beside the data finder, which alone writes it.
class StreamDictionary {
public:
    // Whether the token before this one closed the dictionary: asked once
    // for each token.
    bool take_just_closed()
    {
        const bool closed = dict.just_closed;
        dict.just_closed = false;
        return closed;
    }
    // A token at the top level; a word's from is where it stands in part
    // number part. Most tokens stand in no dictionary, where only a "<<"
    // counts.
    void follow(TokenKind kind, std::string_view text, uint16_t from, uint32_t part)
    {
        if (dict.depth == 0 && kind != TokenKind::other) return;
        follow_token(kind, text, from, part);
    }
    // A name that reads by count runs at the top level, in part number
    // part, its last byte before name_end. It reads a counted stream only
    // where it does nothing else with the file, names /Length, and stands
    // right behind a dictionary whose /Length is a number in the same part;
    // anywhere else the file is given up as before.
    GiveUp begin_counted(uint16_t reads, bool after_dictionary, uint32_t part, uint16_t name_end);
    // The part has ended before end, with the file's own line end where
    // alone (and nothing else that holds the stream back): the stream
    // begins behind it only where the name that reads it stands right
    // before that line end. With more behind the name on its line (code, a
    // comment) the interpreter begins the body there, behind the name and
    // its blank, and no conversion of that line keeps it: the file is given
    // up.
    GiveUp end_counted(bool alone, uint16_t end);
    bool holds() const { return ready; }
    // No dictionary open, none just closed, no stream begun: only a "<<"
    // would change anything here.
    bool at_rest() const { return dict.depth == 0 && !dict.just_closed && !ready; }
    // Takes the stream held: the next call says false.
    bool take(CountedStreamStart& start);

private:
    void follow_token(TokenKind kind, std::string_view text, uint16_t from, uint32_t part);
    void follow_entry(TokenKind kind, std::string_view text, uint16_t from, uint32_t part);
    void read_length(TokenKind kind, std::string_view text, uint16_t from, uint32_t part);
    void read_filter(TokenKind kind, std::string_view text);

    // The dictionary written at the top level last: its /Length when that
    // is a plain number, and its first filter.
    struct Dictionary {
        int depth = 0;
        bool just_closed = false;
        const char* expects = "";  // the key whose value comes next
        bool in_filter_array = false;
        bool has_length = false;
        uint32_t length = 0;
        uint16_t length_at = 0;
        uint16_t length_digits = 0;
        uint32_t length_part = 0;
        std::string first_filter;
    };
    Dictionary dict;
    bool ready = false;  // begun in the part being read; checked at its end
    uint16_t reader_end = 0;  // where the name that reads it ends in that part
    CountedStreamStart counted;
};
