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
#include "engine/give_up.h"
#include "engine/line_scanner.h"
#include "engine/line_splitter.h"
#include "engine/postscript_chars.h"
#include "files/file.h"
#include "files/path_name.h"
#include "files/same_file.h"

namespace {

[[noreturn]] void write_error()
{
    std::cerr << "\a\nOh Oh!  Write error!!" << std::endl;
    std::exit(1);
}

// What the output still holds is written out here, so that a failure is
// reported like any other write error instead of being lost when a File
// closes in its destructor.
void finish_output(ByteSink& out)
{
    if (!out.finish()) write_error();
}

// The progress line is made up first and written in one piece, so that
// each one costs a single call into the stream before its flush.
void show_progress(const ConversionNames& names, uint32_t line_count)
{
    char count[12];
    char* const count_end = std::to_chars(count, count + sizeof count, line_count).ptr;
    std::string line(1, '\r');
    line.append(names.input).append(" ==> ").append(names.output).append(" (line ");
    line.append(count, static_cast<size_t>(count_end - count)).append(")");
    std::cout.write(line.data(), static_cast<std::streamsize>(line.size())).flush();
}

void show_end(const ConversionNames& names, uint32_t line_count)
{
    std::cout << '\r' << names.input << " ==> " << names.output << " (line " << line_count
              << ") (done)" << std::flush;
}

// What earlier passes wrote stays in the output; no end line follows, and
// the walk goes on with the next file.
int16_t give_up(const ConversionNames& names, ByteSink& out, GiveUp why)
{
    std::cerr << "\a\nCannot convert " << names.input << ": it holds " << what_it_holds(why)
              << "!" << std::endl;
    finish_output(out);
    return 1;
}

void report_nesting(const ConversionState& state)
{
    std::cerr << "\a\nParentheses nesting != 0 at end of file!" << std::endl;
    std::cerr << "paren_level = " << state.paren_level << std::endl;
}

// Goes on removing a comment that ran past the data of the previous pass,
// up to its line end: CR LF, LF CR, or a lone CR or LF, which gets its
// partner; a form feed, which ends a comment for an interpreter, becomes
// the line end as a CR would. Returns true with the cursor behind that line
// end; false when the Buffer ran out first (it is then empty).
bool continue_comment(Buffer& buf)
{
    const uint16_t n = comment_length(buf.str(), 0, buf.length());
    buf.rewind();
    buf.erase(n);
    if (buf.length() == 0) return false;
    if (buf[0] == FF) buf[0] = CR;
    if (buf[0] == CR && buf[1] != LF) {
        buf.set_pos(1);
        buf.insert_char(LF);
    } else if (buf[0] == LF && buf[1] != CR) {
        buf.insert_char(CR);
    }
    buf.set_pos(2);
    return true;
}

// Whether the comment that runs on at the start of the Buffer holds "~>":
// in a file that makes an ASCII85 filter on itself, it may be such data,
// which the removal would cut short.
bool ends_ascii85_in_comment(const Buffer& buf)
{
    const char* t = buf.str();
    const uint16_t n = comment_length(t, 0, buf.length());
    for (uint16_t i = 0; i + 1 < n; ++i)
        if (t[i] == '~' && t[i + 1] == '>') return true;
    return false;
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

// Scans the first line of the Buffer, topping up a piece that ran out of
// data too short to be measured. Says why the file must be given up, if it
// must.
GiveUp scan_piece(Buffer& buf, ByteSource& in, ConversionState& state, const Settings& settings)
{
    const ScanMarks& marks = state.scan_marks;
    scan_line(buf, in, state, settings);
    while (!marks.foreign_ascii85_end && wants_more(buf, in, state, settings)) {
        if (!top_up(in, buf, settings)) return GiveUp::nul_byte;
        scan_on(buf, in, state, settings);
    }
    return marks.foreign_ascii85_end ? GiveUp::foreign_ascii85 : GiveUp::none;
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
    std::cerr << "\a\nOh my!  Read error!!" << std::endl;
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
    std::cout << '\n' << std::flush;
    Buffer buf;
    ConversionState state;
    uint32_t line_count = 0;

    // The passes go on after the input has ended until what was read last
    // is converted too.
    while ((in.good() || buf.length() > 0) && out.good()) {
        if (line_count % 100 == 0) show_progress(names, line_count);
        if (in.good()) {
            int16_t n = static_cast<int16_t>(settings.line_length - buf.length());
            if (fill_buffer(n, in, buf, settings) == nul_found)
                return give_up(names, out, GiveUp::nul_byte);
            if (!in.good() && buf.length() == 0) break;
        }
        WrittenPart part;
        if (state.in_comment == 1) {
            if (state.reads_ascii85 != 0 && ends_ascii85_in_comment(buf))
                return give_up(names, out, GiveUp::foreign_ascii85);
            if (!continue_comment(buf)) continue;
            state.in_comment = 0;
            part.scanned = false;
        } else {
            const GiveUp why = scan_piece(buf, in, state, settings);
            if (why != GiveUp::none) return give_up(names, out, why);
            part.scanned_length = buf.length();
            if (split_line(buf, state, settings) == 0) {
                finish_output(out);
                return 1;
            }
        }
        const GiveUp why = state.data_finder.follow(buf, state, state.scan_marks, part);
        if (why != GiveUp::none) return give_up(names, out, why);
        flush_buffer(buf, out);
        ++line_count;
    }

    finish_output(out);
    show_end(names, line_count);
    if (state.paren_level != 0) report_nesting(state);
    return 1;
}

int16_t process_file(String* name, const Settings& settings, Console& console)
{
    File in(nullptr, File::Kind::WRITE, File::Existence::EITHER);
    PathName path(name->str());
    if (in.open(path.full(), File::Kind::READ, File::Existence::MUST_BE_NEW) != File::Status::OPEN) {
        std::cerr << "\a\nCannot open " << path.full() << " for input!" << std::endl;
        return 1;
    }

    String out_name = path.base() + settings.out_ext;
    File out(nullptr, File::Kind::WRITE, File::Existence::EITHER);
    File::Status result = out.open(out_name.str(), File::Kind::WRITE, File::Existence::MUST_BE_NEW);
    if (result == File::Status::EXISTS) {
        // Only an output that exists can be the input itself; a new one
        // has been made without touching anything else.
        if (same_file(path.full(), out_name.str())) {
            std::cerr << "\a\nCannot convert " << path.full() << " onto itself!" << std::endl;
            return 1;
        }
        String question = "\a\nReplace " + out_name + "? [y]: ";
        if (!means_yes(console.read_key(question.str()))) {
            std::cerr << "\nSkipping " << path.base() << "...." << std::flush;
            return 1;
        }
        result = out.open(out_name.str(), File::Kind::WRITE, File::Existence::MUST_EXIST);
    }
    if (result != File::Status::OPEN) {
        std::cerr << "\a\nCannot open " << out_name.str() << " for output!" << std::endl;
        return 1;
    }

    return convert_file(in, out, ConversionNames{in.name(), out.name()}, settings);
}
