// The fast lines against the passes' contract (engine/core/fast_path.h):
// they stop at every byte that a pass has a rule for, a line with such a
// byte converts as the passes convert it, and the states listed leave every
// line to the passes.
#include "engine/convert/fast_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/convert/block_source.h"
#include "engine/convert/convert.h"
#include "engine/core/fast_path.h"
#include "files/bytes/memory_sink.h"
#include "files/bytes/memory_source.h"
#include "testsupport/recording_reporter.h"

namespace {

bool has_rule(int c)
{
    return is_pass_rule_byte(static_cast<unsigned char>(c)) || c == finder_wake_byte;
}

// The output and the messages of input converted at length, with or
// without the fast lines.
std::string converted(const std::string& input, uint16_t length, bool fast, bool keep_dsc = false)
{
    Settings settings;
    settings.line_length = length;
    settings.keep_dsc = keep_dsc;
    PassSwitches switches;
    switches.fast_lines = fast;
    RecordingReporter reporter;
    MemorySource in(input);
    MemorySink sink;
    convert_file(in, sink, ConversionNames{"a.ps", "a.out"}, settings, reporter, nullptr, switches);
    return sink.bytes() + "|" + reporter.out().str() + "|" + reporter.err().str();
}

void expect_as_the_passes(const std::string& input, bool keep_dsc = false)
{
    for (const uint16_t length : {uint16_t{80}, uint16_t{12}}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(converted(input, length, true, keep_dsc), converted(input, length, false, keep_dsc));
    }
}

TEST(FastLines, StopAtEveryByteThatThePassesHaveARuleFor)
{
    for (int c = 0; c < 256; ++c) {
        if (!has_rule(c)) continue;
        EXPECT_TRUE(FastLines::stops_at(static_cast<unsigned char>(c))) << "byte " << c;
    }
}


// A plain line goes the fast road: the cases below would test nothing
// if none did.
TEST(FastLines, TakeAPlainLine)
{
    Settings settings;
    FastLines fast(settings);
    MemorySource source("1 2 (a) show\nx\n");
    BlockSource in(source);
    MemorySink out;
    int16_t level = 0;
    const FastLines::Ran ran = fast.run(in, out, level, false, 1);
    EXPECT_EQ(ran.lines, 1u);
    EXPECT_EQ(out.bytes(), "1 2 (a) show\r\n");
}

// Every byte with a rule, in code, in a string, behind a backslash and
// before a line end: the fast lines give the line to the passes or write
// what they write.
TEST(FastLines, ALineWithAByteOfTheRulesConvertsAsThePassesConvertIt)
{
    for (int c = 0; c < 256; ++c) {
        if (!has_rule(c)) continue;
        const std::string b(1, static_cast<char>(c));
        const std::vector<std::string> lines = {
            "a " + b + "b 1\n", "(a" + b + "b) 1\n", "(a\\" + b + "b) 1\n", "a\\" + b + " 1\n",
            "a" + b + "\n",     "~" + b + ">1\n",    "<" + b + "41> 1\n",   "(" + b + "\n",
        };
        for (const std::string& line : lines) {
            SCOPED_TRACE("byte " + std::to_string(c) + " in: " + line);
            expect_as_the_passes("x\n" + line + "y 2\n" + line + "z\n");
        }
    }
}

// The look at sixteen bytes stops at an 'f' only behind a 't': currentfile
// wherever its 't' and 'f' fall among the sixteen, the first of them too,
// wakes the data finder as in the passes; an 'f' of another word stops
// nothing.
TEST(FastLines, FindCurrentfileWhereverItsFFalls)
{
    const std::string data = "9jqo^Bl\n~>\n";
    for (size_t pad = 0; pad < 34; ++pad) {
        SCOPED_TRACE("currentfile behind " + std::to_string(pad) + " bytes");
        const std::string before(pad, pad % 3 == 0 ? 'f' : ' ');
        expect_as_the_passes("x\n/a" + before + " currentfile /ASCII85Decode filter def\n"
                             "<< /DataSource a >> image\n" + data + "y def fill\n");
        expect_as_the_passes("x\n(" + before + ") pop currentfile 10 string readstring\n0123456789\n");
    }
}

// Lines that would be fast ones elsewhere, behind each state of the
// contract's list; in the last cases the data finder must read them.
TEST(FastLines, LeaveTheStatesOfTheListToThePasses)
{
    const std::string plain = "a b c\n1 2 3\n%c\na b c\n";
    const std::string data = "<< /DataSource s >> p\n9jqo^Bl\n~>\n";
    const std::vector<std::pair<const char*, std::string>> states = {
        {"a comment that runs on", "%" + std::string(100, 'c') + "\n" + plain},
        {"a string over lines", "(open\n" + plain},
        {"an ASCII85 string over lines", "<~9jqo^\n" + plain},
        {"a hexadecimal string over lines", "<4142\n" + plain},
        {"in-file hexadecimal data", "currentfile eexec\n0123456789abcdef\n" + plain},
        {"in-file ASCII85 data", "/d currentfile /ASCII85Decode filter def\n9jqo^\n" + plain},
        {"comments kept behind data read by lines",
         "/r { currentfile s readline pop } def\n/p { image r } def\n"
         "/s currentfile /ASCII85Decode filter def\n" + data + "%kept\n" + plain},
        {"a literal name alone", "/name\n" + plain},
        {"a procedure that draws, its lines read before any currentfile",
         "/p {\nimage\n} def\n/s currentfile /ASCII85Decode filter def\n" + data},
        {"a procedure that waits for its def", "/p { image }\ndef\n"
         "/s currentfile /ASCII85Decode filter def\n" + data},
        {"an EPS file's header comments",
         "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%Title: a b c d e f\n" + plain},
        {"awake to currentfile: the file under a name",
         "/f currentfile def\n<< /DataSource f /ASCII85Decode filter >> image\n9jqo^Bl\n~>\n"},
    };
    for (const auto& [name, input] : states) {
        SCOPED_TRACE(name);
        expect_as_the_passes(input);
    }
}

// With --keep-dsc a line that begins with "%%" stays: the fast lines leave
// it to the passes, and take out any other comment as before.
TEST(FastLines, LeaveADscCommentThatStaysToThePasses)
{
    expect_as_the_passes("a b\n%%Page: 1 1\n1 2 % c\n%% x\n%c\n %%not\n%%Trailer\nz\n", true);
    EXPECT_NE(converted("%%Page: 1 1\n", 80, true, true).find("%%Page: 1 1\r\n"), std::string::npos);
}

// A sink that keeps, beside each byte, the road it came by: 'f' for the
// blocks of the fast lines, 'p' for the bytes of the passes.
class RoadSink final : public ByteSink {
public:
    void write_bytes(const char* from, uint16_t n) override { keep(from, n, 'p'); }
    void write_block(const char* from, size_t n) override { keep(from, n, 'f'); }
    bool good() const override { return true; }
    int error() const override { return 0; }
    bool finish() override { return true; }
    // Whether every byte of the first place of text in the output came by
    // the fast lines.
    bool fast(const std::string& text) const
    {
        const size_t at = bytes.find(text);
        return at != std::string::npos && roads.find('p', at) >= at + text.size();
    }
    std::string bytes;
    std::string roads;

private:
    void keep(const char* from, size_t n, char road)
    {
        bytes.append(from, n);
        roads.append(n, road);
    }
};

RoadSink converted_by_road(const std::string& input)
{
    Settings settings;
    RecordingReporter reporter;
    MemorySource in(input);
    RoadSink sink;
    convert_file(in, sink, ConversionNames{"a.ps", "a.out"}, settings, reporter);
    return sink;
}

// A prolog that wakes the data finder to currentfile with a reader that
// no page runs (as pdftops' skipEOD), and one that makes it read the lines
// of procedures before any currentfile (as a2ps', matplotlib's glyphs).
const std::string awake_prolog =
    "%!PS-Adobe-3.0\n/buf 100 string def\n"
    "/skip { { currentfile buf readline pop (%-EOD-) eq { exit } if } loop } def\n";
const std::string procedure_prolog = "%!PS-Adobe-3.0\n/glyph {\n1303 0 135 -29 1167 1520 sc\n";

// Page lines beside an awake finder at rest, and the lines of a procedure
// before any currentfile, go the fast road where they hold nothing the
// finder acts on: numbers, strings with escapes, arrays, names and
// literals of no reader.
TEST(FastLines, TakeTheLinesThatNoReaderCanReach)
{
    const std::string page = "[(an)\n3.89\n0\n0] Tj\n-347.3 TJm\n(\\255\\214les) Tj\n/F9_0 10 Tf\n";
    const RoadSink awake = converted_by_road(awake_prolog + page + "showpage\n");
    EXPECT_TRUE(awake.fast("(an)\r\n3.89\r\n0\r\n0] Tj\r\n-347.3 TJm\r\n(\\255\\214les) Tj\r\n/F9_0 10 Tf\r\n"))
        << awake.roads;
    const std::string font = "currentfile eexec\n" + std::string(64, 'A') + "\n" + std::string(64, '0') +
                             "\n" + std::string(20, 'f') + " 01 23\ncleartomark\n";
    const RoadSink data = converted_by_road(awake_prolog + font + std::string(100, '%') + "\n");
    EXPECT_TRUE(data.fast(std::string(64, 'A') + "\r\n" + std::string(64, '0') + "\r\n" +
                          std::string(20, 'f') + " 01 23\r\n"))
        << data.roads;
    const RoadSink inside =
        converted_by_road(procedure_prolog + "1 2 l\n3 4 l\n(a) show\n} def\n" + std::string(100, '%') + "\n");
    EXPECT_TRUE(inside.fast("1 2 l\r\n3 4 l\r\n(a) show\r\n")) << inside.roads;
}

// Beside a finder that reads every token, or the lines of procedures, a
// line goes the fast road only where the passes would change nothing in
// the finder but the tokens behind: each case is a line, or a pair of
// lines, where the token before, a name the file defined, a dictionary or
// data that begins make a difference.
TEST(FastLines, BesideAReadingFinderConvertAsThePassesDo)
{
    // Lines near the end of the input are not fast ones: a comment at the
    // end gives each case's lines room.
    const std::string filler = std::string(100, '%') + "\n";
    const std::vector<std::pair<const char*, std::string>> awake_cases = {
        {"a literal at a line's end names the procedure of the next", "1 /p\n{ 1 } def\np\n"},
        {"a literal at a line's end names the file of the next", "1 /f\ncurrentfile def\nf buf readline\nline\n"},
        {"a string before cvx on the next line", "(skip)\ncvx exec\nline\n"},
        {"cvn before load on the next line", "(skip) cvn\nload exec\nline\n"},
        {"a reader run on its own line", "skip\nline\n%-EOD-\n1 2 3\n"},
        {"a reader run behind other tokens", "1 2 3 skip\nline\n%-EOD-\n4 5\n"},
        {"a reader run as an immediate name", "//skip\nline\n%-EOD-\n"},
        {"the literal of a reader, stored again", "/skip 5 def\n1 2\n"},
        {"the literal of a reader, handed on", "/skip load /other exch def\nother\n"},
        {"a dictionary over lines", "<< /A 1\n/B 2 >> pop\n1 2\n"},
        {"a counted stream", "/stream { currentfile exch () /SubFileDecode filter /Length pop } def\n"
                            "<< /Length 4 >> stream\n1 2\nendstream\n3 4\n"},
        {"a string over lines", "(abc\ndef) pop\n1 2\n"},
        {"an unmatched parenthesis", ") 1\n2 3\n"},
        {"an unmatched ')' before a '(': the finder's reader stands in a string, the scan in code",
         "/st { currentfile exch () /SubFileDecode filter /Length pop } bind def\n"
         "1 ) \\)(h\n9jqo^%Bl~>\n<< /Length 0 >> st\n1 2\n"},
        {"an image that takes a procedure left for it", "{ currentfile buf readhexstring pop } 1 1 8 [1 0 0 1 0 0]\n"
                                                       "3 -1 roll image\nff\n1 2\n"},
        {"names like those the file defined", "skipper skip2 /skipper\n1 2\n"},
        {"hexadecimal strings and angles", "<41 42> <<\n>> pop >\n1 2\n"},
    };
    for (const auto& [name, lines] : awake_cases) {
        SCOPED_TRACE(std::string("awake: ") + name);
        expect_as_the_passes(awake_prolog + lines + "showpage\n" + filler);
    }
    const std::vector<std::pair<const char*, std::string>> hex_cases = {
        {"eexec's first four digits over lines", "currentfile eexec\n0\n1\n2\n3\ncleartomark\n"},
        {"eexec with three digits over lines", "currentfile eexec\n0\n1\n2\ncleartomark\n"},
        {"a comment inside readhexstring data", "/s 8 string def currentfile s readhexstring\n"
                                                "0102\n%0304\n0506\n0708 pop\n"},
        {"ASCIIHexDecode data to its '>'", "/h currentfile /ASCIIHexDecode filter def\n"
                                          "<< /DataSource h >> image\n0A0b 0C\nFF>\n1 2\n"},
        {"a tab and a form feed inside the data", "currentfile eexec\n01\t23\n45\f67\n89\ncleartomark\n"},
        {"data that ends inside a line", "currentfile eexec\n0123 4567\n89ab cleartomark\n"},
        {"a line of data as long as the line length", "currentfile eexec\n" + std::string(78, 'e') +
                                                      "\n" + std::string(79, 'e') + "\ncleartomark\n"},
    };
    for (const auto& [name, lines] : hex_cases) {
        SCOPED_TRACE(std::string("hex data: ") + name);
        expect_as_the_passes(awake_prolog + lines + "showpage\n" + filler);
    }
    const std::vector<std::pair<const char*, std::string>> inside_cases = {
        {"an image in a procedure", "1 1 8\nimage\n} def\n"},
        {"a filter made on a name in a procedure", "src /ASCII85Decode filter pop\n} def\n"
                                                 "/src currentfile def\nglyph\n9jqo^%Bl~>\n1 2\n"},
        {"/Length in a procedure", "} def\n/st {\ndup /Length get pop\n"
                                   "currentfile exch () /SubFileDecode filter\n} bind def\n"
                                   "<< /Length 4 >> st\n1 2\nendstream\n3 4\n"},
        {"/Length on a line of no other word that the look finds", "} def\n/st {\n/Length exch pop\n"
                                   "currentfile exch () /SubFileDecode filter\n} bind def\n"
                                   "<< /Length 4 >> st\n1 2\nendstream\n3 4\n"},
        {"currentfile in a procedure", "currentfile\n} def\n"},
        {"a word that holds image", "(imagery) show\n} def\n"},
        {"a procedure that closes and waits for its def", "1 2 }\nbind\ndef\n"},
    };
    for (const auto& [name, lines] : inside_cases) {
        SCOPED_TRACE(std::string("inside: ") + name);
        expect_as_the_passes(procedure_prolog + lines + "/s currentfile /ASCII85Decode filter def\n"
                             "<< /DataSource s >> glyph\n9jqo^\n~>\n" + filler);
    }
}

}  // namespace
