// The stream dictionary: its /Length and first /Filter, and the counted
// stream that the name behind its >> begins.
#include "engine/data/stream_dictionary.h"

#include <charconv>

#include "engine/data/reads.h"

void StreamDictionary::follow_token(TokenKind kind, std::string_view text, uint16_t from,
                                    uint32_t part)
{
    if (kind == TokenKind::other && text == "<<") {
        if (dict.depth == 0) dict = Dictionary{};
        ++dict.depth;
        return;
    }
    if (dict.depth == 0) return;
    if (kind == TokenKind::other && text == ">>") {
        dict.expects = "";
        if (--dict.depth == 0) dict.just_closed = true;
        return;
    }
    if (dict.depth == 1) follow_entry(kind, text, from, part);
}

// A token directly in the top-level dictionary: the key /Length or
// /Filter, or the value of the key before it.
void StreamDictionary::follow_entry(TokenKind kind, std::string_view text, uint16_t from,
                                    uint32_t part)
{
    const std::string_view expected = dict.expects;
    dict.expects = "";
    if (expected == "Length") {
        read_length(kind, text, from, part);
    } else if (expected == "Filter") {
        read_filter(kind, text);
    } else if (kind == TokenKind::literal && (text == "Length" || text == "Filter")) {
        dict.expects = text == "Length" ? "Length" : "Filter";
        if (text == "Length") dict.has_length = false;
    }
}

// /Length's value counts only as a plain number of up to nine digits.
void StreamDictionary::read_length(TokenKind kind, std::string_view text, uint16_t from,
                                   uint32_t part)
{
    if (kind == TokenKind::number && text.find_first_not_of("0123456789") == std::string::npos &&
        text.size() <= 9) {
        dict.has_length = true;
        std::from_chars(text.data(), text.data() + text.size(), dict.length);
        dict.length_at = from;
        dict.length_digits = static_cast<uint16_t>(text.size());
        dict.length_part = part;
    }
}

// /Filter's value: a name, the first name of an array, or something else.
void StreamDictionary::read_filter(TokenKind kind, std::string_view text)
{
    if (kind == TokenKind::other && text == "[" && !dict.in_filter_array) {
        dict.in_filter_array = true;
        dict.expects = "Filter";
    } else if (kind == TokenKind::literal) {
        dict.first_filter = text;
    } else {
        dict.first_filter = "?";
    }
}

GiveUp StreamDictionary::begin_counted(uint16_t reads, bool after_dictionary, uint32_t part,
                                       uint16_t name_end)
{
    if (!after_dictionary || reads != (reads_counted | names_length) || !dict.has_length ||
        dict.length_part != part)
        return GiveUp::byte_counted;
    const std::string_view filter = dict.first_filter;
    StreamKind kind = StreamKind::content;
    if (filter == "ASCII85Decode" || filter == "A85")
        kind = StreamKind::ascii85;
    else if (filter == "ASCIIHexDecode" || filter == "AHx")
        kind = StreamKind::hex;
    else if (!filter.empty())
        return GiveUp::counted_binary;
    counted = CountedStreamStart{dict.length, dict.length_at, dict.length_digits, kind};
    reader_end = name_end;
    ready = true;
    return GiveUp::none;
}

GiveUp StreamDictionary::end_counted(bool alone, uint16_t end)
{
    if (!ready || (alone && reader_end + 2 == end)) return GiveUp::none;
    ready = false;
    return GiveUp::byte_counted;
}

bool StreamDictionary::take(CountedStreamStart& start)
{
    if (!ready) return false;
    ready = false;
    start = counted;
    return true;
}
