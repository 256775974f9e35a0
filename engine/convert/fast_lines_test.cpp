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

}  // namespace
