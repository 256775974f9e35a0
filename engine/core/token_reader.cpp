// The token reader's rarer steps: a delimiter whose meaning its next byte
// decides, kept waiting so that a span may end between the two; strings
// and their escapes; a span's end. The steps for every token are inline in
// the header.
#include "engine/core/token_reader.h"

#include "engine/core/postscript_chars.h"

bool TokenReader::finish(uint16_t at, Token& token)
{
    const Pending p = pending_;
    pending_ = Pending::none;
    if (p == Pending::angle) {
        open_string(Lexical::hex_string);
        return false;
    }
    if (p == Pending::greater) return other(">", token);
    return end_word(at, token, word_);
}

void TokenReader::restart(Lexical where, int32_t depth)
{
    where_ = where;
    pending_ = Pending::none;
    depth_ = depth;
    escape_ = 0;
    tilde_ = false;
    word_open_ = false;
    word_.clear();
    // Inside a string whose start was not read: what it holds is not known.
    string_holds_ = true;
    after_escaped_cr_ = false;
    head_length_ = string_head + 1;
}

void TokenReader::open_string(Lexical where)
{
    where_ = where;
    string_holds_ = false;
    after_escaped_cr_ = false;
    head_length_ = 0;
}

// The byte c behind a '<', '>' or '/': "<<", "<~", ">>" and "//" are one
// token; any other byte leaves the first as it is, and is read as itself.
bool TokenReader::resolve_pending(char c, uint16_t& i, Token& token)
{
    const Pending p = pending_;
    pending_ = Pending::none;
    switch (p) {
    case Pending::angle:
        if (c == '<') {
            ++i;
            return other("<<", token);
        }
        if (c == '~') {
            ++i;
            open_string(Lexical::ascii85_string);
            tilde_ = false;
        } else {
            open_string(Lexical::hex_string);
        }
        return false;
    case Pending::greater:
        if (c != '>') return other(">", token);
        ++i;
        return other(">>", token);
    case Pending::slash:
        if (c == '/') {
            ++i;
            word_kind_ = TokenKind::immediate;
        }
        return false;
    case Pending::none: break;
    }
    return false;
}

// A byte of code that is no word's: it opens a string, a name or a
// comment, waits for its next byte, is a token of its own, or is white
// space.
bool TokenReader::delimiter(char c, uint16_t& i, Token& token)
{
    const uint16_t at = i++;
    switch (c) {
    case '(':
        open_string(Lexical::string);
        depth_ = 1;
        escape_ = 0;
        return false;
    case '<': pending_ = Pending::angle; return false;
    case '>': pending_ = Pending::greater; return false;
    case '/':
        word_open_ = true;
        word_kind_ = TokenKind::literal;
        word_.clear();
        word_from_ = at;
        pending_ = Pending::slash;
        return false;
    case '%': where_ = Lexical::comment; return false;
    case '{':
        return make(TokenKind::proc_open, "{", token);
    case '}':
        return make(TokenKind::proc_close, "}", token);
    case ')': return other(")", token);
    case '[': return other("[", token);
    case ']': return other("]", token);
    default: return false;
    }
}

// A byte of a string that the runs leave: escapes (a backslash, the byte
// behind it, and up to two more octal digits) and balanced parentheses;
// the closing one ends it. A backslash and the line end behind it (CR, LF
// or CR LF) stand for no byte; every other escape for one.
bool TokenReader::string_byte(char c, Token& token)
{
    const bool behind_backslash = escape_ == 1;
    after_escaped_cr_ = behind_backslash && c == CR;
    if (behind_backslash) {
        if (c != CR && c != LF) string_holds_ = true;
        escape_ = is_octal(c) ? 2 : 0;
    } else if (escape_ >= 2 && is_octal(c)) {
        escape_ = escape_ == 3 ? 0 : 3;
    } else {
        escape_ = 0;
        if (c == ')' && depth_ == 1) {
            depth_ = 0;
            return end_string(token, true);
        }
        if (c == '\\')
            escape_ = 1;
        else
            string_holds_ = true;
        if (c == '(') ++depth_;
        if (c == ')') --depth_;
    }
    keep_string_byte(c);
    return false;
}

// Hexadecimal digits (or any byte but white space) make a string hold
// bytes; looked at only until one is found.
void TokenReader::hex_run(const char* t, uint16_t from, uint16_t to)
{
    for (uint16_t k = from; k < to; ++k) {
        if (!is_white(t[k])) {
            string_holds_ = true;
            return;
        }
    }
}

// A byte of an ASCII85 string but the '>' of its "~>": white space stands
// for nothing; a '~' holds its meaning until the byte behind it.
void TokenReader::ascii85_byte(char c)
{
    if (tilde_ || (c != '~' && !is_white(c))) string_holds_ = true;
    tilde_ = c == '~';
}

bool TokenReader::end_string(Token& token, bool parens)
{
    where_ = Lexical::code;
    token.parens = parens;
    token.empty = !string_holds_;
    const bool headed = parens && head_length_ <= string_head;
    return make(TokenKind::string, headed ? std::string_view(head_, head_length_) : std::string_view(),
                token);
}

bool TokenReader::other(std::string_view text, Token& token)
{
    return make(TokenKind::other, text, token);
}

