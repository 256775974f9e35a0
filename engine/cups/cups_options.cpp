// parse_cups_options: a name up to '=' or a blank, then a value up to the
// next blank that no quote or brace holds.
#include "engine/cups/cups_options.h"

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The run of text from at that a quote opened at at holds, its escapes
// taken; at ends behind the closing quote.
void take_quoted(const std::string& text, size_t& at, std::string& value)
{
    const char quote = text[at++];
    while (at < text.size() && text[at] != quote) {
        if (text[at] == '\\' && at + 1 < text.size()) ++at;
        value += text[at++];
    }
    if (at < text.size()) ++at;
}

// A collection, braces and all, as it stands: the braces inside it nest,
// and a quote holds braces too.
void take_collection(const std::string& text, size_t& at, std::string& value)
{
    int depth = 0;
    char quote = '\0';
    for (; at < text.size(); ++at) {
        const char c = text[at];
        value += c;
        if (quote != '\0') {
            if (c == '\\' && at + 1 < text.size()) value += text[++at];
            else if (c == quote) quote = '\0';
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            ++at;
            return;
        }
    }
}

void take_value(const std::string& text, size_t& at, std::string& value)
{
    if (at < text.size() && text[at] == '{') {
        take_collection(text, at, value);
        return;
    }
    while (at < text.size() && !is_blank(text[at])) {
        const char c = text[at];
        if (c == '\'' || c == '"') {
            take_quoted(text, at, value);
        } else if (c == '\\' && at + 1 < text.size()) {
            value += text[at + 1];
            at += 2;
        } else {
            value += c;
            ++at;
        }
    }
}

}  // namespace

std::vector<CupsOption> parse_cups_options(const std::string& text)
{
    std::vector<CupsOption> options;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && is_blank(text[at])) ++at;
        CupsOption option;
        while (at < text.size() && !is_blank(text[at]) && text[at] != '=') option.name += text[at++];
        if (at < text.size() && text[at] == '=') {
            take_value(text, ++at, option.value);
        } else {
            option.bare = true;
        }
        if (!option.name.empty()) options.push_back(option);  // "=value" names nothing
    }
    return options;
}
