// CupsReporter: each message made up by the program's StreamReporter into
// a scratch stream, its lines joined into one, and kept by its kind.
#include "engine/cups/cups_reporter.h"

#include "text/shown_name.h"

namespace {

// The non-empty lines of text joined by a blank.
std::string one_line(const std::string& text)
{
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) {
            if (!line.empty()) line += ' ';
            line.append(text, at, end - at);
        }
        at = end + 1;
    }
    return line;
}

}  // namespace

CupsReporter::CupsReporter()
    : texts_(scratch_, scratch_, false, [](const char*) { return Console::Reply{}; })
{
}

std::string CupsReporter::text_of(const Message& m)
{
    scratch_.str("");
    texts_.say(m);
    return one_line(scratch_.str());
}

// A line that no break shortens gets, beside its reason, the option that
// would break it.
void CupsReporter::gave_up(const Message& m)
{
    std::string reason = text_of(m);
    if (m.why == GiveUp::no_break_place && least_length_ != 0)
        reason += " It would break with norvo-line-length=" + std::to_string(least_length_) + ".";
    errors_.push_back(reason);
}

void CupsReporter::say(const Message& m)
{
    switch (m.kind) {
    case Say::begin_progress:
    case Say::progress: break;
    case Say::end_line: line_count_ = m.line; break;
    case Say::nesting: warnings_.push_back(text_of(m)); break;
    case Say::gave_up: gave_up(m); break;
    // The line itself is a detail, escaped: it may hold any byte.
    case Say::unable_to_split:
        least_length_ = static_cast<uint16_t>(m.number);
        details_.push_back("The line that cannot be broken: " + shown_name(m.text));
        break;
    case Say::check_differs:
    case Say::write_error:
    case Say::cannot_open:
    case Say::onto_itself:
    case Say::written_earlier:
    case Say::refused: errors_.push_back(text_of(m)); break;
    default: {
        const std::string text = text_of(m);
        if (!text.empty()) details_.push_back(text);
    }
    }
}

// In one write, so that the lines reach cupsd whole and together.
void CupsReporter::write_lines(std::ostream& out) const
{
    std::string lines;
    for (const std::string& e : errors_) lines.append("ERROR: ").append(e).append("\n");
    for (const std::string& w : warnings_) lines.append("WARNING: ").append(w).append("\n");
    for (const std::string& d : details_) lines.append("DEBUG: ").append(d).append("\n");
    out << lines << std::flush;
}
