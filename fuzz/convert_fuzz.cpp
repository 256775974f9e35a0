#include <algorithm>
// A libFuzzer target for the conversion of one file: the fuzzer gives the
// line length, the Control-D option and the bytes of the input; the target
// converts them from memory into memory and checks what every output must
// obey.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

#include "check/postscript_reading.h"
#include "check/read_stream.h"
#include "check/read_unit.h"
#include "check/reading_check.h"
#include "engine/cli/stream_reporter.h"
#include "engine/convert/convert.h"
#include "engine/core/settings.h"
#include "engine/marks/check_marks.h"
#include "files/bytes/memory_sink.h"
#include "files/bytes/memory_source.h"
#include "fuzz/postscript_tokens.h"

namespace {

const char CTRL_D = 0x04;
const char LF = '\n';
const char CR = '\r';

// The first two bytes of an input are its settings: the first byte and the
// lowest bit of the second give line_length (0 to 511, so that the small
// degenerate lengths are as easy to reach as the usual ones); the next bit,
// when set, keeps Control-D characters (the option D); the next two ask for
// --keep-dsc and --seven-bit (which the command line takes only without D).
const size_t settings_size = 2;

Settings settings_of(const uint8_t* data)
{
    Settings s;
    s.line_length = static_cast<uint16_t>(data[0] | (data[1] & 1) << 8);
    s.keep_dsc = (data[1] & 4) != 0;
    s.seven_bit = (data[1] & 8) != 0;
    s.strip_ctrl_d = static_cast<int16_t>((data[1] & 2) != 0 && !s.seven_bit ? 0 : 1);
    return s;
}

// Keeps only the last bytes written to it: enough to see the end line of a
// conversion, which only a conversion that was not given up writes.
class TailBuffer : public std::streambuf {
public:
    bool ends_with(const std::string& end) const
    {
        return tail.size() >= end.size() &&
               tail.compare(tail.size() - end.size(), end.size(), end) == 0;
    }
    void clear() { tail.clear(); }
    const std::string& text() const { return tail; }

protected:
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof()) keep(static_cast<char>(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        for (std::streamsize k = 0; k < n; ++k) keep(s[k]);
        return n;
    }

private:
    void keep(char c)
    {
        if (tail.size() == kept) tail.erase(0, 1);
        tail.push_back(c);
    }

    static constexpr size_t kept = 64;
    std::string tail;
};

// What one conversion gave: the output bytes, the text on standard error,
// and whether it ran to its end line.
struct Result {
    std::string output;
    std::string errors;
    bool completed;
    Outcome done;  // what convert_file returned
    std::string end_line;  // the end of the console's text (the line count)
};

// The data marks of a conversion as text, each passed on to the marks that
// the output check takes.
class LoggedMarks final : public DataMarks {
public:
    explicit LoggedMarks(DataMarks& to) : to_(to) {}
    void begins(uint64_t output_offset, DataMarkKind kind) override
    {
        if (kind == DataMarkKind::stream_count) counted_stream = true;
        log += "begins " + std::to_string(static_cast<int>(kind)) + " at " +
               std::to_string(output_offset) + "\n";
        to_.begins(output_offset, kind);
    }
    void ends(uint64_t output_offset, DataMarkKind kind) override
    {
        log += "ends " + std::to_string(static_cast<int>(kind)) + " at " + std::to_string(output_offset) + "\n";
        to_.ends(output_offset, kind);
    }
    std::string log;
    // A counted stream was written (with its new count).
    bool counted_stream = false;

private:
    DataMarks& to_;
};

Result convert(const std::string& input, const Settings& settings, DataMarks* marks = nullptr,
               PassSwitches switches = {})
{
    static TailBuffer console;
    console.clear();
    std::ostringstream errors;
    std::ostream lines(&console);
    StreamReporter reporter(lines, errors, false, [](const char*) { return Console::Reply{}; });
    MemorySource in(input);
    MemorySink out;
    const Outcome done =
        convert_file(in, out, ConversionNames{"in.ps", "in.pps"}, settings, reporter, marks, switches);
    return Result{out.bytes(), errors.str(), console.ends_with(") (done)"), done,
                  console.text()};
}

// Shows a broken rule with the bytes concerned, then ends the run as a
// crash, so that libFuzzer keeps the input.
[[noreturn]] void finding(const char* rule, const std::string& output, size_t at,
                          const Result& result, const std::string& detail = "")
{
    std::fprintf(stderr, "\nnorvo fuzz: FINDING: %s (output byte %zu of %zu)\n%s\n", rule, at,
                 output.size(), detail.c_str());
    size_t from = at > 40 ? at - 40 : 0;
    std::fprintf(stderr, "output around it:");
    for (size_t i = from; i < output.size() && i < at + 40; ++i)
        std::fprintf(stderr, " %02x", static_cast<unsigned char>(output[i]));
    std::fprintf(stderr, "\nstandard error of the conversion:\n%s\n", result.errors.c_str());
    std::abort();
}

// Every CR and LF of the output belongs to a line end CR LF or LF CR. Runs of
// these bytes can be read in only one way: the first two bytes of a run
// must form a line end, then the next two, and so on.
void check_line_ends(const Result& r)
{
    const std::string& o = r.output;
    for (size_t i = 0; i < o.size(); ++i) {
        if (o[i] != CR && o[i] != LF) continue;
        char partner = o[i] == CR ? LF : CR;
        if (i + 1 >= o.size() || o[i + 1] != partner)
            finding(o[i] == CR ? "a lone CR" : "a lone LF", o, i, r);
        ++i;
    }
}

// No output line is longer than line_length bytes, its line end (and any
// continuation backslash) included; the last line may lack a line end.
void check_line_lengths(const Result& r, uint16_t length)
{
    const std::string& o = r.output;
    size_t start = 0;
    for (size_t i = 0; i < o.size(); ++i) {
        bool line_end = (o[i] == CR || o[i] == LF) && i + 1 < o.size() &&
                        o[i + 1] == (o[i] == CR ? LF : CR);
        size_t end = line_end ? i + 2 : i + 1;
        if (end - start > length) finding("an output line longer than line_length", o, i, r);
        if (line_end) {
            start = end;
            ++i;
        }
    }
}

// Norvo's own output is what Norvo makes of it: a second conversion of a
// completed one, with the same settings, completes and changes no byte.
void check_idempotent(const Result& r, const Settings& settings)
{
    const Result again = convert(r.output, settings);
    if (!again.completed)
        finding("a second conversion of the output did not complete", r.output, 0, again);
    if (again.output != r.output) {
        size_t at = 0;
        while (at < r.output.size() && at < again.output.size() && r.output[at] == again.output[at])
            ++at;
        finding("a second conversion of the output changed it", again.output, at, again,
                "the first output differs from byte " + std::to_string(at));
    }
}

// With --seven-bit the output holds printable ASCII, CR and LF alone.
void check_seven_bit(const Result& r)
{
    for (size_t i = 0; i < r.output.size(); ++i) {
        const char c = r.output[i];
        if ((c < ' ' || c > '~') && c != CR && c != LF)
            finding("a byte outside printable ASCII in a --seven-bit output", r.output, i, r);
    }
}

void check_no_ctrl_d(const Result& r)
{
    size_t at = r.output.find(CTRL_D);
    if (at != std::string::npos) finding("a Control-D left in the output", r.output, at, r);
}

// The text of a stream with everything that Norvo may insert taken out (CR,
// LF and backslashes), with the Control-D characters that it removes and
// the form feeds that may end comments (they become line ends) taken out,
// and without the bytes of tabs and Control-D characters and of what they
// become (blanks, and the escapes \t and \004 inside strings).
std::string data_of(const std::string& s, bool strip)
{
    std::string d;
    d.reserve(s.size());
    for (char c : s) {
        if (c == CR || c == LF || c == '\\' || c == '\f' || (strip && c == CTRL_D)) continue;
        // A tab outside strings becomes a blank, one in a string \t, a
        // Control-D in a string \004: their bytes are left out of both.
        if (c == '\t' || c == ' ' || c == 't' || c == '0' || c == '4' || c == CTRL_D) continue;
        d.push_back(c);
    }
    return d;
}

// The same, backslashes kept: for input with no '(' there is no string, so
// Norvo inserts no backslash. Blanks and tabs are left out as well: a
// Control-D that Norvo removes may also become a blank (the token check
// sees whether it should have).
std::string data_with_backslashes(const std::string& s, bool strip)
{
    std::string d;
    d.reserve(s.size());
    for (char c : s) {
        if (c == CR || c == LF || c == '\f' || c == ' ' || c == '\t' || (strip && c == CTRL_D))
            continue;
        d.push_back(c);
    }
    return d;
}

// The output without the "%%+" that begins each continuation line of a DSC
// comment broken at a blank: Norvo's own, as its line ends are.
std::string without_continuations(const std::string& output)
{
    std::string o;
    o.reserve(output.size());
    for (size_t i = 0; i < output.size(); ++i) {
        if (output.compare(i, 5, "\r\n%%+") == 0) {
            o += "\r\n";
            i += 4;
            continue;
        }
        o.push_back(output[i]);
    }
    return o;
}

bool is_subsequence(const std::string& part, const std::string& whole)
{
    size_t j = 0;
    for (char c : part) {
        while (j < whole.size() && whole[j] != c) ++j;
        if (j == whole.size()) return false;
        ++j;
    }
    return true;
}

bool is_prefix(const std::string& part, const std::string& whole)
{
    return whole.compare(0, part.size(), part) == 0;
}

// Norvo removes comments and Control-D characters and inserts line ends,
// but never adds, changes (beyond tab to blank) or reorders data: the data
// of the output is drawn, in order, from that of the input. Without a '%'
// nothing is a comment, so all of it must arrive: the whole of it when the
// conversion completed, a leading part of it when the file was given up
// (what was written before stays, nothing after it is written).
void check_data(const Result& r, const std::string& input, bool strip, bool given_up)
{
    // A file given up at a NUL byte wrote at most the data before it.
    const std::string before_nul = input.substr(0, input.find('\0'));
    const bool comments = before_nul.find('%') != std::string::npos;
    const bool strings = before_nul.find('(') != std::string::npos;

    const std::string in_data = data_of(before_nul, strip);
    const std::string out_data = data_of(without_continuations(r.output), strip);
    if (!is_subsequence(out_data, in_data))
        finding("output data that the input does not hold in that order", r.output, 0, r);
    if (!comments) {
        if (given_up ? !is_prefix(out_data, in_data) : out_data != in_data)
            finding(given_up ? "data lost or changed before the file was given up"
                             : "data lost or changed in a file without comments",
                    r.output, 0, r);
    }
    if (!strings) {
        const std::string in_all = data_with_backslashes(before_nul, strip);
        const std::string out_all = data_with_backslashes(without_continuations(r.output), strip);
        if (!is_subsequence(out_all, in_all) || (!comments && !given_up && out_all != in_all))
            finding("a backslash inserted outside strings", r.output, 0, r);
    }
}

// No raw tab reaches a string of the output: a tab there would have been
// written as an escape, so changing every raw tab changes no string.
void check_no_raw_tab_in_strings(const Result& r, const PostScriptTokens& got)
{
    std::string changed = r.output;
    std::replace(changed.begin(), changed.end(), '\t', 'Z');
    const PostScriptTokens other = postscript_tokens(changed);
    for (size_t k = 0; k < got.list.size() && k < other.list.size(); ++k)
        if (got.list[k][0] == 's' && got.list[k] != other.list[k])
            finding("a raw tab left inside a string", r.output, 0, r,
                    "token " + std::to_string(k));
}

// An interpreter reads the same tokens from the output as from the input:
// all of them when the conversion completed, the first ones when the file
// was given up (its last token there may be cut short). The input is read
// as it is, up to a NUL byte: a Control-D outside strings is white space
// there, as it is for Ghostscript, so that a removal that joins two tokens
// shows; inside strings it is a byte of the string, which the output's
// escape \004 stands for.
void check_tokens(const Result& r, const std::string& input, bool given_up)
{
    const PostScriptTokens want = postscript_tokens(input.substr(0, input.find('\0')));
    if (!want.plain) return;
    const PostScriptTokens got = postscript_tokens(r.output);
    check_no_raw_tab_in_strings(r, got);
    if (!got.plain)
        finding("output that an interpreter reads otherwise than the input", r.output, 0, r);
    // Only the whole tokens of a file given up count.
    const size_t compared = given_up && !got.list.empty() ? got.list.size() - 1 : got.list.size();
    size_t k = 0;
    while (k < compared && k < want.list.size() && got.list[k] == want.list[k]) ++k;
    if (k < compared || (!given_up && k < want.list.size())) {
        std::string detail = "token " + std::to_string(k) + ": output [" +
                             (k < got.list.size() ? got.list[k] : "none") + "], input [" +
                             (k < want.list.size() ? want.list[k] : "none") + "]";
        finding(given_up ? "tokens written before the file was given up differ from the input's"
                         : "tokens of the output differ from those of the input",
                r.output, 0, r, detail);
    }
}

// The fast lines are a shortcut, not a rule of their own: the passes alone
// (fast lines off) give the same bytes, the same messages, the same data
// marks and the same outcome.
void check_fast_lines_agree(const Result& r, const std::string& input, const Settings& settings,
                            const std::string& marks)
{
    PassSwitches passes_alone;
    passes_alone.fast_lines = false;
    CheckMarks unused;
    LoggedMarks slow_marks(unused);
    const Result slow = convert(input, settings, &slow_marks, passes_alone);
    if (slow_marks.log != marks)
        finding("the fast lines made other data marks than the passes alone", r.output, 0, r,
                "the passes alone marked:\n" + slow_marks.log + "against:\n" + marks);
    if (slow.output != r.output) {
        size_t at = 0;
        while (at < r.output.size() && at < slow.output.size() && r.output[at] == slow.output[at])
            ++at;
        finding("the fast lines wrote otherwise than the passes alone", r.output, at, r,
                "the passes alone differ from byte " + std::to_string(at) + " (" +
                    std::to_string(slow.output.size()) + " bytes)");
    }
    if (slow.errors != r.errors || slow.end_line != r.end_line || slow.done != r.done || slow.completed != r.completed)
        finding("the fast lines ended otherwise than the passes alone", r.output, 0, r,
                "the passes alone said:\n" + slow.errors + "[" + slow.end_line +
                    "] against [" + r.end_line + "]");
}

// Whether the check's own reading of the input meets a scan error (a ')'
// outside strings, a bad hex or ASCII85 string) or a binary token (a byte
// 128..159 outside strings and comments). The interpreter stops at a scan
// error, and a binary token's bytes mean what they are, so from there the
// check wants the rest byte for byte, while Norvo goes on converting it
// (tabs, Control-D, line ends, comments). Such a file is already broken or
// binary: with --verify it is given up, on purpose, for Norvo would rather
// give a file up than guess what it means. Those inputs are left out here.
bool read_as_bytes_from_somewhere(const std::string& input)
{
    PostScriptReading reading;
    ReadStream stream;
    reading.read(reinterpret_cast<const uint8_t*>(input.data()), input.size(), stream);
    reading.finish(stream);
    for (uint64_t at = 0; at < stream.position(); ++at) {
        const uint8_t unit = *stream.at(at);
        if (unit == read_code::escape) ++at;
        else if (unit == read_code::raw) return true;
    }
    return false;
}

Verdict check_verdict(const std::string& input, const std::string& output, const CheckMarks& marks,
                      uint16_t line_length)
{
    ReadingCheck check(line_length);
    marks.give_to(check);
    check.input(input.data(), input.size());
    check.output(output.data(), output.size());
    return check.finish();
}

// The output check (--verify) agrees: a completed conversion reads as its
// input, in the check's reading, with the data marks the passes made. A
// rejection is a fault of the conversion or of the check; either is a
// finding. Left out: inputs the check reads as bytes from a scan error or
// a binary token on (given up on purpose, see above).
void check_reading(const Result& r, const std::string& input, const CheckMarks& marks, uint16_t line_length)
{
    if (read_as_bytes_from_somewhere(input)) return;
    const Verdict verdict = check_verdict(input, r.output, marks, line_length);
    // The same, for a scan error that only the data marks show (inside
    // in-file ASCII85 data: a group that overflows, a last group of one).
    if (!verdict.same && verdict.after_scan_error) return;
    if (!verdict.same)
        finding("the output check finds that the output reads differently", r.output, 0, r,
                std::string(verdict.what) + " at line " + std::to_string(verdict.input_line) +
                    " of the input, line " + std::to_string(verdict.output_line) +
                    " of the output");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < settings_size) return 0;
    const Settings s = settings_of(data);
    const std::string input(reinterpret_cast<const char*>(data + settings_size),
                            size - settings_size);
    CheckMarks marks;
    LoggedMarks logged(marks);
    const Result r = convert(input, s, &logged);
    check_fast_lines_agree(r, input, s, logged.log);
    const bool given_up = !r.completed;

    // A file is never given up in silence, and what the conversion says of
    // itself is what its end line shows.
    if (given_up && r.errors.find_first_not_of('\n') == std::string::npos)
        finding("a conversion that ended without its end line and without a message", r.output,
                0, r);
    if ((r.done == Outcome::converted) != r.completed)
        finding("convert_file's result and its end line disagree", r.output, 0, r);
    check_line_ends(r);
    check_line_lengths(r, s.line_length);
    if (s.strip_ctrl_d != 0) check_no_ctrl_d(r);
    if (s.seven_bit && !given_up) check_seven_bit(r);
    // A counted stream written has a new count, and its ASCII85 data (inline
    // images too) is broken anywhere: the rules of data and tokens, which
    // know no streams, leave such an output to the output check's reading.
    // The escapes that --seven-bit writes are bytes of their own: the
    // tokens and the output check judge them.
    if (!logged.counted_stream) {
        if (!s.seven_bit) check_data(r, input, s.strip_ctrl_d != 0, given_up);
        check_tokens(r, input, given_up);
    }
    // The output check is --verify's, and norvo takes no line length below
    // min_line_length: at the degenerate ones even the "%!PS" of a header
    // cannot stand whole on its line.
    if (!given_up && s.line_length >= min_line_length) check_reading(r, input, marks, s.line_length);
    if (!given_up) check_idempotent(r, s);
    return 0;
}
