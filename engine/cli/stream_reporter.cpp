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

// Room for the line count and the longest ending (" (given up)") beside
// the names, so that the names are shortened once for the whole file.
const size_t fixed_columns =
    std::char_traits<char>::length(" ==> ") + std::char_traits<char>::length(" (line ") + 7 +
    std::char_traits<char>::length(")") + std::char_traits<char>::length(" (given up)");
// The least room a name is shortened to.
const size_t least_name = 9;

bool continues_utf8(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// name within room bytes, or the least room: its beginning, "...", its
// end; never cut inside a UTF-8 character. A name that fits the least
// room stays whole.
std::string shortened(std::string_view name, size_t room)
{
    if (room < least_name) room = least_name;
    if (name.size() <= room) return std::string(name);
    size_t head = (room - 3) / 2;
    size_t tail = name.size() - (room - 3 - head);
    while (head > 0 && continues_utf8(name[head])) --head;
    while (tail < name.size() && continues_utf8(name[tail])) ++tail;
    return std::string(name.substr(0, head)).append("...").append(name.substr(tail));
}

// " (line N" appended to line.
void append_line_count(std::string& line, uint32_t line_count)
{
    char count[12];
    char* const count_end = std::to_chars(count, count + sizeof count, line_count).ptr;
    line.append(" (line ").append(count, static_cast<size_t>(count_end - count));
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
    lines_ << " (given up)" << std::flush;
}

void StreamReporter::end_note()
{
    if (!terminal_) messages_ << '\n';
    messages_ << std::flush;
}

// The output's name keeps its length while it takes at most a third of
// the room; the input's takes the rest. Names that fit are appended as
// they are, without a copy: a progress line costs no allocation.
void StreamReporter::append_fitted(std::string& line, std::string_view input,
                                   std::string_view output) const
{
    const size_t room = columns_ > fixed_columns + 1 ? columns_ - 1 - fixed_columns : 0;
    if (columns_ == 0 || input.size() + output.size() <= room) {
        line.append(input).append(" ==> ").append(output);
        return;
    }
    const size_t output_room = output.size() < room / 3 ? output.size() : room / 3;
    const std::string out = shortened(output, output_room);
    line.append(shortened(input, room > out.size() ? room - out.size() : 0));
    line.append(" ==> ").append(out);
}

void StreamReporter::write_line(const std::string& line)
{
    lines_.write(line.data(), static_cast<std::streamsize>(line.size())).flush();
}

// The progress line is made up first and written in one piece, so that
// each one costs a single call into the stream before its flush.
void StreamReporter::progress(const Message& m)
{
    line_.assign(1, '\r');
    append_fitted(line_, m.input, m.output);
    append_line_count(line_, m.line);
    line_.append(")");
    write_line(line_);
    progress_standing_ = true;
}

// On a terminal the end line overwrites the last progress line; elsewhere
// it is the file's one line, with its own line end. Made up first and
// written in one piece, as a progress line is: over many small files the
// stream's formatting of each part would cost more than the rest of it.
void StreamReporter::end_line(const Message& m)
{
    progress_standing_ = false;
    if (m.lines == ConsoleLines::none) return;
    std::string& line = line_;
    line.clear();
    if (m.lines == ConsoleLines::progress) {
        line.append(1, '\r');
        append_fitted(line, shown_name(m.input), shown_name(m.output));
    } else {
        append_shown_name(line, m.input);
        line.append(" ==> ");
        append_shown_name(line, m.output);
    }
    append_line_count(line, m.line);
    line.append(m.check ? ") (would convert)" : ") (done)");
    if (m.lines == ConsoleLines::end_only) line += '\n';
    write_line(line);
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
    end_progress();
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
    end_progress();
    messages_ << opening() << "Cannot convert " << shown_name(m.input)
              << ": the check found that the output would read differently (line " << m.line
              << " of the input, line " << m.output_line << " of the output)!" << std::endl;
}

void StreamReporter::unable_to_split(const Message& m)
{
    end_progress();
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

int StreamReporter::ask(const Message& question)
{
    const std::string text = std::string(opening()) + "Replace " + shown_name(question.output) +
                             "? [y]: ";
    const int key = ask_(text.c_str());
    if (key != -1) end_note();
    return key;
}

void StreamReporter::skipping(const Message& m)
{
    messages_ << "\nSkipping " << shown_name(m.input) << " ==> " << shown_name(m.output) << "....";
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

void StreamReporter::summary(const Message& m)
{
    messages_ << m.counts.converted << " converted, " << m.counts.not_converted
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
