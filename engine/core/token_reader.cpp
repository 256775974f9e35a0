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
        where_ = Lexical::hex_string;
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
            where_ = Lexical::ascii85_string;
            tilde_ = false;
        } else {
            where_ = Lexical::hex_string;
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
        where_ = Lexical::string;
        depth_ = 1;
        escape_ = 0;
        string_from_ = at;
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

// A byte of a string at index at: escapes (a backslash, the byte behind
// it, and up to two more octal digits) and balanced parentheses; the
// closing one ends it.
bool TokenReader::string_byte(char c, uint16_t at, Token& token)
{
    if (escape_ == 1) {
        escape_ = is_octal(c) ? 2 : 0;
        return false;
    }
    if (escape_ >= 2 && is_octal(c)) {
        escape_ = escape_ == 3 ? 0 : 3;
        return false;
    }
    escape_ = 0;
    if (c == '\\')
        escape_ = 1;
    else if (c == '(')
        ++depth_;
    else if (c == ')' && --depth_ == 0) {
        token.end = static_cast<uint16_t>(at + 1);
        return end_string(token, true, at == string_from_ + 1);
    }
    return false;
}

bool TokenReader::end_string(Token& token, bool parens, bool empty)
{
    where_ = Lexical::code;
    token.parens = parens;
    token.empty = empty;
    return make(TokenKind::string, {}, token);
}

bool TokenReader::other(std::string_view text, Token& token)
{
    return make(TokenKind::other, text, token);
}

