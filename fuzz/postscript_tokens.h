// A small PostScript tokenizer for the fuzz target: the tokens an
// interpreter reads from a text, so that a conversion can be checked to
// keep them without running an interpreter for every input.
#pragma once

#include <string>
#include <vector>

// The tokens of a text, each a kind letter followed by its value: 'r' a
// regular token (name, number, operator), 'd' a delimiter ([ ] { } < > as
// single characters), 's' a string with its escapes and line ends decoded,
// 'h' a hexadecimal string without its white space, 'a' ASCII85 data without
// its white space. Comments and white space give no token.
struct PostScriptTokens {
    std::vector<std::string> list;
    // False when the text holds something on which Norvo's reading of
    // PostScript is knowingly simpler than an interpreter's (a ')' outside
    // strings, a hexadecimal string with other characters than digits and
    // white space, a currentfile, behind which the program may read data
    // that is no code): the tokens then prove nothing.
    bool plain = true;
    // True when the text ends inside a token that has a closing (a string,
    // hexadecimal or ASCII85 data): the last token is incomplete.
    bool open_at_end = false;
};

PostScriptTokens postscript_tokens(const std::string& text);
