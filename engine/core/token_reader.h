// The engine's one reader of PostScript tokens: where each byte of code
// stands (code, a string, a hexadecimal or ASCII85 string, a comment) and
// the tokens it makes, for the data finder and the counted streams. The
// scanner applies the same rules in a machine of its own, which rewrites
// the bytes as it goes; the fast lines leave every byte with a rule to the
// passes (engine/convert/fast_path.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/postscript_chars.h"

// Where a byte stands for the reader.
enum class Lexical : uint8_t { code, string, hex_string, ascii85_string, comment };

enum class TokenKind : uint8_t {
    name,
    literal,    // /name
    immediate,  // //name
    number,
    string,     // (...), <...> or <~...~>
    proc_open,
    proc_close,
    other  // [ ] ) << >> >
};

struct Token {
    TokenKind kind = TokenKind::other;
    // A word's characters (a literal's without its slashes), or the
    // delimiter's; empty for a string. Valid until the reader reads on.
    std::string_view text;
    // For a word: where it began (its first slash for a literal) and where
    // the byte that ended it stands, in the span that held them.
    uint16_t from = 0;
    uint16_t end = 0;
    // For a string: written in parentheses (else as hexadecimal or
    // ASCII85), and whether it stands for no byte at all, however its spans
    // fell: "()", "(\\" and a line end and ")", "<>", "< >", "<~~>". A string
    // in parentheses of at most string_head bytes as written has them in
    // text (escapes unread); any other string's text is empty.
    bool parens = false;
    bool empty = false;
};

// The bytes of a string in parentheses that a token holds as written.
inline constexpr uint8_t string_head = 4;

// A byte of a name or number as the readers of code take it: no white
// space, delimiter or NUL. A Control-D that -D keeps in code stays inside
// the word it stands in.
struct WordChars {
    bool word[256] = {};
    constexpr WordChars()
    {
        for (int c = 0; c < 256; ++c) {
            const char ch = static_cast<char>(c);
            word[c] = !is_white(ch) && !is_delimiter(ch) && ch != '\0';
        }
    }
};
inline constexpr WordChars word_chars;
inline bool is_word_char(char c) { return word_chars.word[static_cast<unsigned char>(c)]; }

// A number as the interpreter scans one, near enough: what begins with a
// digit, or with a sign or point before one.
inline bool looks_like_number(std::string_view w)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (w.empty()) return false;
    if (digit(w[0])) return true;
    if (w[0] != '+' && w[0] != '-' && w[0] != '.') return false;
    if (w.size() > 1 && digit(w[1])) return true;
    return w[0] != '.' && w.size() > 2 && w[1] == '.' && digit(w[2]);
}

// Reads code span by span: its state carries over from one span to the
// next, so that a string, a comment or a word may run on into the next.
class TokenReader {
public:
    Lexical where() const { return where_; }
    // In code, behind a '<' whose next byte says what it opens: "<<", an
    // ASCII85 string "<~", or else a hexadecimal string.
    bool after_angle() const { return pending_ == Pending::angle; }
    // Inside a string: 1 behind the backslash of an escape, 2 or 3 behind
    // its first octal digits, else 0.
    uint8_t escape() const { return escape_; }
    bool in_word() const { return word_open_; }
    // In code, no token begun: a span that ends in code with a byte that
    // begins none, and holds no word that matters to the reader's reader,
    // leaves it so whether it reads the span or not.
    bool between_tokens() const
    {
        return where_ == Lexical::code && pending_ == Pending::none && !word_open_;
    }

    // Reads t from index i up to the next token: true with it in token
    // and i behind the bytes taken (a word's end is not taken); false when
    // the span ends first, i at end.
    bool next(const char* t, uint16_t& i, uint16_t end, Token& token);
    // The span ends the tokens in it (at index at): a word, or a '>' or
    // '/' waiting for its next byte, is a token; a '<' opens a hexadecimal
    // string. True when a token ended.
    bool finish(uint16_t at, Token& token);
    // Reading begins anew where a scan says the span begins: in code, or
    // inside a string of depth nesting, or a hexadecimal or ASCII85 string.
    void restart(Lexical where, int32_t depth);

private:
    enum class Pending : uint8_t { none, angle, greater, slash };

    bool code_byte(const char* t, uint16_t& i, uint16_t end, Token& token);
    bool resolve_pending(char c, uint16_t& i, Token& token);
    bool delimiter(char c, uint16_t& i, Token& token);
    bool string_byte(char c, Token& token);
    void open_string(Lexical where);
    void string_run(const char* t, uint16_t from, uint16_t to);
    void keep_string_byte(char c);
    void hex_run(const char* t, uint16_t from, uint16_t to);
    void ascii85_byte(char c);
    bool end_string(Token& token, bool parens);
    bool end_word(uint16_t at, Token& token, std::string_view text);
    bool other(std::string_view text, Token& token);
    static bool make(TokenKind kind, std::string_view text, Token& token);

    Lexical where_ = Lexical::code;
    Pending pending_ = Pending::none;
    int32_t depth_ = 0;  // of parentheses, inside a string
    uint8_t escape_ = 0;
    bool tilde_ = false;  // in an ASCII85 string, behind a '~'
    bool word_open_ = false;
    TokenKind word_kind_ = TokenKind::name;
    uint16_t word_from_ = 0;
    // The string being read: whether a byte of it stands for a byte (a
    // backslash and the line end behind it stand for none), whether a
    // backslash and CR stood last (an LF behind them is theirs), and its
    // first bytes as written with their count, which stops beyond the head.
    bool string_holds_ = false;
    bool after_escaped_cr_ = false;
    uint8_t head_length_ = 0;
    char head_[string_head] = {};
    std::string word_;  // the start of a word that a span ended
};

// The steps taken for every token, inline in the loops of the readers: a
// call for each token costs the data finder more than the token itself.

[[gnu::always_inline]] inline bool TokenReader::next(const char* t, uint16_t& i, uint16_t end,
                                                   Token& token)
{
    while (i < end) {
        switch (where_) {
        case Lexical::code:
            // White space between tokens, most of all the line ends, is
            // passed without the steps for a byte of code.
            if (!word_open_ && pending_ == Pending::none && (t[i] == ' ' || t[i] == CR || t[i] == LF)) {
                ++i;
                continue;
            }
            if (code_byte(t, i, end, token)) return true;
            continue;
        case Lexical::comment:
            while (i < end && !ends_comment(t[i])) ++i;
            if (i == end) return false;
            where_ = Lexical::code;
            break;
        case Lexical::string:
            // Bytes that are neither a backslash nor a parenthesis change
            // nothing outside an escape.
            if (escape_ == 0) {
                const uint16_t from = i;
                while (i < end && t[i] != '\\' && t[i] != '(' && t[i] != ')') ++i;
                if (i != from) string_run(t, from, i);
            }
            if (i == end) return false;
            if (string_byte(t[i], token)) {
                ++i;
                return true;
            }
            break;
        case Lexical::hex_string: {
            const uint16_t from = i;
            while (i < end && t[i] != '>') ++i;
            if (!string_holds_) hex_run(t, from, i);
            if (i == end) return false;
            ++i;
            return end_string(token, false);
        }
        case Lexical::ascii85_string:
            if (tilde_ && t[i] == '>') {
                ++i;
                tilde_ = false;
                return end_string(token, false);
            }
            ascii85_byte(t[i]);
            break;
        }
        ++i;
    }
    return false;
}

// A byte of code at i: a run of a word's characters is taken whole; the
// byte that ends a word is left for the next call.
inline bool TokenReader::code_byte(const char* t, uint16_t& i, uint16_t end, Token& token)
{
    const char c = t[i];
    if (pending_ != Pending::none) {
        const uint16_t at = i;
        if (resolve_pending(c, i, token)) return true;
        if (i != at || where_ != Lexical::code) return false;
    }
    if (is_word_char(c)) {
        if (!word_open_) {
            word_open_ = true;
            word_kind_ = TokenKind::name;
            word_.clear();
            word_from_ = i;
        }
        uint16_t j = i;
        while (j < end && is_word_char(t[j])) ++j;
        const std::string_view run(t + i, static_cast<size_t>(j - i));
        i = j;
        // A word that the span ends is kept for the next; one that ends
        // here is read where it stands unless its start was kept.
        if (j == end) {
            word_.append(run);
            return false;
        }
        return end_word(j, token, word_.empty() ? run : word_.append(run));
    }
    if (word_open_) return end_word(i, token, word_);
    if (c == ' ' || c == CR || c == LF) {
        ++i;
        return false;
    }
    return delimiter(c, i, token);
}

inline bool TokenReader::end_word(uint16_t at, Token& token, std::string_view text)
{
    if (!word_open_) return false;
    word_open_ = false;
    TokenKind kind = word_kind_;
    if (kind == TokenKind::name && looks_like_number(text)) kind = TokenKind::number;
    token.from = word_from_;
    token.end = at;
    return make(kind, text, token);
}

// A run of a string's bytes that are neither a backslash nor a
// parenthesis: each stands for itself, but an LF that ends the line end of
// a backslash and CR.
inline void TokenReader::string_run(const char* t, uint16_t from, uint16_t to)
{
    const bool continued = after_escaped_cr_ && to == from + 1 && t[from] == LF;
    after_escaped_cr_ = false;
    if (!continued) string_holds_ = true;
    for (uint16_t k = from; k < to && head_length_ <= string_head; ++k) keep_string_byte(t[k]);
}

inline void TokenReader::keep_string_byte(char c)
{
    if (head_length_ < string_head) head_[head_length_] = c;
    if (head_length_ <= string_head) ++head_length_;
}

// Field by field: the token is written once for each that ends, and read
// at once.
inline bool TokenReader::make(TokenKind kind, std::string_view text, Token& token)
{
    token.kind = kind;
    token.text = text;
    return true;
}
