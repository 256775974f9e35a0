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

// name within room bytes: its beginning, "...", its end; never cut inside
// a UTF-8 character.
std::string shortened(const std::string& name, size_t room)
{
    if (name.size() <= room) return name;
    if (room < least_name) room = least_name;
    size_t head = (room - 3) / 2;
    size_t tail = name.size() - (room - 3 - head);
    while (head > 0 && continues_utf8(name[head])) --head;
    while (tail < name.size() && continues_utf8(name[tail])) ++tail;
    return name.substr(0, head) + "..." + name.substr(tail);
}

}  // namespace

StreamReporter::StreamReporter(std::ostream& lines, std::ostream& messages, bool terminal,
                               Ask ask)
    : lines_(lines), messages_(messages), terminal_(terminal), ask_(std::move(ask))
{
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
// the room; the input's takes the rest.
void StreamReporter::fit(std::string& input, std::string& output) const
{
    if (columns_ == 0) return;
    const size_t room = columns_ > fixed_columns + 1 ? columns_ - 1 - fixed_columns : 0;
    if (input.size() + output.size() <= room) return;
    const size_t output_room = output.size() < room / 3 ? output.size() : room / 3;
    output = shortened(output, output_room);
    input = shortened(input, room > output.size() ? room - output.size() : 0);
}

void StreamReporter::begin_progress()
{
    lines_ << '\n' << std::flush;
}

// The progress line is made up first and written in one piece, so that
// each one costs a single call into the stream before its flush.
void StreamReporter::progress(const std::string& input, const std::string& output,
                              uint32_t line_count)
{
    char count[12];
    char* const count_end = std::to_chars(count, count + sizeof count, line_count).ptr;
    std::string in = input;
    std::string out = output;
    fit(in, out);
    std::string line(1, '\r');
    line.append(in).append(" ==> ").append(out).append(" (line ");
    line.append(count, static_cast<size_t>(count_end - count)).append(")");
    lines_.write(line.data(), static_cast<std::streamsize>(line.size())).flush();
    progress_standing_ = true;
}

// On a terminal the end line overwrites the last progress line; elsewhere
// it is the file's one line, with its own line end. Made up first and
// written in one piece, as a progress line is: over many small files the
// stream's formatting of each part would cost more than the rest of it.
void StreamReporter::end_line(const char* input, const char* output, uint32_t line_count,
                              ConsoleLines lines, bool check)
{
    progress_standing_ = false;
    if (lines == ConsoleLines::none) return;
    std::string& line = line_;
    line.clear();
    if (lines == ConsoleLines::progress) {
        std::string in = shown_name(input);
        std::string out = shown_name(output);
        fit(in, out);
        line.append(1, '\r').append(in).append(" ==> ").append(out);
    } else {
        append_shown_name(line, input);
        line.append(" ==> ");
        append_shown_name(line, output);
    }
    char count[12];
    char* const count_end = std::to_chars(count, count + sizeof count, line_count).ptr;
    line.append(" (line ").append(count, static_cast<size_t>(count_end - count));
    line.append(check ? ") (would convert)" : ") (done)");
    if (lines == ConsoleLines::end_only) line += '\n';
    lines_.write(line.data(), static_cast<std::streamsize>(line.size())).flush();
}

void StreamReporter::nesting(int16_t paren_level)
{
    messages_ << opening() << "Parentheses nesting != 0 at end of file!" << std::endl;
    messages_ << "paren_level = " << paren_level << std::endl;
}

// The message names file and line, so that a run over many files can be
// read later.
void StreamReporter::gave_up(const char* input, GiveUp why, int read_error, uint32_t line)
{
    end_progress();
    if (why == GiveUp::read_error) messages_ << opening() << "Oh my!  Read error!!" << std::endl;
    messages_ << opening() << "Cannot convert " << shown_name(input) << ": ";
    if (why == GiveUp::read_error)
        messages_ << File::reason(read_error);
    else
        messages_ << "it holds " << what_it_holds(why);
    messages_ << " (line " << line << ")!" << std::endl;
}

void StreamReporter::check_differs(const char* input, uint32_t input_line, uint32_t output_line)
{
    end_progress();
    messages_ << opening() << "Cannot convert " << shown_name(input)
              << ": the check found that the output would read differently (line " << input_line
              << " of the input, line " << output_line << " of the output)!" << std::endl;
}

void StreamReporter::unable_to_split(const char* piece, uint16_t least_length)
{
    end_progress();
    messages_ << opening() << "Unable to split line!!" << std::endl;
    messages_ << "Offending line:" << std::endl;
    messages_ << piece << std::endl;
    if (least_length != 0)
        messages_ << "It would split with line length " << least_length << " (-" << least_length
                  << ")." << std::endl;
    else
        messages_ << "No line length up to " << max_line_length << " splits it." << std::endl;
}

void StreamReporter::write_error(const char* output, int error)
{
    end_progress();
    messages_ << opening() << "Oh Oh!  Write error!!" << std::endl;
    messages_ << shown_name(output) << ": " << File::reason(error) << std::endl;
}

void StreamReporter::cannot_open(const char* name, const char* what, int error)
{
    messages_ << opening() << "Cannot open " << shown_name(name) << " for " << what << "!"
              << std::endl;
    messages_ << File::reason(error) << std::endl;
}

void StreamReporter::onto_itself(const char* input)
{
    messages_ << opening() << "Cannot convert " << shown_name(input) << " onto itself!"
              << std::endl;
}

void StreamReporter::written_earlier(const char* input, const char* output, const char* earlier)
{
    messages_ << opening() << "Cannot convert " << shown_name(input) << ": its output "
              << shown_name(output) << " was written from " << shown_name(earlier)
              << " in this run!" << std::endl;
}

// Off a terminal the answer gets its line end here, whoever echoed it.
int StreamReporter::replace_answer(const char* output)
{
    const std::string question = std::string(opening()) + "Replace " + shown_name(output) +
                                 "? [y]: ";
    const int key = ask_(question.c_str());
    if (key != -1) end_note();
    return key;
}

void StreamReporter::skipping(const char* input, const char* output)
{
    messages_ << "\nSkipping " << shown_name(input) << " ==> " << shown_name(output) << "....";
    end_note();
}

void StreamReporter::no_answer(const char* input, const char* output)
{
    messages_ << opening() << "No answer (end of input): " << shown_name(input)
              << " not converted, " << shown_name(output)
              << " kept. Choose with -f (replace) or -n (keep)." << std::endl;
}

void StreamReporter::kept(const char* input, const char* output)
{
    messages_ << "\nSkipping " << shown_name(input) << ": " << shown_name(output)
              << " exists (-n)....";
    end_note();
}

void StreamReporter::summary(unsigned converted, unsigned not_converted, unsigned skipped)
{
    messages_ << converted << " converted, " << not_converted << " not converted, " << skipped
              << " skipped." << std::endl;
}
