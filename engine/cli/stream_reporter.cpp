// The texts of the console lines and messages.
#include "engine/cli/stream_reporter.h"

#include <charconv>
#include <ostream>
#include <string>
#include <utility>

#include "files/file.h"
#include "text/message_opening.h"
#include "text/shown_name.h"

namespace {

const std::string_view arrow = " ==> ";
// The ending a progress line may still get, and the longest one an end
// line on a terminal has.
const std::string_view given_up = " (given up)";
// The least room a name keeps where the line has that much.
const size_t least_name = 9;

bool continues_utf8(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// name within room bytes: its beginning, "...", its end; never cut inside
// a UTF-8 character. A name that fits stays whole; where too little room
// is left for any of it, the dots alone stand for it, as many as fit.
std::string shortened(std::string_view name, size_t room)
{
    if (name.size() <= room) return std::string(name);
    if (room < 5) return std::string("...", room < 3 ? room : 3);
    size_t head = (room - 3) / 2;
    size_t tail = name.size() - (room - 3 - head);
    while (head > 0 && continues_utf8(name[head])) --head;
    while (tail < name.size() && continues_utf8(name[tail])) ++tail;
    return std::string(name.substr(0, head)).append("...").append(name.substr(tail));
}

// " (line N)" appended to line.
void append_line_count(std::string& line, uint32_t line_count)
{
    char count[12];
    char* const count_end = std::to_chars(count, count + sizeof count, line_count).ptr;
    line.append(" (line ").append(count, static_cast<size_t>(count_end - count)).append(")");
}

// How many columns " (line N)" takes.
size_t line_count_size(uint32_t line_count)
{
    size_t digits = 1;
    for (; line_count >= 10; line_count /= 10) ++digits;
    return std::char_traits<char>::length(" (line )") + digits;
}

std::string_view ending_of(Ending ending)
{
    switch (ending) {
    case Ending::would_convert: return " (would convert)";
    case Ending::would_ask: return " (would ask)";
    case Ending::done: break;
    }
    return " (done)";
}

Answer::Kind answer_kind(Console::Reply::Kind kind)
{
    switch (kind) {
    case Console::Reply::Kind::yes: return Answer::Kind::yes;
    case Console::Reply::Kind::no: return Answer::Kind::no;
    case Console::Reply::Kind::unclear: return Answer::Kind::unclear;
    case Console::Reply::Kind::none: break;
    }
    return Answer::Kind::none;
}

}  // namespace

StreamReporter::StreamReporter(std::ostream& lines, std::ostream& messages, bool terminal,
                               Ask ask)
    : lines_(lines), messages_(messages), terminal_(terminal), ask_(std::move(ask))
{
}

void StreamReporter::say(const Message& m)
{
    switch (m.kind) {
    case Say::begin_progress: lines_ << '\n' << std::flush; break;
    case Say::progress: progress(m); break;
    case Say::end_line: end_line(m); break;
    case Say::nesting: nesting(m); break;
    case Say::gave_up: gave_up(m); break;
    case Say::check_differs: check_differs(m); break;
    case Say::unable_to_split: unable_to_split(m); break;
    case Say::write_error: write_error(m); break;
    case Say::cannot_open: cannot_open(m); break;
    case Say::onto_itself: onto_itself(m); break;
    case Say::written_earlier: written_earlier(m); break;
    case Say::replace_question: break;  // a question is asked (ask), not said
    case Say::skipping: skipping(m); break;
    case Say::no_answer: no_answer(m); break;
    case Say::kept: kept(m); break;
    case Say::unclear_answer: unclear_answer(m); break;
    case Say::own_output: own_output(m); break;
    case Say::banner: lines_ << "Norvo " << version.str() << std::flush; break;
    case Say::help: lines_ << "Norvo " << version.str() << m.text << std::endl; break;
    case Say::version: lines_ << "Norvo " << version.str() << std::endl; break;
    case Say::usage: messages_ << m.text << std::endl; break;
    case Say::refused:
    case Say::ignored:
    case Say::no_match: failure(m); break;
    case Say::summary: summary(m); break;
    case Say::last_line_end: lines_ << '\n' << std::flush; break;
    case Say::console_failed: console_failed(); break;
    }
}

bool StreamReporter::failed()
{
    lines_.flush();
    return !lines_ || !messages_;
}

const char* StreamReporter::opening() const
{
    return message_opening(terminal_);
}

void StreamReporter::end_progress()
{
    if (!progress_standing_) return;
    progress_standing_ = false;
    lines_ << given_up << std::flush;
}

void StreamReporter::end_progress(uint32_t line)
{
    if (!progress_standing_) return;
    progress_standing_ = false;
    make_up_line(progress_input_, progress_output_, line, given_up.size());
    line_.append(given_up);
    write_line(line_);
}

void StreamReporter::end_note()
{
    if (!terminal_) messages_ << '\n';
    messages_ << std::flush;
}

// The names share what the columns leave (the cursor keeps the last one):
// the output's keeps its length while it takes at most a third, or the
// least room where half of it is more; the input's takes the rest. Names
// that fit are appended as they are, without a copy: a progress line costs
// no allocation.
void StreamReporter::make_up_line(std::string_view input, std::string_view output,
                                  uint32_t line_count, size_t ending_size)
{
    line_.assign(1, '\r');
    const size_t fixed = 1 + arrow.size() + line_count_size(line_count) + ending_size;
    const size_t room = columns_ > fixed ? columns_ - fixed : 0;
    if (columns_ == 0 || input.size() + output.size() <= room) {
        line_.append(input).append(arrow).append(output);
    } else {
        const size_t least = least_name < room / 2 ? least_name : room / 2;
        const size_t share = room / 3 > least ? room / 3 : least;
        const size_t output_room = output.size() < share ? output.size() : share;
        line_.append(shortened(input, room - output_room)).append(arrow);
        line_.append(shortened(output, output_room));
    }
    append_line_count(line_, line_count);
}

void StreamReporter::write_line(const std::string& line)
{
    lines_.write(line.data(), static_cast<std::streamsize>(line.size())).flush();
}

// The progress line is made up first and written in one piece, so that
// each one costs a single call into the stream before its flush. It keeps
// room for the " (given up)" that may end it.
void StreamReporter::progress(const Message& m)
{
    make_up_line(m.input, m.output, m.line, given_up.size());
    write_line(line_);
    progress_standing_ = true;
    progress_input_.assign(m.input);
    progress_output_.assign(m.output);
}

// On a terminal the end line overwrites the last progress line, fitted
// with its own ending; elsewhere it is the file's one line, with its own
// line end. Made up first and written in one piece, as a progress line is:
// over many small files the stream's formatting of each part would cost
// more than the rest of it.
void StreamReporter::end_line(const Message& m)
{
    progress_standing_ = false;
    if (m.lines == ConsoleLines::none) return;
    const std::string_view ending = ending_of(m.ending);
    if (m.lines == ConsoleLines::progress) {
        make_up_line(shown_name(m.input), shown_name(m.output), m.line, ending.size());
    } else {
        line_.clear();
        append_shown_name(line_, m.input);
        line_.append(arrow);
        append_shown_name(line_, m.output);
        append_line_count(line_, m.line);
    }
    line_.append(ending);
    if (m.lines == ConsoleLines::end_only) line_ += '\n';
    write_line(line_);
}

void StreamReporter::nesting(const Message& m)
{
    messages_ << opening() << "Parentheses nesting != 0 at end of file!" << std::endl;
    messages_ << "paren_level = " << m.number << std::endl;
}

// The message names file and line, so that a run over many files can be
// read later.
void StreamReporter::gave_up(const Message& m)
{
    end_progress(m.line);
    if (m.why == GiveUp::read_error) messages_ << opening() << "Oh my!  Read error!!" << std::endl;
    messages_ << opening() << "Cannot convert " << shown_name(m.input) << ": ";
    if (m.why == GiveUp::read_error)
        messages_ << File::reason(m.number);
    else
        messages_ << "it holds " << what_it_holds(m.why);
    messages_ << " (line " << m.line << ")!" << std::endl;
}

void StreamReporter::check_differs(const Message& m)
{
    end_progress(m.line);
    messages_ << opening() << "Cannot convert " << shown_name(m.input)
              << ": the check found that the output would read differently (line " << m.line
              << " of the input, line " << m.output_line << " of the output)!" << std::endl;
}

void StreamReporter::unable_to_split(const Message& m)
{
    end_progress(m.line);
    messages_ << opening() << "Unable to split line!!" << std::endl;
    messages_ << "Offending line:" << std::endl;
    messages_ << m.text << std::endl;
    if (m.number != 0)
        messages_ << "It would split with line length " << m.number << " (-" << m.number << ")."
                  << std::endl;
    else
        messages_ << "No line length up to " << max_line_length << " splits it." << std::endl;
}

void StreamReporter::write_error(const Message& m)
{
    end_progress();
    messages_ << opening() << "Oh Oh!  Write error!!" << std::endl;
    messages_ << shown_name(m.output) << ": " << File::reason(m.number) << std::endl;
}

void StreamReporter::cannot_open(const Message& m)
{
    messages_ << opening() << "Cannot open " << shown_name(m.input) << " for " << m.text << "!"
              << std::endl;
    messages_ << File::reason(m.number) << std::endl;
}

void StreamReporter::onto_itself(const Message& m)
{
    messages_ << opening() << "Cannot convert " << shown_name(m.input) << " onto itself!"
              << std::endl;
}

void StreamReporter::written_earlier(const Message& m)
{
    messages_ << opening() << "Cannot convert " << shown_name(m.input) << ": its output "
              << shown_name(m.output) << " was written from " << shown_name(m.text)
              << " in this run!" << std::endl;
}

Answer StreamReporter::ask(const Message& question)
{
    const std::string text = std::string(opening()) + "Replace " + shown_name(question.output) +
                             "? [y]: ";
    Console::Reply reply = ask_(text.c_str());
    if (reply.kind != Console::Reply::Kind::none) end_note();
    return Answer{answer_kind(reply.kind), std::move(reply.typed)};
}

void StreamReporter::skipping(const Message& m)
{
    messages_ << "\nSkipping " << shown_name(m.input) << " ==> " << shown_name(m.output) << "....";
    end_note();
}

void StreamReporter::unclear_answer(const Message& m)
{
    messages_ << "\nSkipping " << shown_name(m.input) << " ==> " << shown_name(m.output) << ": \""
              << shown_name(m.text) << "\" is not y, yes, n or no....";
    end_note();
}

void StreamReporter::no_answer(const Message& m)
{
    messages_ << opening() << "No answer (end of input): " << shown_name(m.input)
              << " not converted, " << shown_name(m.output)
              << " kept. Choose with -f (replace) or -n (keep)." << std::endl;
}

void StreamReporter::kept(const Message& m)
{
    messages_ << "\nSkipping " << shown_name(m.input) << ": " << shown_name(m.output)
              << " exists (-n)....";
    end_note();
}

void StreamReporter::own_output(const Message& m)
{
    messages_ << "\nSkipping " << shown_name(m.input) << ": it would be its own output....";
    end_note();
}

void StreamReporter::summary(const Message& m)
{
    messages_ << m.counts.converted << (m.check ? " would convert, " : " converted, ")
              << m.counts.not_converted
              << " not converted, " << m.counts.skipped << " skipped." << std::endl;
}

// Standard output failed: the messages may still take the word.
void StreamReporter::console_failed()
{
    if (!lines_ && messages_)
        messages_ << opening() << "Cannot write to standard output!" << std::endl;
}

void StreamReporter::failure(const Message& m)
{
    messages_ << opening() << m.text << std::endl;
}
