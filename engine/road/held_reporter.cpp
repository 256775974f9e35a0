// HeldReporter: each call kept with copies of its texts, said again later.
#include "engine/road/held_reporter.h"

namespace {

std::string text(const char* s) { return s != nullptr ? std::string(s) : std::string(); }

}  // namespace

void HeldReporter::replay(Reporter& to)
{
    for (const Said& s : held_) say(s, to);
    held_.clear();
}

void HeldReporter::say(const Said& s, Reporter& to)
{
    switch (s.kind) {
    case Kind::begin_progress: to.begin_progress(); break;
    case Kind::progress: to.progress(s.a, s.b, s.number); break;
    case Kind::end_line: to.end_line(s.a.c_str(), s.b.c_str(), s.number, s.lines, s.check); break;
    case Kind::nesting: to.nesting(static_cast<int16_t>(s.error)); break;
    case Kind::gave_up: to.gave_up(s.a.c_str(), s.why, s.error, s.number); break;
    case Kind::check_differs:
        to.check_differs(s.a.c_str(), s.number, static_cast<uint32_t>(s.error));
        break;
    case Kind::unable_to_split:
        to.unable_to_split(s.a.c_str(), static_cast<uint16_t>(s.number));
        break;
    case Kind::write_error: to.write_error(s.a.c_str(), s.error); break;
    case Kind::cannot_open: to.cannot_open(s.a.c_str(), s.b.c_str(), s.error); break;
    case Kind::onto_itself: to.onto_itself(s.a.c_str()); break;
    case Kind::written_earlier: to.written_earlier(s.a.c_str(), s.b.c_str(), s.c.c_str()); break;
    case Kind::skipping: to.skipping(s.a.c_str(), s.b.c_str()); break;
    case Kind::no_answer: to.no_answer(s.a.c_str(), s.b.c_str()); break;
    case Kind::kept: to.kept(s.a.c_str(), s.b.c_str()); break;
    }
}

void HeldReporter::begin_progress() { hold(Said{Kind::begin_progress}); }

void HeldReporter::progress(const std::string& input, const std::string& output,
                            uint32_t line_count)
{
    Said s{Kind::progress, input, output};
    s.number = line_count;
    hold(std::move(s));
}

void HeldReporter::end_line(const char* input, const char* output, uint32_t line_count,
                            ConsoleLines lines, bool check)
{
    Said s{Kind::end_line, text(input), text(output)};
    s.number = line_count;
    s.lines = lines;
    s.check = check;
    hold(std::move(s));
}

void HeldReporter::nesting(int16_t paren_level)
{
    Said s{Kind::nesting};
    s.error = paren_level;
    hold(std::move(s));
}

void HeldReporter::gave_up(const char* input, GiveUp why, int read_error, uint32_t line)
{
    Said s{Kind::gave_up, text(input)};
    s.why = why;
    s.error = read_error;
    s.number = line;
    hold(std::move(s));
}

void HeldReporter::check_differs(const char* input, uint32_t input_line, uint32_t output_line)
{
    Said s{Kind::check_differs, text(input)};
    s.number = input_line;
    s.error = static_cast<int>(output_line);
    hold(std::move(s));
}

void HeldReporter::unable_to_split(const char* piece, uint16_t least_length)
{
    Said s{Kind::unable_to_split, text(piece)};
    s.number = least_length;
    hold(std::move(s));
}

void HeldReporter::write_error(const char* output, int error)
{
    Said s{Kind::write_error, text(output)};
    s.error = error;
    hold(std::move(s));
}

void HeldReporter::cannot_open(const char* name, const char* what, int error)
{
    Said s{Kind::cannot_open, text(name), text(what)};
    s.error = error;
    hold(std::move(s));
}

void HeldReporter::onto_itself(const char* input) { hold(Said{Kind::onto_itself, text(input)}); }

void HeldReporter::written_earlier(const char* input, const char* output, const char* earlier)
{
    hold(Said{Kind::written_earlier, text(input), text(output), text(earlier)});
}

int HeldReporter::replace_answer(const char* output) { return ask_(output); }

void HeldReporter::skipping(const char* input, const char* output)
{
    hold(Said{Kind::skipping, text(input), text(output)});
}

void HeldReporter::no_answer(const char* input, const char* output)
{
    hold(Said{Kind::no_answer, text(input), text(output)});
}

void HeldReporter::kept(const char* input, const char* output)
{
    hold(Said{Kind::kept, text(input), text(output)});
}
