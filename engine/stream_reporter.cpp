// The texts of the console lines and messages.
#include "engine/stream_reporter.h"

#include <charconv>
#include <ostream>
#include <string>
#include <utility>

#include "files/file.h"
#include "text/message_opening.h"
#include "text/shown_name.h"

StreamReporter::StreamReporter(std::ostream& lines, std::ostream& messages, bool bell, Ask ask)
    : lines_(lines), messages_(messages), bell_(bell), ask_(std::move(ask))
{
}

const char* StreamReporter::opening() const
{
    return message_opening(bell_);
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
    std::string line(1, '\r');
    line.append(input).append(" ==> ").append(output).append(" (line ");
    line.append(count, static_cast<size_t>(count_end - count)).append(")");
    lines_.write(line.data(), static_cast<std::streamsize>(line.size())).flush();
}

// On a terminal the end line overwrites the last progress line; elsewhere
// it is the file's one line, with its own line end.
void StreamReporter::end_line(const char* input, const char* output, uint32_t line_count,
                              ConsoleLines lines)
{
    if (lines == ConsoleLines::none) return;
    if (lines == ConsoleLines::progress) lines_ << '\r';
    lines_ << shown_name(input) << " ==> " << shown_name(output) << " (line " << line_count
           << ") (done)";
    if (lines == ConsoleLines::end_only) lines_ << '\n';
    lines_ << std::flush;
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
    if (why == GiveUp::read_error) messages_ << opening() << "Oh my!  Read error!!" << std::endl;
    messages_ << opening() << "Cannot convert " << shown_name(input) << ": ";
    if (why == GiveUp::read_error)
        messages_ << File::reason(read_error);
    else
        messages_ << "it holds " << what_it_holds(why);
    messages_ << " (line " << line << ")!" << std::endl;
}

void StreamReporter::unable_to_split(const char* piece)
{
    messages_ << opening() << "Unable to split line!!" << std::endl;
    messages_ << "Offending line:" << std::endl;
    messages_ << piece << std::endl;
}

void StreamReporter::write_error(const char* output, int error)
{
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

int StreamReporter::replace_answer(const char* output)
{
    const std::string question = std::string(opening()) + "Replace " + shown_name(output) +
                                 "? [y]: ";
    return ask_(question.c_str());
}

void StreamReporter::skipping(const char* base)
{
    messages_ << "\nSkipping " << shown_name(base) << "...." << std::flush;
}
