// The bytes of a counted stream converted by their rules: line ends,
// breaks by kind, inline images and the bytes that give a stream up.
#include "engine/convert/counted_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Checks that a counted stream body turns its input into the expected bytes, or gives the stream
// up for the expected reason. Most tests walk a table of cases, and each case gets a fresh body
// that takes the input byte by byte and is then finished before its bytes are read. The last test
// has no table of expected results: it feeds the same input once by single bytes and once in runs,
// and requires both ways to agree. A body carries state from byte to byte, so it is never shared
// between cases.
struct BodyCase {
    const char* name;
    StreamKind kind;
    // The longest line that may be written, its CR LF counted: with 10, "10 20 30" (8 characters)
    // and its line end fill a line exactly.
    uint16_t line_length;
    std::string input;
    std::string output;  // when why is none
    // The default lets the cases that must convert leave the reason out; those that must give up
    // name it and leave output empty.
    GiveUp why = GiveUp::none;
};

// Runs one case through a new body and returns the first reason to give up. When take gives up,
// out stays as the caller passed it; once finish has run, out is set whatever finish returns.
GiveUp convert(const BodyCase& c, std::string& out)
{
    CountedStreamBody body(c.kind, c.line_length);
    for (char ch : c.input) {
        // Where char is signed, a byte such as \xe9 is negative; the cast hands it over as 233, so
        // that it counts as a byte above 127.
        const GiveUp why = body.take(static_cast<unsigned char>(ch));
        if (why != GiveUp::none) return why;
    }
    // Input need not end with a line end, so the bytes are fetched only after finish: in
    // "a\nb\rc\r\nd" the last "d" must still come out, and without a CR LF of its own.
    const GiveUp why = body.finish();
    out = body.bytes();
    return why;
}

TEST(CountedStreamBodyTest, ConvertsByTheRulesOfItsKind)
{
    // The widths are chosen so that a break falls at the place under test. With 8, "(ab" is
    // continued early, since the four characters of \051 may not be cut; the next line, \051c with
    // its backslash and CR LF, is then exactly 8 long.
    const std::vector<BodyCase> cases = {
        {"LF, CR and CR LF all become CR LF", StreamKind::content, 80, "a\nb\rc\r\nd", "a\r\nb\r\nc\r\nd"},
        {"content breaks before a blank", StreamKind::content, 10, "10 20 30 40 m\n",
         "10 20 30\r\n 40 m\r\n"},
        {"a comment stays, a % in a string is none", StreamKind::content, 80, "(50%) Tj % note\n",
         "(50%) Tj % note\r\n"},
        {"a name is never parted from its slash", StreamKind::content, 8, "/F1 /F22 Tf\n",
         "/F1 \r\n/F22 \r\nTf\r\n"},
        {"a string is continued where no escape is cut", StreamKind::content, 8, "(ab\\051cdef)\n",
         "(ab\\\r\n\\051c\\\r\ndef)\r\n"},
        {"a tab in a string keeps its byte; outside it is a blank", StreamKind::content, 80,
         "(a\tb)\tTj\n", "(a\\tb) Tj\r\n"},
        {"a hex string in content breaks anywhere", StreamKind::content, 8, "<0102030405>\n",
         "<01020\r\n30405>\r\n"},
        {"<< is no hex string", StreamKind::content, 80, "<</K -1>>\n", "<</K -1>>\r\n"},
        {"inline ASCII85 image data breaks anywhere, never in ~>", StreamKind::content, 8,
         "BI /F /A85 ID\nabcdef~>\nEI\n", "BI /F \r\n/A85 \r\nID\r\nabcdef\r\n~>\r\nEI\r\n"},
        {"an ASCII85 stream breaks anywhere; % and ( mean nothing", StreamKind::ascii85, 6,
         "ab%(cd~>\n", "ab%(\r\ncd~>\r\n"},
        {"a hexadecimal stream breaks anywhere", StreamKind::hex, 6, "0a1b2c3d>", "0a1b\r\n2c3d\r\n>"},
        // Found in pdf2ps output: broken first between tokens, right behind
        // the "[", a rest still too long for the line is broken again
        // inside its string (the places behind a break were forgotten).
        {"the rest of a line broken between tokens breaks again inside a string",
         StreamKind::content, 12, "[(abcdefghijklmno)]TJ\n",
         "[\r\n(abcdefgh\\\r\nijklmno)]\r\nTJ\r\n"},
        {"and again, behind a number", StreamKind::content, 12, "[(abcdefgh)-8.25(ijklmnopq)]TJ\n",
         "[\r\n(abcdefgh)\r\n-8.25\r\n(ijklmnop\\\r\nq)]TJ\r\n"},
    };
    for (const BodyCase& c : cases) {
        // Adds the case's name to a failure message, as all cases share the same expectations
        // below.
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_EQ(convert(c, out), GiveUp::none);
        // If the conversion gave up in take, out is still empty, so this expectation fails along
        // with the one before it.
        EXPECT_EQ(out, c.output);
    }
}

// With --seven-bit a form feed inside a string is written as its escape,
// \014, behind a backslash too (which reads it as the byte alone), and
// one in an ASCII85 string as a blank; elsewhere white space is a blank
// already.
TEST(CountedStreamBodyTest, SevenBitWritesAFormFeedThatStaysAsAnEscape)
{
    // In the case of width 9, two escapes with a backslash and CR LF would need 11, so each \014
    // gets its own line; the last, \014cd) with CR LF, is exactly 9. In the comment case the form
    // feed comes out as a line end, and the LF behind it as a second one.
    const std::vector<BodyCase> cases = {
        {"in a string", StreamKind::content, 80, "(a\fb) Tj\n", "(a\\014b) Tj\r\n"},
        {"behind a backslash", StreamKind::content, 80, "(a\\\fb) Tj\n", "(a\\014b) Tj\r\n"},
        {"never cut", StreamKind::content, 9, "(ab\f\fcd)\n", "(ab\\\r\n\\014\\\r\n\\014cd)\r\n"},
        {"in an ASCII85 string, in code and in a comment", StreamKind::content, 80,
         "<~87\fcUR~>\fTj %\f\n", "<~87 cUR~> Tj %\r\n\r\n"},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The third argument turns on the seven-bit form. The helper convert builds its body
        // without it, so this test feeds the body itself.
        CountedStreamBody body(c.kind, c.line_length, true);
        // A give-up here ends the whole test, not just this case, because bytes compared after it
        // would say nothing.
        for (char ch : c.input) ASSERT_EQ(body.take(static_cast<unsigned char>(ch)), GiveUp::none);
        ASSERT_EQ(body.finish(), GiveUp::none);
        EXPECT_EQ(body.bytes(), c.output);
    }
}

TEST(CountedStreamBodyTest, BytesThatNoRuleMayTouchGiveTheStreamUp)
{
    // Two reasons are told apart: counted_binary for bytes that do not fit the stream's kind, and
    // no_break_place for a piece that may not be broken and is too long. At width 10 a line has
    // room for 8 characters, while the name /AVeryLongName has 14.
    const std::vector<BodyCase> cases = {
        {"a byte above 127 in content", StreamKind::content, 80, "(\xe9)", "", GiveUp::counted_binary},
        {"a Control-D", StreamKind::content, 80, "q\x04Q", "", GiveUp::counted_binary},
        {"an inline image without ASCII85", StreamKind::content, 80, "BI /W 1 ID x EI", "",
         GiveUp::counted_binary},
        {"a byte that is no ASCII85", StreamKind::ascii85, 80, "ab{c~>", "", GiveUp::counted_binary},
        {"text behind the ASCII85 end", StreamKind::ascii85, 80, "ab~>x", "", GiveUp::counted_binary},
        {"a ~ that is no end", StreamKind::ascii85, 80, "ab~c", "", GiveUp::counted_binary},
        {"no hex digit", StreamKind::hex, 80, "0g", "", GiveUp::counted_binary},
        {"a comment longer than the line", StreamKind::content, 10, "% a long comment here\n", "",
         GiveUp::no_break_place},
        {"a name longer than the line", StreamKind::content, 10, "/AVeryLongName Tf\n", "",
         GiveUp::no_break_place},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        // Only the reason is compared; what was converted before the give-up is left unchecked.
        EXPECT_EQ(convert(c, out), c.why);
    }
}

// A body fed in runs of every size (take_run) converts as one fed a byte
// at a time: the same bytes, lines, reason to give up and byte it gives up
// at, wherever the runs begin and end (inside a word, a string, an escape,
// an inline image, behind a CR of CR LF).
TEST(CountedStreamBodyTest, RunsConvertAsBytesOneAtATime)
{
    // Mixes strings, escapes, comments, names, hex strings and inline images, so that run borders
    // fall inside each of them. The word of 300 characters is longer than the widest line tried.
    const std::string content =
        "q 1 0 0 1 72 720 cm BT /F1 12 Tf 14.4 TL (Hello, \\(world\\)\\051 \t tab) Tj T* "
        "[(A) -120 (W) 30.5 (ay)] TJ ET Q\r\n% a comment (with a paren\n<0102 0a0b> <</K -1>> "
        "/Name1/Name2//imm 1.5 -.25 re f\r3 4 m 5 6 l S\n"
        "BI /W 2 /H 2 /F /A85 /BPC 8 ID\n9jqo^BlbD-BleB1DJ+*+F(f,q~>\nEI 10 20 m"
        "BI /F [/AHx] ID\nabc EI\n" +
        std::string(300, 'x') + " " + std::string(40, '7') + "\n";
    const std::string ascii85 = "9jqo^BlbD-BleB1DJ+*+F(f,q/0JhKF<GL>Cj@.4Gp$d7F!,L7@<6@)/0JDEF<G%<+EV:2F!,"
                                "O<DJ+*.@<*K0@<6L(Df-\\0Ec5e;DffZ(EZee.Bl.9pF\"AGXBPCsi+DGm>@3BB/F*&OCAfu2/AKY\n"
                                "i(DIb:@FD,*)+C]U=@3BN#EcYf8ATD3s@q?d$AftVqCh[NqF<G:8+EV:.+Cf>-FD5W8ARlolDIa"
                                "l(DId<j@<?3r@:F%a+D58'ATD4$Bl@l3De:,-DJs`8ARoFb/0JMK@qB4^F!,R<AKZ&-DfTqBG%G\n"
                                ">uD.RTpAKYo'+CT/5+Cei#DII?(E,9)oF*2M7/c~>\n";
    // Blanks and a line end stand among the digits, so that runs also begin and end beside white
    // space.
    const std::string hex = "0a1b2c3d 4e5f\n60718293 a4b5c6d7e8f9>\n";
    // Holds no expected output: the body fed byte by byte supplies it, so a new input needs only
    // its kind and bytes.
    struct Input {
        StreamKind kind;
        std::string bytes;
    };
    // The words of 5, 6, 10, 11, 38 and 39 letters lie on both sides of the widths tried below: 5
    // and CR LF fill a line of 7, 6 are one too many, and likewise 10 and 11 for 12, 38 and 39 for
    // 40.
    const std::vector<Input> inputs = {{StreamKind::content, content},
                                       {StreamKind::ascii85, ascii85},
                                       {StreamKind::hex, hex},
                                       {StreamKind::content, "(a long string that goes on and on " +
                                                                 std::string(200, 'y') + ") Tj\n"},
                                       {StreamKind::content, "a/bcde f\n"},
                                       {StreamKind::content,
                                        "[(B)3700.01<00>200.012(S)599.976<01>-799.988<02>299.988<0304>-1396700.0"
                                        "<05>(a(b)c)<>< 0a >]TJ\n<<A>><</K -1>>(\\051x)<~9jqo~>x<>>(%)(<)q\n"
                                        "<0a\n0b>[(x)1<2\n"},
                                       {StreamKind::content, "123456789<<A>> 1\n12345<<B>>\n1234<<(x)>>\n"},
                                       {StreamKind::content, "q /BI 1 ID\nxx EI Q\n"},
                                       {StreamKind::content, "(BIG) Tj\r(ID x) Tj\r\n1 BI\n2\n"},
                                       {StreamKind::content, "BI\n/W 2\n/F\n/A85\nID\n9jqo^\n~>\nEI\n"},
                                       {StreamKind::content, "(a string\nover lines) Tj <0a\n0b> % c\n"},
                                       {StreamKind::content, std::string(5, 'a') + "\n" + std::string(6, 'b') +
                                                                 "\n" + std::string(10, 'c') + "\r\n" +
                                                                 std::string(11, 'd') + "\r" + std::string(38, 'e') +
                                                                 "\n" + std::string(39, 'f') + "\n"},
                                       {StreamKind::ascii85, "9jqo^ BlbD\n-BleB\r\n~>\n"},
                                       {StreamKind::content, "BI /F /A85 ID 9jqo^%(~>EI 1 2 m\n"},
                                       {StreamKind::content, "q\x04Q 1 2 m"},
                                       {StreamKind::content, "BI /W 1 ID x EI"},
                                       // Pieces that end inside a word, the reader passing the
                                       // bytes before it: a BI behind them, a /BI among them.
                                       {StreamKind::content,
                                        "1 0 0 1 72 720 cm q [(B)37<00>2(S)5<01>-7]TJ (abc) Tj BI /W 2 /H 1 "
                                        "/F /AHx ID 0a0b> EI Q 3 4 m 5 6 l S\n"},
                                       {StreamKind::content,
                                        "(x) Tj /BIx 2 def [(a)1(b)]TJ <</A 1>> BI /W 1 ID x EI 12.5 Tw\n"}};
    for (const Input& input : inputs) {
        // Each width gets its own reference result, against which all the run sizes are then
        // measured.
        for (const uint16_t length : {uint16_t{7}, uint16_t{12}, uint16_t{40}, uint16_t{80}}) {
            CountedStreamBody by_byte(input.kind, length);
            GiveUp want = GiveUp::none;
            // The input's size stands for no give-up at a byte; it also stays when only finish
            // gives up, since no single byte is then to blame.
            size_t want_at = input.bytes.size();
            for (size_t k = 0; k < input.bytes.size() && want == GiveUp::none; ++k) {
                want = by_byte.take(static_cast<unsigned char>(input.bytes[k]));
                if (want != GiveUp::none) want_at = k;
            }
            // A body that has given up is not finished, so that its line in hand stays as it was
            // at that byte.
            if (want == GiveUp::none) want = by_byte.finish();
            // Runs of 1 compare take_run with take on the same pieces, small odd sizes move the
            // borders through the words, and 4096 is more than any input here, so that it arrives
            // in one piece.
            for (const size_t run : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{16}, size_t{4096}}) {
                SCOPED_TRACE("kind " + std::to_string(static_cast<int>(input.kind)) + " length " +
                             std::to_string(length) + " runs of " + std::to_string(run));
                // A new body for each run size, since the state left by one pass would spoil the
                // next.
                CountedStreamBody by_run(input.kind, length);
                GiveUp got = GiveUp::none;
                size_t got_at = input.bytes.size();
                for (size_t from = 0; from < input.bytes.size() && got == GiveUp::none; from += run) {
                    size_t at = 0;
                    // The last piece may be shorter than the run: 20 bytes in runs of 16 leave 4,
                    // and the minimum keeps the read inside the input.
                    got = by_run.take_run(input.bytes.data() + from, std::min(run, input.bytes.size() - from), at);
                    // The place reported is an offset within the piece, so the piece's start is
                    // added: offset 3 in the piece that starts at 32 is byte 35, comparable with
                    // the index k above.
                    if (got != GiveUp::none) got_at = from + at;
                }
                if (got == GiveUp::none) got = by_run.finish();
                EXPECT_EQ(got, want);
                // A give-up stands at the same byte, with the same line in hand.
                EXPECT_EQ(got_at, want_at);
                // After a give-up the unfinished line is what must agree; the converted bytes and
                // the line count are compared only for streams that went through whole.
                if (want != GiveUp::none) {
                    EXPECT_EQ(by_run.line_in_hand(), by_byte.line_in_hand());
                }
                if (want == GiveUp::none) {
                    EXPECT_EQ(by_run.bytes(), by_byte.bytes());
                    EXPECT_EQ(by_run.lines(), by_byte.lines());
                    EXPECT_EQ(by_run.ended_line(), by_byte.ended_line());
                }
            }
        }
    }
}

}  // namespace
