// The conversion of one file: opening the input and the output (with the
// replace question), the loop of fill, scan, split and flush, and the
// console lines that go with it.
#include "engine/file_conversion.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>

#include "engine/conversion_state.h"
#include "engine/line_scanner.h"
#include "engine/line_splitter.h"
#include "engine/postscript_chars.h"
#include "files/file.h"
#include "files/host_path.h"
#include "files/same_file.h"
#include "files/terminal.h"
#include "text/shown_name.h"

namespace {

[[noreturn]] void write_error()
{
    std::cerr << message_opening() << "Oh Oh!  Write error!!" << std::endl;
    std::exit(1);
}

// What the output still holds is written out here, so that a failure is
// reported like any other write error instead of being lost when a File
// closes in its destructor.
void finish_output(ByteSink& out)
{
    if (!out.finish()) write_error();
}

// The names as the console lines show them, escaped once for the file.
struct ShownNames {
    std::string input;
    std::string output;
};

// The progress line is made up first and written in one piece, so that
// each one costs a single call into the stream before its flush. Only a
// terminal gets them: each one overwrites the last.
void show_progress(const ShownNames& names, uint32_t line_count)
{
    char count[12];
    char* const count_end = std::to_chars(count, count + sizeof count, line_count).ptr;
    std::string line(1, '\r');
    line.append(names.input).append(" ==> ").append(names.output).append(" (line ");
    line.append(count, static_cast<size_t>(count_end - count)).append(")");
    std::cout.write(line.data(), static_cast<std::streamsize>(line.size())).flush();
}

// On a terminal the end line overwrites the last progress line; elsewhere
// it is the file's one line, with its own line end.
void show_end(const ShownNames& names, uint32_t line_count, ConsoleLines lines)
{
    if (lines == ConsoleLines::none) return;
    if (lines == ConsoleLines::progress) std::cout << '\r';
    std::cout << names.input << " ==> " << names.output << " (line " << line_count << ") (done)";
    if (lines == ConsoleLines::end_only) std::cout << '\n';
    std::cout << std::flush;
}

// Why a file is given up before its end: it holds data that a conversion
// would corrupt without a word.
enum class GiveUp { none, nul_byte, foreign_ascii85, deep_nesting, unmatched_closing };

const char* what_it_holds(GiveUp why)
{
    switch (why) {
    case GiveUp::nul_byte:
        return "a NUL byte";
    case GiveUp::deep_nesting:
        return "strings nested deeper than 32767 parentheses";
    case GiveUp::unmatched_closing:
        return "more than 32768 ')' that close no string";
    default:
        return "ASCII85 data that it reads itself";
    }
}

// What earlier passes wrote stays in the output; no end line follows, and
// the walk goes on with the next file.
int16_t give_up(const ShownNames& names, ByteSink& out, GiveUp why)
{
    std::cerr << message_opening() << "Cannot convert " << names.input << ": it holds "
              << what_it_holds(why) << "!" << std::endl;
    finish_output(out);
    return 0;
}

void report_nesting(const ConversionState& state)
{
    std::cerr << message_opening() << "Parentheses nesting != 0 at end of file!" << std::endl;
    std::cerr << "paren_level = " << state.paren_level << std::endl;
}

// Goes on removing a comment that ran past the data of the previous pass,
// up to its line end: CR LF, or a lone CR or LF, which gets its partner, or
// LF CR, which goes out as CR LF (as the scanner writes it after a
// comment); a form feed, which ends a comment for an interpreter, becomes
// the line end as a CR would. Returns true with the cursor behind that line
// end; false when the Buffer ran out first (it is then empty).
bool continue_comment(Buffer& buf)
{
    const uint16_t n = comment_length(buf.str(), 0, buf.length());
    buf.rewind();
    buf.erase(n);
    if (buf.length() == 0) return false;
    if (buf[0] == FF) buf[0] = CR;
    if (buf[0] == LF && buf[1] == CR) {
        buf[0] = CR;
        buf[1] = LF;
    }
    if (buf[0] == CR && buf[1] != LF) {
        buf.set_pos(1);
        buf.insert_char(LF);
    } else if (buf[0] == LF && buf[1] != CR) {
        buf.insert_char(CR);
    }
    buf.set_pos(2);
    return true;
}

// Appends the k bytes at run to the Buffer, less the Control-D characters
// that are to be removed, and returns how many it appended. The pieces
// between them go in one append each.
uint16_t append_run(Buffer& buf, const char* run, uint16_t k, const Settings& settings)
{
    if (settings.strip_ctrl_d == 0) {
        buf.append(run, k);
        return k;
    }
    const char* const end = run + k;
    uint16_t kept = 0;
    for (const char* p = run; p < end;) {
        const void* found = std::memchr(p, CTRL_D, static_cast<size_t>(end - p));
        const char* stop = found != nullptr ? static_cast<const char*>(found) : end;
        const auto piece = static_cast<uint16_t>(stop - p);
        buf.append(p, piece);
        kept = static_cast<uint16_t>(kept + piece);
        p = stop + 1;
    }
    return kept;
}

// Whether the scan ran out of data before a line end in a Buffer that holds
// less than line_length bytes while more input follows: Control-D
// characters left it, or a pair waits for its second character. Written as
// it stands, such a piece would begin an output line that the next pieces
// lengthen without anyone measuring it.
bool wants_more(const Buffer& buf, const ByteSource& in, const ConversionState& state,
                const Settings& settings)
{
    if (!in.good() || state.in_comment != 0 || buf.length() >= settings.line_length) return false;
    const uint16_t pos = buf.pos();
    return pos == 0 || (buf[pos - 1] != CR && buf[pos - 1] != LF);
}

// Fills the Buffer up to line_length bytes again, leaving the cursor where
// the scan stopped. False when a NUL byte gives the file up.
bool top_up(ByteSource& in, Buffer& buf, const Settings& settings)
{
    const uint16_t pos = buf.pos();
    const auto n = static_cast<int16_t>(settings.line_length - buf.length());
    if (fill_buffer(n, in, buf, settings) == nul_found) return false;
    buf.seek(pos);
    return true;
}

// Whether the scan took all the buffered data and no byte of the input
// follows: then the piece's line gets nothing more.
bool ends_input(const Buffer& buf, ByteSource& in)
{
    if (buf.pos() != buf.length()) return false;
    if (!in.good()) return true;
    uint16_t n = 1;
    in.peek_bytes(n);
    return n == 0;
}

// Why the scan stopped early, if it did: the file must be given up.
GiveUp scan_stop(const ConversionState& state)
{
    const ScanMarks& marks = state.scan_marks;
    if (marks.foreign_ascii85_end) return GiveUp::foreign_ascii85;
    if (marks.nesting_overflow)
        return state.paren_level > 0 ? GiveUp::deep_nesting : GiveUp::unmatched_closing;
    return GiveUp::none;
}

// Scans the first line of the Buffer, topping up a piece that ran out of
// data too short to be measured. Says why the file must be given up, if it
// must.
GiveUp scan_piece(Buffer& buf, ByteSource& in, ConversionState& state, const Settings& settings)
{
    scan_line(buf, in, state, settings);
    while (scan_stop(state) == GiveUp::none && wants_more(buf, in, state, settings)) {
        if (!top_up(in, buf, settings)) return GiveUp::nul_byte;
        scan_on(buf, in, state, settings);
    }
    state.scan_marks.ends_input = ends_input(buf, in);
    return scan_stop(state);
}

bool means_yes(int key)
{
    return key == 'y' || key == 'Y' || key == '\r';
}

}  // namespace

// The bytes are appended a run at a time, from where the source holds them
// (a File's stream buffer). The Buffer's text ends at a NUL, so a run that leaves
// the text shorter than all it appended held one.
int16_t fill_buffer(int16_t n, ByteSource& in, Buffer& buf, const Settings& settings)
{
    int16_t added = 0;
    while (added < n) {
        uint16_t got = static_cast<uint16_t>(n - added);
        const char* const run = in.peek_bytes(got);
        if (got == 0) break;
        const uint16_t before = buf.length();
        const uint16_t kept = append_run(buf, run, got, settings);
        if (buf.length() != before + kept) return nul_found;
        added = static_cast<int16_t>(added + kept);
        in.skip_bytes(got);
    }
    buf.rewind();
    if (in.good() || in.eof()) return added;
    std::cerr << message_opening() << "Oh my!  Read error!!" << std::endl;
    return 0;
}

void flush_buffer(Buffer& buf, ByteSink& out)
{
    const uint16_t n = buf.pos();
    out.write_bytes(std::as_const(buf).str(), n);
    if (!out.good()) write_error();
    buf.erase_range(0, static_cast<uint16_t>(n - 1));
}

int16_t convert_file(ByteSource& in, ByteSink& out, const ConversionNames& names,
                     const Settings& settings)
{
    const ShownNames shown{shown_name(names.input), shown_name(names.output)};
    const bool progress = settings.console_lines == ConsoleLines::progress;
    if (progress) std::cout << '\n' << std::flush;
    Buffer buf;
    ConversionState state;
    uint32_t line_count = 0;

    // The passes go on after the input has ended until what was read last
    // is converted too.
    while ((in.good() || buf.length() > 0) && out.good()) {
        if (progress && line_count % 100 == 0) show_progress(shown, line_count);
        if (in.good()) {
            int16_t n = static_cast<int16_t>(settings.line_length - buf.length());
            if (fill_buffer(n, in, buf, settings) == nul_found)
                return give_up(shown, out, GiveUp::nul_byte);
            if (!in.good() && buf.length() == 0) break;
        }
        if (state.in_comment == 1) {
            if (!continue_comment(buf)) continue;
            state.in_comment = 0;
        } else {
            const GiveUp why = scan_piece(buf, in, state, settings);
            if (why != GiveUp::none) return give_up(shown, out, why);
            if (split_line(buf, state, settings) == 0) {
                finish_output(out);
                return 0;
            }
        }
        flush_buffer(buf, out);
        ++line_count;
    }

    finish_output(out);
    // A read that failed has been reported; what came before it is written,
    // but the file is not done.
    if (!in.eof()) return 0;
    show_end(shown, line_count, settings.console_lines);
    if (state.paren_level != 0) report_nesting(state);
    return 1;
}

int16_t process_file(String* name, const Settings& settings, Console& console)
{
    File in(nullptr, File::Kind::WRITE, File::Existence::EITHER);
    HostPath path(name->str());
    if (in.open(path.full(), File::Kind::READ, File::Existence::MUST_BE_NEW) != File::Status::OPEN) {
        std::cerr << message_opening() << "Cannot open " << shown_name(path.full()) << " for input!"
                  << std::endl;
        return 1;
    }

    String out_name = path.base() + settings.out_ext;
    File out(nullptr, File::Kind::WRITE, File::Existence::EITHER);
    File::Status result = out.open(out_name.str(), File::Kind::WRITE, File::Existence::MUST_BE_NEW);
    if (result == File::Status::EXISTS) {
        // Only an output that exists can be the input itself; a new one
        // has been made without touching anything else.
        if (same_file(path.full(), out_name.str())) {
            std::cerr << message_opening() << "Cannot convert " << shown_name(path.full())
                      << " onto itself!" << std::endl;
            return 1;
        }
        String question = message_opening() +
                          ("Replace " + String(shown_name(out_name.str()).c_str())) + "? [y]: ";
        if (!means_yes(console.read_key(question.str()))) {
            std::cerr << "\nSkipping " << shown_name(path.base()) << "...." << std::flush;
            return 1;
        }
        result = out.open(out_name.str(), File::Kind::WRITE, File::Existence::MUST_EXIST);
    }
    if (result != File::Status::OPEN) {
        std::cerr << message_opening() << "Cannot open " << shown_name(out_name.str())
                  << " for output!" << std::endl;
        return 1;
    }

    convert_file(in, out, ConversionNames{in.name(), out.name()}, settings);
    return 1;
}
