// The conversion of one file's bytes: the loop of fill, scan, split, the
// data finder and flush, and what it reports.
#include "engine/convert/convert.h"

#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "engine/convert/block_source.h"
#include "engine/convert/conversion_state.h"
#include "engine/convert/counted_stream.h"
#include "engine/convert/fast_lines.h"
#include "engine/convert/line_scanner.h"
#include "engine/convert/line_splitter.h"
#include "engine/convert/split_hint.h"
#include "engine/core/give_up.h"
#include "engine/core/postscript_chars.h"
#include "engine/marks/mark_watch.h"
#include "text/line_ends.h"
#include "text/shown_name.h"

namespace {

// The names as the console lines show them, escaped once for the file.
struct ShownNames {
    std::string input;
    std::string output;
};

ShownNames shown_names(const ConversionNames& names)
{
    return ShownNames{shown_name(names.input), shown_name(names.output)};
}

// The line of the input where the file is given up: the line on which the
// reading stands, or (in_buffer) the line on which the Buffer's data
// begins, which is the line of the piece in hand. The Buffer's line ends
// are the input's (the scan gives them the form CR LF, which counts as one
// like any other).
uint32_t line_of(ByteSource& in, const Buffer& buf, bool in_buffer)
{
    const uint32_t taken = in.line_ends_taken();
    bool after_cr = false;
    const uint32_t buffered = in_buffer ? count_line_ends(buf.str(), buf.length(), after_cr) : 0;
    return 1 + (taken > buffered ? taken - buffered : 0);
}

bool read_failure(const ByteSource& in)
{
    return !in.good() && !in.eof();
}

GiveUp fill_failure(int16_t filled)
{
    if (filled == nul_found) return GiveUp::nul_byte;
    return filled == read_failed ? GiveUp::read_error : GiveUp::none;
}

// The bytes are appended a run at a time, from where the source holds them
// (a File's stream buffer). The Buffer's text ends at a NUL, so a run that leaves
// the text shorter than all it appended held one; the bytes before the NUL
// are taken, so that the input stands at it.
// Inlined into the passes, where it is called for every piece: the reads
// of the source then are direct calls.
[[gnu::always_inline]] inline int16_t fill_runs(int16_t n, ByteSource& in, Buffer& buf)
{
    int16_t added = 0;
    while (added < n) {
        uint16_t got = static_cast<uint16_t>(n - added);
        const char* const run = in.peek_bytes(got);
        if (got == 0) break;
        const uint16_t before = buf.length();
        buf.append(run, got);
        const uint16_t kept = got;
        if (buf.length() != before + kept) {
            const void* nul = std::memchr(run, '\0', got);
            in.skip_bytes(static_cast<uint16_t>(static_cast<const char*>(nul) - run));
            return nul_found;
        }
        added = static_cast<int16_t>(added + kept);
        in.skip_bytes(got);
    }
    buf.rewind();
    return read_failure(in) ? read_failed : added;
}

// Whether the scan ran out of data before a line end in a Buffer that holds
// less than line_length bytes while more input follows: Control-D
// characters left it, or a pair waits for its second character. Written as
// it stands, such a piece would begin an output line that the next pieces
// lengthen without anyone measuring it.
bool wants_more(const Buffer& buf, const ByteSource& in, const ScanState& scan,
                const Settings& settings)
{
    if (!in.good() || scan.in_comment != 0 || buf.length() >= settings.line_length) return false;
    const uint16_t pos = buf.pos();
    return pos == 0 || (buf[pos - 1] != CR && buf[pos - 1] != LF);
}

// Fills the Buffer up to line_length bytes again, leaving the cursor where
// the scan stopped. Says why the file must be given up, if it must.
GiveUp top_up(ByteSource& in, Buffer& buf, const Settings& settings)
{
    const uint16_t pos = buf.pos();
    const auto n = static_cast<int16_t>(settings.line_length - buf.length());
    const GiveUp why = fill_failure(fill_runs(n, in, buf));
    if (why == GiveUp::none) buf.seek(pos);
    return why;
}

// Why the scan stopped early, if it did: the file must be given up. Asked
// twice of every piece: inline.
[[gnu::always_inline]] inline GiveUp scan_stop(const LineScanner& scanner)
{
    const ScanMarks& marks = scanner.marks();
    // Nearly every scan goes on: one test of them all first.
    if (!(marks.foreign_ascii85_end | marks.nesting_overflow | marks.binary_token | marks.not_ascii85 |
          marks.not_seven_bit_code | marks.not_seven_bit_kept))
        return GiveUp::none;
    if (marks.foreign_ascii85_end) return GiveUp::foreign_ascii85;
    if (marks.binary_token) return GiveUp::binary_token;
    if (marks.not_ascii85) return GiveUp::not_ascii85;
    if (marks.not_seven_bit_code) return GiveUp::not_seven_bit_code;
    if (marks.not_seven_bit_kept) return GiveUp::not_seven_bit_kept;
    if (marks.nesting_overflow)
        return scanner.state().paren_level > 0 ? GiveUp::deep_nesting : GiveUp::unmatched_closing;
    return GiveUp::none;
}

// Scans the first line of the Buffer, topping up a piece that ran out of
// data too short to be measured. Says why the file must be given up, if it
// must.
[[gnu::always_inline]] inline GiveUp scan_piece(Buffer& buf, ByteSource& in, ConversionState& stages,
                                              const Settings& settings)
{
    LineScanner& scanner = stages.scanner;
    const DataState& data = stages.finder.data();
    scanner.scan_line(buf, in, data, settings);
    while (scan_stop(scanner) == GiveUp::none && wants_more(buf, in, scanner.state(), settings)) {
        const GiveUp why = top_up(in, buf, settings);
        if (why != GiveUp::none) return why;
        scanner.scan_on(buf, in, data, settings);
    }
    scanner.mark_input_end(buf, in);
    return scan_stop(scanner);
}

// The split hint converts the line again by the same passes, which then
// look for no hint of their own.
void convert_again(ByteSource& in, ByteSink& out, const Settings& settings, Reporter& reporter)
{
    PassSwitches no_hint;
    no_hint.split_hint = false;
    convert_passes(in, out, ConversionNames{"", ""}, settings, reporter, nullptr, no_hint);
}

// The settings with which the split hint converts a line that cannot be
// broken again, alone: a DSC comment there is kept as --keep-dsc keeps it,
// also where it was kept among an EPS file's header comments.
Settings hint_settings(const Settings& settings, const ScanMarks& marks)
{
    Settings tried = settings;
    if (marks.header == 0 && marks.header_break != CommentBreak::cut) tried.keep_dsc = true;
    return tried;
}

// The stages of one pass over the piece at the start of the Buffer: the
// scanner (or, while a comment runs on, the rest of its removal), the
// splitter, whose decision the scanner takes in, and the data finder. part
// tells the finder what was written. Says why the file must be given up, if
// it must; the passes go on with the next fill when the Buffer ran out
// inside a comment (runs_on).
GiveUp run_stages(Buffer& buf, ByteSource& in, ConversionState& stages, const Settings& settings,
                  PassSwitches switches, Reporter& reporter, bool& runs_on)
{
    LineScanner& scanner = stages.scanner;
    WrittenPart part;
    runs_on = false;
    if (scanner.state().in_comment != 0) {
        const CommentEnd end = scanner.continue_comment(buf, in, stages.finder.data(), settings);
        if (end == CommentEnd::holds_ascii85_end) return GiveUp::foreign_ascii85;
        runs_on = end == CommentEnd::runs_on;
        if (runs_on) return GiveUp::none;
        part.scanned = false;
    } else {
        const GiveUp why = scan_piece(buf, in, stages, settings);
        if (why != GiveUp::none) return why;
        part.scanned_length = buf.length();
        part.scan_end = buf.pos();
        Split split;
        if (split_line(buf, scanner.state(), scanner.marks(), settings, split) == 0) {
            const uint16_t least =
                switches.split_hint
                    ? least_split_length(buf, in, hint_settings(settings, scanner.marks()), convert_again)
                    : 0;
            reporter.say(Message::unable_to_split(buf.str(), least, line_of(in, buf, true)));
            return GiveUp::no_break_place;
        }
        part.line_end_at = split.line_end_at;
        scanner.rest_begins(split.rest);
    }
    return stages.finder.follow(buf, scanner.state(), scanner.marks(), part);
}

// The stage behind the data finder when it found a counted stream behind
// the part just read: the stream goes out with the part, its count made the
// converted length, and the passes go on behind it. A look ahead of the
// scan that removed a Control-D behind the part took it from the stream's
// first bytes, and the count would no longer hold; a Control-D is no byte
// of text, for which the stream is given up where it stays.
// Kept out of the passes' loop, which files without counted streams run.
// With --verify the watch marks where the count and the body stand.
// A line of the stream that cannot be broken is looked at as the split
// hint looks at any other (hint).
[[gnu::noinline]] StreamWritten write_held_stream(Buffer& buf, ByteSource& in, ByteSink& out,
                                                 ConversionState& stages, const Settings& settings,
                                                 uint32_t& line_count, MarkWatch* watch, bool hint)
{
    CountedStreamStart counted;
    stages.finder.take_counted_stream(counted);
    if (stages.scanner.marks().left_out_ahead) return StreamWritten::ended(GiveUp::counted_binary);
    return write_counted_stream(buf, in, out, counted, settings, line_count, watch, hint);
}

// Whether the next lines may be fast lines: nothing buffered, and a state
// in which the passes would only scan, fit and flush them, the data finder
// quiet or watching each line (from code, where it reads every token). The
// fast lines copy every byte of a string, so the bytes that --seven-bit
// escapes leave every line of code to the passes.
bool fast_lines_may_follow(const Buffer& buf, const BlockSource& in, const ConversionState& stages,
                           const Settings& settings)
{
    const DataFinder& finder = stages.finder;
    return buf.length() == 0 && in.good() && !settings.seven_bit && finder.lets_lines_pass() &&
           !finder.holds_counted_stream() && stages.scanner.at_plain_code(finder.data()) &&
           (!finder.reads_every_token() || stages.scanner.state().paren_level == 0);
}

// Whether the next lines may be fast lines of in-file ASCII85 data: nothing
// buffered, and the passes would only scan them as data, fit and flush
// them, while the finder only counts them.
bool data_lines_may_follow(const Buffer& buf, const BlockSource& in, const ConversionState& stages)
{
    return buf.length() == 0 && in.good() && stages.finder.in_plain_ascii85_data() &&
           stages.scanner.in_ascii85_data(stages.finder.data());
}

// The same for in-file hexadecimal data.
bool hex_lines_may_follow(const Buffer& buf, const BlockSource& in, const ConversionState& stages)
{
    return buf.length() == 0 && in.good() && stages.finder.in_plain_hex_data() &&
           stages.scanner.in_hex_data(stages.finder.data());
}

// The fast lines from here, of code or of in-file data as the state allows
// (none where it allows neither), up to max_lines; the stages are told of
// the lines passed.
FastLines::Ran run_fast_lines(FastLines& fast, Buffer& buf, BlockSource& in, ByteSink& out,
                              ConversionState& state, const Settings& settings, uint32_t max_lines)
{
    if (fast_lines_may_follow(buf, in, state, settings)) {
        int16_t level = state.scanner.state().paren_level;
        FastLineWatch* const watch = state.finder.quiet() ? nullptr : &state.finder;
        const FastLines::Ran ran =
            fast.run(in, out, level, state.finder.data().reads_ascii85 != 0, max_lines, watch);
        if (ran.lines > 0) {
            state.scanner.lines_passed(level);
            state.finder.lines_passed();
        }
        return ran;
    }
    if (data_lines_may_follow(buf, in, state)) {
        const FastLines::Ran ran = fast.run_ascii85(in, out, max_lines);
        if (ran.lines > 0) {
            state.scanner.data_lines_passed(state.finder.data());
            state.finder.data_lines_passed(ran.lines);
        }
        return ran;
    }
    if (hex_lines_may_follow(buf, in, state)) {
        uint32_t digits = 0;
        const FastLines::Ran ran = fast.run_hex(in, out, max_lines, digits);
        if (ran.lines > 0) {
            state.scanner.data_lines_passed(state.finder.data());
            state.finder.hex_lines_passed(ran.lines, digits);
        }
        return ran;
    }
    return FastLines::Ran{};
}

// A pass leaves behind it the bytes it buffered beyond its piece. When
// they are still the input's bytes as read, they go back to the input, so
// that the next lines may be fast ones: a fill would buffer them again.
void give_back_unused(Buffer& buf, BlockSource& in)
{
    if (buf.length() == 0 || !in.good()) return;
    if (in.give_back(std::as_const(buf).str(), buf.length())) {
        buf.erase_range(0, static_cast<uint16_t>(buf.length() - 1));
        buf.rewind();
    }
}

// How many fast lines may be converted before the passes go on: with
// progress lines, up to the next hundredth line, which shows one.
uint32_t fast_line_limit(bool progress, uint32_t line_count)
{
    return progress ? 100 - line_count % 100 : UINT32_MAX;
}

// One file's passes: the loop of fast lines, fill, stages and flush, and
// the state it carries from pass to pass.
class Passes {
public:
    Passes(ByteSource& source, ByteSink& out, const ConversionNames& names,
           const Settings& settings, PassSwitches switches, Reporter& reporter, DataMarks* marks)
        : in(source), out(out), names(names), settings(settings), switches(switches),
          reporter(reporter), fast(settings),
          progress(settings.console_lines == ConsoleLines::progress),
          // Only a terminal gets progress lines; elsewhere the names are
          // escaped once, for the end line.
          shown(progress ? shown_names(names) : ShownNames{}), state(settings)
    {
        if (marks != nullptr) watch.emplace(*marks);
    }

    Converted run();

private:
    // What a step of a pass came to: the pass goes on, the next begins,
    // the input is all converted, or the conversion has ended (result).
    enum class Next : uint8_t { on, next_pass, finish, ended };

    Next fast_step();
    Next fill();
    Next stages();
    Next write_held();
    Next flush();
    Converted finish();
    Next give_up(GiveUp why);
    Next write_failure();
    Converted ended_as(Outcome outcome) const
    {
        return Converted{outcome, line_count, state.scanner.state().paren_level};
    }

    BlockSource in;
    ByteSink& out;
    const ConversionNames& names;
    const Settings& settings;
    const PassSwitches switches;
    Reporter& reporter;
    FastLines fast;
    const bool progress;
    const ShownNames shown;
    Buffer buf;
    ConversionState state;
    uint32_t line_count = 0;
    std::optional<MarkWatch> watch;
    Converted result{Outcome::converted, 0, 0};
};

// The passes go on after the input has ended until what was read last is
// converted too. A read that failed in a look ahead of the scan gives the
// file up at the next pass.
Converted Passes::run()
{
    if (progress) reporter.say(Message::begin_progress());
    while ((in.good() || buf.length() > 0) && !read_failure(in)) {
        if (progress && line_count % 100 == 0)
            reporter.say(Message::progress(shown.input.c_str(), shown.output.c_str(), line_count));
        Next next = switches.fast_lines ? fast_step() : Next::on;
        if (next == Next::on) next = fill();
        if (next == Next::on) next = stages();
        if (next == Next::finish) break;
        if (next == Next::ended) return result;
    }
    return finish();
}

Passes::Next Passes::fast_step()
{
    const FastLines::Ran ran =
        run_fast_lines(fast, buf, in, out, state, settings, fast_line_limit(progress, line_count));
    if (!out.good()) return write_failure();
    if (ran.lines == 0) return Next::on;
    if (watch) watch->passed(ran.bytes);
    line_count += ran.lines;
    return Next::next_pass;
}

Passes::Next Passes::fill()
{
    if (!in.good()) return Next::on;
    const auto n = static_cast<int16_t>(settings.line_length - buf.length());
    const GiveUp filled = fill_failure(fill_runs(n, in, buf));
    if (filled != GiveUp::none) return give_up(filled);
    return !in.good() && buf.length() == 0 ? Next::finish : Next::on;
}

Passes::Next Passes::stages()
{
    bool runs_on = false;
    const GiveUp why = run_stages(buf, in, state, settings, switches, reporter, runs_on);
    if (why != GiveUp::none) return give_up(why);
    if (runs_on) return Next::next_pass;
    if (state.finder.holds_counted_stream()) return write_held();
    return flush();
}

Passes::Next Passes::write_held()
{
    const StreamWritten w = write_held_stream(buf, in, out, state, settings, line_count,
                                              watch ? &*watch : nullptr, switches.split_hint);
    if (w.write_failed) return write_failure();
    if (w.why == GiveUp::no_break_place)
        reporter.say(Message::unable_to_split(w.unbroken.c_str(), w.least, line_of(in, buf, true)));
    if (w.why != GiveUp::none) return give_up(w.why);
    return Next::next_pass;
}

Passes::Next Passes::flush()
{
    if (watch) {
        const PieceData data{state.finder.data(), state.finder.hex_data_ends_at_angle(),
                             state.scanner.state().keep_comments};
        watch->written(data, std::as_const(buf).str(), buf.pos());
    }
    if (!flush_buffer(buf, out)) return write_failure();
    ++line_count;
    give_back_unused(buf, in);
    return Next::next_pass;
}

// What the output still holds is written out here, so that a failure is
// reported like any other write error instead of being lost when the
// output closes.
Converted Passes::finish()
{
    if (read_failure(in)) {
        give_up(GiveUp::read_error);
        return result;
    }
    if (!out.finish()) {
        write_failure();
        return result;
    }
    return ended_as(Outcome::converted);
}

// What earlier passes wrote is dropped with the output's temporary file;
// no end line follows, and the walk goes on with the next file.
Passes::Next Passes::give_up(GiveUp why)
{
    const bool at_reading = why == GiveUp::nul_byte || why == GiveUp::read_error;
    reporter.say(Message::gave_up(names.input, why, in.error(), line_of(in, buf, !at_reading)));
    result = ended_as(Outcome::not_converted);
    return Next::ended;
}

// The write error ends the run: the disk is likely to fail the next file
// too.
Passes::Next Passes::write_failure()
{
    reporter.say(Message::write_error(names.output, out.error()));
    result = ended_as(Outcome::fatal);
    return Next::ended;
}

}  // namespace

int16_t fill_buffer(int16_t n, ByteSource& in, Buffer& buf)
{
    return fill_runs(n, in, buf);
}

bool flush_buffer(Buffer& buf, ByteSink& out)
{
    const uint16_t n = buf.pos();
    out.write_bytes(std::as_const(buf).str(), n);
    if (!out.good()) return false;
    buf.erase_range(0, static_cast<uint16_t>(n - 1));
    return true;
}

Converted convert_passes(ByteSource& source, ByteSink& out, const ConversionNames& names,
                         const Settings& settings, Reporter& reporter, DataMarks* marks,
                         PassSwitches switches)
{
    Passes passes(source, out, names, settings, switches, reporter, marks);
    return passes.run();
}

void show_conversion_end(const ConversionNames& names, const Converted& converted,
                         ConsoleLines lines, Reporter& reporter)
{
    reporter.say(Message::end_line(names.input, names.output, converted.line_count, lines, Ending::done));
    if (converted.paren_level != 0) reporter.say(Message::nesting(converted.paren_level));
}

Outcome convert_file(ByteSource& in, ByteSink& out, const ConversionNames& names,
                     const Settings& settings, Reporter& reporter, DataMarks* marks,
                     PassSwitches switches)
{
    const Converted converted = convert_passes(in, out, names, settings, reporter, marks, switches);
    if (converted.outcome == Outcome::converted)
        show_conversion_end(names, converted, settings.console_lines, reporter);
    return converted.outcome;
}
