// The least line length that breaks a line: the line is converted again in
// memory, by the same passes, at one length after another.
#include "engine/convert/split_hint.h"

#include <cstring>
#include <string>

#include "files/bytes/discard_sink.h"
#include "files/bytes/memory_source.h"

namespace {

// Hears nothing but why a tried conversion gave up.
class QuietReporter final : public Reporter {
public:
    GiveUp why = GiveUp::none;

    void say(const Message& message) override
    {
        if (message.kind == Say::gave_up) why = message.why;
    }
    Answer ask(const Message&) override { return Answer{}; }
};

bool is_line_end(char c)
{
    return c == '\r' || c == '\n';
}

// The line as far as the Buffer holds it, with its line end if that is
// there; else the rest of the line from in, up to its line end, which
// stays unread, so that the line count of the reading stays that of the
// piece.
std::string whole_line(const Buffer& piece, ByteSource& in)
{
    const char* text = piece.str();
    const size_t held = piece.length();
    for (size_t i = 0; i < held; ++i) {
        if (!is_line_end(text[i])) continue;
        const size_t end = i + 1 < held && text[i] == '\r' && text[i + 1] == '\n' ? i + 2 : i + 1;
        return std::string(text, end);
    }
    std::string line(text, held);
    while (in.good() && line.size() <= max_line_length) {
        uint16_t n = UINT16_MAX;
        const char* run = in.peek_bytes(n);
        if (n == 0) break;
        uint16_t k = 0;
        while (k < n && !is_line_end(run[k])) ++k;
        line.append(run, k);
        in.skip_bytes(k);
        if (k < n) break;
    }
    return line + "\r\n";
}

// Whether the passes break line at length: converted with lines after it,
// so that none of its bytes is left to the unscanned end of the input.
bool breaks_at(const std::string& line, uint16_t length, const Settings& settings,
               ConvertAgain convert)
{
    Settings tried = settings;
    tried.line_length = length;
    tried.console_lines = ConsoleLines::none;
    MemorySource in(line + std::string(static_cast<size_t>(length) + 2, '\n'));
    DiscardSink out;
    QuietReporter quiet;
    convert(in, out, tried, quiet);
    return quiet.why != GiveUp::no_break_place;
}

}  // namespace

// The lengths just above the one that failed are tried one by one; beyond
// them the search halves its range, since a greater length breaks a line
// at least as well.
uint16_t least_split_length(const Buffer& piece, ByteSource& in, const Settings& settings,
                            ConvertAgain convert)
{
    const std::string line = whole_line(piece, in);
    const uint32_t one_by_one = 256;
    // Below the least a run accepts no length is named.
    uint32_t low = settings.line_length < min_line_length ? min_line_length - 1u
                                                          : settings.line_length;  // fails
    for (uint32_t length = low + 1; length <= max_line_length && length <= low + one_by_one;
         ++length) {
        if (breaks_at(line, static_cast<uint16_t>(length), settings, convert))
            return static_cast<uint16_t>(length);
    }
    low += one_by_one;
    if (low >= max_line_length || !breaks_at(line, max_line_length, settings, convert)) return 0;
    uint32_t high = max_line_length;  // breaks
    while (high - low > 1) {
        const uint32_t mid = low + (high - low) / 2;
        if (breaks_at(line, static_cast<uint16_t>(mid), settings, convert))
            high = mid;
        else
            low = mid;
    }
    return static_cast<uint16_t>(high);
}
