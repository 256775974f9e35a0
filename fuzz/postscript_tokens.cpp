// The tokenizer follows the PostScript language's syntax for the parts that
// Norvo touches: white space and line ends, comments, the three kinds of
// string, names with their slashes, and the delimiters.
#include "fuzz/postscript_tokens.h"

#include <cstddef>

namespace {

// Control-D too: Ghostscript reads it as white space outside strings.
bool is_white(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0' ||
           c == '\x04';
}

bool is_delimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}

bool is_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_octal(char c)
{
    return c >= '0' && c <= '7';
}

class Reader {
public:
    explicit Reader(const std::string& text) : t(text) {}

    PostScriptTokens read()
    {
        while (i < t.size() && result.plain) {
            char c = t[i];
            if (is_white(c)) {
                ++i;
            } else if (c == '%') {
                skip_comment();
            } else if (c == '(') {
                ++i;
                read_string();
            } else if (c == ')') {
                result.plain = false;
            } else if (c == '<' && next_is('~')) {
                i += 2;
                read_ascii85();
            } else if (c == '<' && !next_is('<')) {
                ++i;
                read_hex();
            } else if (c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}') {
                result.list.push_back(std::string("d") + c);
                i += (c == '<' || c == '>') && next_is(c) ? 2 : 1;
            } else {
                read_regular();
            }
        }
        return result;
    }

private:
    bool next_is(char c) const { return i + 1 < t.size() && t[i + 1] == c; }

    // A comment runs up to a line end or a form feed.
    void skip_comment()
    {
        while (i < t.size() && t[i] != '\r' && t[i] != '\n' && t[i] != '\f') ++i;
    }

    // A name with its one or two slashes, a number or an operator: regular
    // characters up to a delimiter or white space.
    void read_regular()
    {
        std::string value = "r";
        if (t[i] == '/') {
            value += t[i++];
            if (i < t.size() && t[i] == '/') value += t[i++];
        }
        while (i < t.size() && !is_white(t[i]) && !is_delimiter(t[i])) value += t[i++];
        // What a program reads from its own file is no code: its tokens
        // prove nothing.
        if (value == "rcurrentfile") result.plain = false;
        result.list.push_back(value);
    }

    // A line end inside a string stands for one newline: CR LF, CR or LF.
    void take_line_end(std::string& value)
    {
        if (t[i] == '\r' && next_is('\n')) ++i;
        ++i;
        value += '\n';
    }

    // After a backslash: an escape, or a line continuation that stands for
    // nothing.
    void take_escape(std::string& value)
    {
        if (i >= t.size()) return;
        char c = t[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && next_is('\n')) ++i;
            ++i;
            return;
        }
        if (is_octal(c)) {
            int code = 0;
            for (int n = 0; n < 3 && i < t.size() && is_octal(t[i]); ++n)
                code = code * 8 + (t[i++] - '0');
            value += static_cast<char>(code & 0xFF);
            return;
        }
        ++i;
        switch (c) {
        case 'n': value += '\n'; break;
        case 'r': value += '\r'; break;
        case 't': value += '\t'; break;
        case 'b': value += '\b'; break;
        case 'f': value += '\f'; break;
        default: value += c; break;  // \\ \( \) and a backslash that escapes nothing
        }
    }

    void read_string()
    {
        std::string value = "s";
        int depth = 1;
        while (i < t.size()) {
            char c = t[i];
            if (c == '\\') {
                ++i;
                take_escape(value);
            } else if (c == '\r' || c == '\n') {
                take_line_end(value);
            } else {
                ++i;
                if (c == '(') ++depth;
                if (c == ')' && --depth == 0) {
                    result.list.push_back(value);
                    return;
                }
                value += c;
            }
        }
        result.open_at_end = true;
        result.list.push_back(value);
    }

    void read_hex()
    {
        std::string value = "h";
        while (i < t.size()) {
            char c = t[i++];
            if (c == '>') {
                result.list.push_back(value);
                return;
            }
            if (is_hex_digit(c))
                value += c;
            else if (!is_white(c))
                result.plain = false;
        }
        result.open_at_end = true;
        result.list.push_back(value);
    }

    void read_ascii85()
    {
        std::string value = "a";
        while (i < t.size()) {
            char c = t[i++];
            if (c == '~' && i < t.size() && t[i] == '>') {
                ++i;
                result.list.push_back(value);
                return;
            }
            if (!is_white(c)) value += c;
        }
        result.open_at_end = true;
        result.list.push_back(value);
    }

    const std::string& t;
    size_t i = 0;
    PostScriptTokens result;
};

}  // namespace

PostScriptTokens postscript_tokens(const std::string& text)
{
    return Reader(text).read();
}
