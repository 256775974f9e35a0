// The data finder in whole conversions from memory: where data that a
// program reads from its own file begins and ends, what the conversion does
// with it, and each reason for which such a file is given up.
#include "engine/data/data_finder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/convert/conversion_state.h"
#include "engine/convert/convert.h"
#include "files/bytes/memory_sink.h"
#include "files/bytes/memory_source.h"
#include "testsupport/recording_reporter.h"

namespace {

struct Case;

class DataFinderTest : public testing::Test {
protected:
    // Converts input as the file a.ps with the line length given; returns
    // the output, and leaves the messages in err.
    std::string converted(const std::string& input, uint16_t length)
    {
        out.str("");
        err.str("");
        settings.line_length = length;
        MemorySource in(input);
        MemorySink sink;
        convert_file(in, sink, ConversionNames{"a.ps", "a.out"}, settings, reporter);
        return sink.bytes();
    }
    bool done() const { return out.str().find("(done)") != std::string::npos; }
    void expect_converted(const std::vector<Case>& cases);

    Settings settings;
    RecordingReporter reporter;
    std::ostringstream& out = reporter.out();
    std::ostringstream& err = reporter.err();
};

// The message of a file given up, up to the line number that ends it.
std::string cannot(const std::string& what)
{
    return "\nCannot convert a.ps: it holds " + what + " (line ";
}

// The text without its line ends: what the conversion may not change
// where it only breaks lines.
std::string without_line_ends(const std::string& s)
{
    std::string t;
    for (char c : s)
        if (c != '\r' && c != '\n') t.push_back(c);
    return t;
}

struct Case {
    const char* name;
    uint16_t line_length;
    std::string input;
    std::string text;                // the output without its line ends
    std::vector<std::string> lines;  // lines that the output must hold whole, line end included
};

// Each case converts at its length, its text unchanged but for line ends,
// and its lines stand whole.
void DataFinderTest::expect_converted(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = converted(c.input, c.line_length);
        EXPECT_TRUE(done()) << err.str();
        EXPECT_EQ(without_line_ends(out), c.text);
        for (const std::string& l : c.lines) EXPECT_NE(out.find(l), std::string::npos) << out;
    }
}

// Where the breaks go is the splitter's business; these cases check what
// the data keeps and which lines stand whole.
TEST_F(DataFinderTest, DataThatConverts)
{
    const std::vector<Case> cases = {
        {"eexec hex data begins behind eexec and has plain line ends put in; so do the "
         "zeros behind it",
         20,
         "mark currentfile eexec\n0123456789abcdef0123456789\n0000000000000000000000\n"
         "cleartomark\n",
         "mark currentfile eexec0123456789abcdef01234567890000000000000000000000cleartomark",
         {"cleartomark\r\n"}},
        {"readhexstring in a procedure: the data begins behind the name that runs it and "
         "ends at the first character that is no digit",
         16,
         "/rd { currentfile s readhexstring pop } def\nrd\n00112233445566778899\nQ % x\n",
         "/rd { currentfile s readhexstring pop } defrd00112233445566778899Q ",
         {"\r\nrd\r\n", "\r\nQ \r\n"}},
        {"readhexstring in a procedure that image is given, on the line of the image",
         24,
         "{ currentfile s readhexstring pop } image\n0011223344556677889900112233\nQ\n",
         "{ currentfile s readhexstring pop } image0011223344556677889900112233Q",
         {"\r\nQ\r\n"}},
        {"an ASCIIHexDecode filter made by the procedure that draws: the data ends at '>'",
         20,
         "/h { << /DataSource currentfile /ASCIIHexDecode filter >> image } def\nh\n"
         "0123456789abcdef0123456789>\n% gone\n",
         "/h { << /DataSource currentfile /ASCIIHexDecode filter >> image } defh"
         "0123456789abcdef0123456789>",
         {"\r\nh\r\n"}},
        {"ASCII85 data kept in a name and drawn later: '%', '(', ')' and '\\' are data, and "
         "the lines read back behind it stay",
         20,
         "/lines { { currentfile b readline pop } exec } def\n/draw { image lines } def\n"
         "/f currentfile /ASCII85Decode filter def\n<< /DataSource f >>\ndraw\n"
         "ab%c(d)e\\fghijklm nopqrstu~>\n%-EOD-\n% kept\nQ % gone\n",
         "/lines { { currentfile b readline pop } exec } def/draw { image lines } def"
         "/f currentfile /ASCII85Decode filter def<< /DataSource f >>draw"
         "ab%c(d)e\\fghijklm nopqrstu~>%-EOD-% keptQ ",
         {"\r\ndraw\r\n", "\r\n%-EOD-\r\n% kept\r\nQ \r\n"}},
        {"a procedure begun on a line before its first currentfile keeps its name",
         80,
         "/skip {\n  { currentfile b readline pop } exec\n} def\n/draw { image skip } def\n"
         "<< /DataSource currentfile /ASCII85Decode filter >>\ndraw\nab%c~>\n%-EOD-\n",
         "/skip {  { currentfile b readline pop } exec} def/draw { image skip } def"
         "<< /DataSource currentfile /ASCII85Decode filter >>drawab%c~>%-EOD-",
         {"\r\n%-EOD-\r\n"}},
        {"a procedure that draws, defined on the line after its '}', before any currentfile",
         80,
         "/draw { image }\nbind def\n/f currentfile /ASCII85Decode filter def\n"
         "<< /DataSource f >>\ndraw\nab%c(d~>\n",
         "/draw { image }bind def/f currentfile /ASCII85Decode filter def"
         "<< /DataSource f >>drawab%c(d~>",
         {"\r\nab%c(d~>\r\n"}},
        {"ASCII85 data of an image's DataSource, broken where it has no blank",
         16,
         "<< /DataSource currentfile /ASCII85Decode filter >> image\n"
         "abcdefghijklmnopqrstu0123456789(~>\nQ\n",
         "<< /DataSource currentfile /ASCII85Decode filter >> image"
         "abcdefghijklmnopqrstu0123456789(~>Q",
         {"\r\nQ\r\n"}},
        {"ASCII85 data read through a subfile that ends at its first ~>: '%', '(' are data",
         16,
         "/d currentfile 1 (~>) /SubFileDecode filter /ASCII85Decode filter /FlateDecode "
         "filter def\n<< /DataSource d >> image\nab%c(d)efghijklmnopq\\rstu~>\nQ % x\n",
         "/d currentfile 1 (~>) /SubFileDecode filter /ASCII85Decode filter /FlateDecode "
         "filter def<< /DataSource d >> imageab%c(d)efghijklmnopq\\rstu~>Q ",
         {"\r\nQ \r\n"}},
        {"and with the count 0", 80,
         "<< /DataSource currentfile 0 (~>) /SubFileDecode filter /ASCII85Decode filter >> "
         "image\nab%c~>\n",
         "<< /DataSource currentfile 0 (~>) /SubFileDecode filter /ASCII85Decode filter >> "
         "imageab%c~>",
         {"\r\nab%c~>\r\n"}},
        {"a reader defined through an alias of def that is defined through another alias",
         20,
         "/d {bind def} bind def\n/D {def} d\n/SB { currentfile s readhexstring pop } D\nSB\n"
         "00112233445566778899aabbccddeeff\nQ\n",
         "/d {bind def} bind def/D {def} d/SB { currentfile s readhexstring pop } DSB"
         "00112233445566778899aabbccddeeffQ",
         {"\r\nSB\r\n", "\r\nQ\r\n"}},
        {"and all read token by token, behind an image", 20,
         "/d {bind def} bind def /D {def} d image\n/SB { currentfile s readhexstring pop } D "
         "SB\n00112233445566778899aabbccddeeff\nQ\n",
         "/d {bind def} bind def /D {def} d image/SB { currentfile s readhexstring pop } D "
         "SB00112233445566778899aabbccddeeffQ",
         {"\r\nQ\r\n"}},
        {"a filter made in a dictionary handed to a procedure that reads it with readstring: "
         "the hex data begins behind the procedure's name and ends at its '>'",
         20,
         "/R { /s exch def s /DataSource get b readstring pop pop } def\n"
         "<< /DataSource currentfile /ASCIIHexDecode filter >> R\n"
         "00112233445566778899aabbccddeeff>\n% gone\n",
         "/R { /s exch def s /DataSource get b readstring pop pop } def"
         "<< /DataSource currentfile /ASCIIHexDecode filter >> R00112233445566778899aabbccddeeff>",
         {" filter >> R\r\n"}},
        {"and row by row, in a loop, through a procedure that calls it", 20,
         "/R { /s exch def s /DataSource get b readstring pop pop } def\n/Rows { 4 {\n"
         "dup R\n} repeat pop } def\n<< /DataSource currentfile /ASCIIHexDecode filter >> Rows\n"
         "00112233445566778899aabbccddeeff>\n",
         "/R { /s exch def s /DataSource get b readstring pop pop } def/Rows { 4 {dup R} repeat pop }"
         " def<< /DataSource currentfile /ASCIIHexDecode filter >> Rows00112233445566778899aabbccddeeff>",
         {">> Rows\r\n"}},
        {"an image inside a loop whose '}' stands on a line of its own draws: its data begins "
         "behind the name that runs it",
         16,
         "/D { 2 { image\n} repeat } def\n/f currentfile /ASCII85Decode filter def\n"
         "<< /DataSource f >> D\nab%cdefghijklmnopqrstu~>\n",
         "/D { 2 { image} repeat } def/f currentfile /ASCII85Decode filter def"
         "<< /DataSource f >> Dab%cdefghijklmnopqrstu~>",
         {" f >> D\r\nab%c"}},
        {"readstring redefined as a reader of hex chunks, run by an image's procedures", 20,
         "/one 1 string def\n/readchunk { currentfile one readhexstring pop 0 get\n"
         "3 copy getinterval currentfile exch readhexstring pop pop add } bind def\n"
         "/readstring { 0 { readchunk 2 copy exch length ge { exit } if } loop pop } bind def\n"
         "2 1 8 [2 0 0 1 0 0] { r readstring } { g readstring } { b readstring } true 3 colorimage\n"
         "010a010b020c0d010e0f\nQ\n",
         "/one 1 string def/readchunk { currentfile one readhexstring pop 0 get"
         "3 copy getinterval currentfile exch readhexstring pop pop add } bind def"
         "/readstring { 0 { readchunk 2 copy exch length ge { exit } if } loop pop } bind def"
         "2 1 8 [2 0 0 1 0 0] { r readstring } { g readstring } { b readstring } true 3 colorimage"
         "010a010b020c0d010e0fQ",
         {"\r\nQ\r\n"}},
        {"a procedure that reads by byte count is only defined: nothing is read",
         80,
         "/p { currentfile s readstring pop } def\n(x) show\n",
         "/p { currentfile s readstring pop } def(x) show",
         {}},
        {"currentfile in a string or a comment reads nothing",
         80,
         "(currentfile eexec) show % currentfile readstring\n%x\n",
         "(currentfile eexec) show ",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = converted(c.input, c.line_length);
        EXPECT_EQ(without_line_ends(output), c.text);
        EXPECT_EQ(output.find("\\\r\n"), std::string::npos) << "no continuation in data";
        for (const std::string& line : c.lines)
            EXPECT_NE(output.find(line), std::string::npos) << line;
        EXPECT_EQ(err.str(), "");
        EXPECT_TRUE(done());
    }
}

TEST_F(DataFinderTest, DataLongerThanTheLineIsBrokenWithPlainLineEnds)
{
    // No line of the data that has no blank reaches the line length.
    const std::string data = "0123456789abcdef0123456789abcdef0123456789abcdef";
    const std::string output = converted("currentfile eexec\n" + data + "\ncleartomark\n", 20);
    size_t start = output.find("eexec\r\n") + 7;
    const size_t stop = output.find("cleartomark");
    while (start < stop) {
        const size_t end = output.find("\r\n", start);
        EXPECT_LT(end - start + 2, 22u) << output.substr(start, end - start);
        start = end + 2;
    }
    EXPECT_TRUE(done());
}

TEST_F(DataFinderTest, AHexStringIsBrokenAsTheLastResort)
{
    // A hexadecimal string in the code, not read from the file: where it has
    // no blank, a plain line end goes inside; a blank is taken first.
    const std::string output = converted("<0123456789abcdef0123 4567> pop\n", 12);
    EXPECT_EQ(without_line_ends(output), "<0123456789abcdef0123 4567> pop");
    EXPECT_EQ(output.substr(0, 12), "<012345678\r\n") << "10 bytes and CR LF: the limit";
    EXPECT_NE(output.find("\r\n3 4567>\r\n"), std::string::npos) << "the blank comes first";
    EXPECT_TRUE(done());
}

struct GiveUpCase {
    const char* name;
    std::string input;
    std::string written;  // what stands in the output before the file was given up
    std::string what;
};

TEST_F(DataFinderTest, DataThatIsGivenUp)
{
    const std::string byte_count =
        "data that it reads itself by byte count (readstring, SubFileDecode)";
    const std::string binary = "binary data that it reads itself (eexec in binary form, or a "
                               "binary filter on currentfile)";
    const std::string binary_bytes = "a byte from 128 to 159 outside strings and comments (a "
                                     "binary token, or binary data)";
    const std::string unknown = "data that it reads itself in a way that Norvo does not know";
    const std::vector<GiveUpCase> cases = {
        {"readstring where image runs it", "/a 1 def\n{ currentfile s readstring pop } image\nx\n",
         "/a 1 def\r\n", byte_count},
        {"SubFileDecode on the file", "/a 1 def\ncurrentfile 0 (%%EOF) /SubFileDecode filter\n",
         "/a 1 def\r\n", byte_count},
        {"a subfile to the second ~>", "/a 1 def\ncurrentfile 2 (~>) /SubFileDecode filter "
         "/ASCII85Decode filter\n", "/a 1 def\r\n", byte_count},
        {"a subfile to the first ~> read by byte count",
         "/a 1 def\ncurrentfile 1 (~>) /SubFileDecode filter s readstring\n", "/a 1 def\r\n",
         byte_count},
        {"an end string that only ends with ~>",
         "/a 1 def\ncurrentfile 1 (a~>) /SubFileDecode filter /ASCII85Decode filter\n",
         "/a 1 def\r\n", byte_count},
        {"a procedure that reads by byte count, run",
         "/p { currentfile exch () /SubFileDecode filter } def\n10 p\n",
         "/p { currentfile exch () /SubFileDecode filter } def\r\n", byte_count},
        {"a procedure whose name went with the line before, run",
         "/p\n{ currentfile s readstring pop } def\np\n",
         "/p\r\n{ currentfile s readstring pop } def\r\n", byte_count},
        // Not /a's procedure: a line of two literals names none, and rd
        // reads 8 bytes of "% 123456" behind it.
        {"a line of two literals before a reader's procedure",
         "/a /rd\n{ currentfile 8 string readstring pop } def\nrd % 123456\npop\n", "/a /rd\r\n", byte_count},
        {"a binary filter on the file", "currentfile /FlateDecode filter\n", "", binary},
        {"eexec in binary form", "currentfile eexec\n\xA0\xA1\xA2\xA3\n", "currentfile eexec\r\n",
         binary},
        {"eexec in binary form that begins with a byte from 128 to 159",
         "currentfile eexec\n\x80\x81\x82\x83\n", "currentfile eexec\r\n", binary_bytes},
        {"raw image data from the file itself", "<< /DataSource currentfile >> image\n", "",
         unknown},
        // How many chunks an image reads through a filter made anew at each
        // call, only their decoding says: the data of the first is all
        // that Norvo can tell, and the second's "~>" gives the file up.
        {"a new ASCII85 filter for each row of an image",
         "/p { currentfile /ASCII85Decode filter r readstring } def\n"
         "{ p pop } image\n87cUR~>\n87cUR~>\n",
         "/p { currentfile /ASCII85Decode filter r readstring } def\r\n"
         "{ p pop } image\r\n87cUR~>\r\n",
         "ASCII85 data that it reads itself, and Norvo cannot tell where that data begins"},
        {"readline outside procedures", "currentfile s readline\n%x\n", "",
         "lines that it reads itself with readline"},
        {"the file stored under a name and read by byte count",
         "/f currentfile def\nf s readstring\nabc\n", "/f currentfile def\r\n",
         "data that it reads itself by byte count (readstring, SubFileDecode)"},
        {"ASCII85 data on the line of the image that reads it",
         "currentfile /ASCII85Decode filter image abc\ndef~>\n", "",
         "ASCII85 data that it reads itself on the line of the code that reads it"},
        {"what stands where the data should begin is no ASCII85 data",
         "currentfile /ASCII85Decode filter image\n{ab} def ~>\n",
         "currentfile /ASCII85Decode filter image\r\n",
         "a byte inside ASCII85 data that ASCII85 data cannot hold (the decoder stops there)"},
        {"an ASCII85 string in code holding a byte that ASCII85 cannot hold",
         "/a 1 def\n<~ab{c~> pop\n", "/a 1 def\r\n",
         "a byte inside ASCII85 data that ASCII85 data cannot hold (the decoder stops there)"},
        // Ghostscript stops at "~ >" with a syntax error but takes "~" and a
        // line end and ">" for the string's end: no reading of a lone '~'
        // is sure, and the rest of the line could be code or string.
        {"an ASCII85 string in code with a blank between its '~' and '>'",
         "/a 1 def\n<~9jqo~ >^%c(~> def <</y 1>>\n", "/a 1 def\r\n",
         "a byte inside ASCII85 data that ASCII85 data cannot hold (the decoder stops there)"},
        {"an ASCII85 string in code whose '~' ends a line before its '>'",
         "/a 1 def\n<~9jqo~\n> (a b) pop\n", "/a 1 def\r\n",
         "a byte inside ASCII85 data that ASCII85 data cannot hold (the decoder stops there)"},
        {"an ASCII85 string in code with a '~' inside its characters",
         "/a 1 def\n<~9j~qo~> pop\n", "/a 1 def\r\n",
         "a byte inside ASCII85 data that ASCII85 data cannot hold (the decoder stops there)"},
        {"ASCII85 data of the file with a byte above 127 behind good groups",
         "currentfile /ASCII85Decode filter image\n9jqo^BlbD-B z \xE9~>\n",
         "currentfile /ASCII85Decode filter image\r\n",
         "a byte inside ASCII85 data that ASCII85 data cannot hold (the decoder stops there)"},
        {"a line read back behind the data is too long to keep whole",
         "/lines { { currentfile b readline pop } exec } def\n/draw { image lines } def\n"
         "/f currentfile /ASCII85Decode filter def\n<< /DataSource f >> draw\nab~>\n"
         "%-EOD- and much more than the line length can hold, which breaks it\n",
         "/lines { { currentfile b readline pop } exec } def\r\n/draw { image lines } def\r\n"
         "/f currentfile /ASCII85Decode filter def\r\n<< /DataSource f >> draw\r\nab~>\r\n",
         "a line that it reads itself with readline, longer than the line length"},
    };
    for (const GiveUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(converted(c.input, 60), c.written);
        EXPECT_EQ(err.str().substr(0, cannot(c.what).size()), cannot(c.what)) << err.str();
        EXPECT_EQ(err.str().substr(err.str().size() - 3), ")!\n");
        EXPECT_FALSE(done());
    }
}

// readhexstring reads every hex digit of a comment inside or behind its data
// (it skips all other characters), the interpreter's scanner skips the
// comment: a comment there stays as it stands, up to the next line of code.
TEST_F(DataFinderTest, ACommentInsideOrBehindReadhexstringDataStays)
{
    const std::vector<Case> cases = {
        {"a comment right behind the digits", 60,
         "/s 7 string def currentfile s readhexstring\n0a0b0c0d0e%c\nadd pop\n",
         "/s 7 string def currentfile s readhexstring0a0b0c0d0e%cadd pop",
         {"0a0b0c0d0e%c\r\n"}},
        {"comment lines inside the data, behind blanks, and behind its last digits", 60,
         "{ currentfile s readhexstring pop } image\n0a0b\n   % cafe\n%face\n0c0d % be\n% ad\nQ % gone\n",
         "{ currentfile s readhexstring pop } image0a0b   % cafe%face0c0d % be% adQ ",
         {"\r\n   % cafe\r\n%face\r\n0c0d % be\r\n% ad\r\nQ \r\n"}},
        {"a comment inside eexec data stays too: eexec stops at its '%' with an error "
         "(unless what it decrypted closed the file before), so it must be there to stop at", 60,
         "currentfile eexec\n0123456789abcdef\n% kept\ncleartomark\n",
         "currentfile eexec0123456789abcdef% keptcleartomark", {"% kept\r\n"}},
        {"behind data read through /ASCIIHexDecode, whose '>' ends it", 60,
         "/h { << /DataSource currentfile /ASCIIHexDecode filter >> image } def\nh\n"
         "0123456789abcdef>\n% gone\n",
         "/h { << /DataSource currentfile /ASCIIHexDecode filter >> image } defh"
         "0123456789abcdef>",
         {}},
    };
    expect_converted(cases);
}

TEST_F(DataFinderTest, ACommentOfReadhexstringDataThatCannotStayGivesTheFileUp)
{
    const std::string hex_comment = "a comment inside hex data that it reads itself with "
                                    "readhexstring, which Norvo cannot keep as it stands";
    const std::vector<GiveUpCase> cases = {
        {"a comment on the line of the code that begins the data",
         "/s 4 string def\n{ currentfile s readhexstring pop } image % cafe\n0a0b0c0d\n",
         "/s 4 string def\r\n", hex_comment},
        {"a comment behind the data longer than the line length",
         "{ currentfile s readhexstring pop } image\n0a0b\n"
         "% a comment much longer than the line length, which would have to be broken\n",
         "{ currentfile s readhexstring pop } image\r\n0a0b\r\n", hex_comment},
    };
    for (const GiveUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(converted(c.input, 60), c.written);
        EXPECT_EQ(err.str().substr(0, cannot(c.what).size()), cannot(c.what)) << err.str();
        EXPECT_FALSE(done());
    }
}

// /ASCIIHexDecode stops at a '%' inside its data with an error (Ghostscript
// reads on from the '%', taking the comment for code's): taken out, the
// comment would let the decoder read on into what follows, the code behind
// the data ("0 0 moveto" gives it two digits). The comment stays whole, up
// to its line end; behind it the data has ended, and a comment on a later
// line is code's.
TEST_F(DataFinderTest, ACommentThatStopsAsciiHexDecodeDataStays)
{
    const std::string reader = "/h currentfile /ASCIIHexDecode filter def\n<< /DataSource h >> image\n";
    const std::string begun = "/h currentfile /ASCIIHexDecode filter def<< /DataSource h >> image";
    const std::vector<Case> cases = {
        {"a comment line behind the data", 60, reader + "4142 4344\n%%EndData\n0 0 moveto\n% gone\n",
         begun + "4142 4344%%EndData0 0 moveto", {"%%EndData\r\n"}},
        {"a comment behind digits", 60, reader + "4142 % x\n4546>\n", begun + "4142 % x4546>",
         {"4142 % x\r\n"}},
        {"a comment inside the data, where the decoder stops too", 60,
         reader + "4142\n% cafe\n4546>\n", begun + "4142% cafe4546>", {"% cafe\r\n"}},
    };
    expect_converted(cases);
}

TEST_F(DataFinderTest, ACommentThatStopsAsciiHexDecodeDataAndCannotStayGivesTheFileUp)
{
    const std::string what = "a comment inside hex data that it reads itself through "
                             "/ASCIIHexDecode, which Norvo cannot keep as it stands";
    const std::vector<GiveUpCase> cases = {
        {"a comment right behind the code that begins the data",
         "/p { << /DataSource currentfile /ASCIIHexDecode filter >> image } def\np % draws\n4142>\n",
         "/p { << /DataSource currentfile /ASCIIHexDecode filter >>\r\n image } def\r\n", what},
        {"a comment behind the data longer than the line length",
         "/h currentfile /ASCIIHexDecode filter def\n<< /DataSource h >> image\n4142\n"
         "% a comment much longer than the line length, which would have to be broken\n",
         "/h currentfile /ASCIIHexDecode filter def\r\n<< /DataSource h >> image\r\n4142\r\n", what},
    };
    for (const GiveUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(converted(c.input, 60), c.written);
        EXPECT_EQ(err.str().substr(0, cannot(c.what).size()), cannot(c.what)) << err.str();
        EXPECT_FALSE(done());
    }
}

// A procedure set as ps2write writes one: stream reads the bytes that the
// dictionary before it counts.
const std::string pdf_reader =
    "/stream { dup /Length get currentfile exch () /SubFileDecode filter pop } bind def\n"
    "/endstream { } def\n";

// The stream of a conversion's output: the count that its dictionary
// says, the bytes that many behind "stream" and its line end, and whether
// a line end and endstream follow them.
struct OutputStream {
    bool found = false;
    std::string bytes;
    bool ends_right = false;
};

OutputStream stream_in(const std::string& out)
{
    OutputStream s;
    const size_t dict = out.find("<<");
    if (dict == std::string::npos) return s;
    const size_t at = out.find("/Length ", dict);
    const size_t body = out.find("stream\r\n", at);
    if (at == std::string::npos || body == std::string::npos) return s;
    const size_t count = std::stoul(out.substr(at + 8));
    const size_t from = body + 8;
    s.found = from + count <= out.size();
    if (!s.found) return s;
    s.bytes = out.substr(from, count);
    const std::string rest = out.substr(from + count);
    s.ends_right = rest.rfind("endstream", 0) == 0 || rest.rfind("\r\nendstream", 0) == 0;
    return s;
}

bool lines_fit(const std::string& out, size_t length)
{
    size_t from = 0;
    for (size_t lf = out.find('\n'); lf != std::string::npos; lf = out.find('\n', from)) {
        if (lf + 1 - from > length) return false;
        from = lf + 1;
    }
    return out.size() - from <= length;
}

struct StreamCase {
    const char* name;
    uint16_t line_length;
    std::string input;   // behind the procedure set
    std::string text;    // the stream's bytes without line ends
    std::string whole;   // a line of the stream that stands whole, line end included
    std::string output;  // when not empty: the whole output behind the procedure set
};

TEST_F(DataFinderTest, CountedStreamsConvertAndSayTheirNewLength)
{
    const std::string a85_line(70, 'A');
    const std::vector<StreamCase> cases = {
        {"content: line ends become CR LF and the count grows with them", 60,
         "<</Length 4>>stream\nq\nQ\nendstream\n", "qQ", "Q\r\n",
         "<</Length 6>>stream\r\nq\r\nQ\r\nendstream\r\n"},
        {"the blanks behind the number make room for more digits", 60,
         "<</Length 9   >>stream\n1 0 0 RG\nendstream\n", "1 0 0 RG", "1 0 0 RG\r\n",
         "<</Length 10  >>stream\r\n1 0 0 RG\r\nendstream\r\n"},
        {"a count that leaves the line end before endstream outside", 60,
         "<</Length 2>>stream\nq\n\nendstream\n", "q", "q\r\n",
         "<</Length 3>>stream\r\nq\r\n\r\nendstream\r\n"},
        {"CR LF in the original stays CR LF; the count holds it", 60,
         "<</Length 6>>stream\r\nq\r\nQ\r\nendstream\r\n", "qQ", "q\r\n",
         "<</Length 6>>stream\r\nq\r\nQ\r\nendstream\r\n"},
        {"ASCII85 is broken anywhere; nothing in it is a comment or a string", 50,
         "<</Filter/ASCII85Decode/Length 76>>stream\n" + a85_line + "%(\\~>\n" + "endstream\n",
         a85_line + "%(\\~>", "", ""},
        {"content is broken between tokens; a comment and a string stay whole", 30,
         "<</Length 65>>stream\nBT /F1 12 Tf 10 20 Td (a % not a comment) Tj ET\n% a comment here\n"
         "endstream\n",
         "BT /F1 12 Tf 10 20 Td (a % not a comment) Tj ET% a comment here", "% a comment here\r\n",
         ""},
        {"an inline image's ASCII85 data is broken anywhere up to its ~>", 30,
         "<</Length 72>>stream\nBI /W 8 /H 8 /F [/A85] ID\n" + std::string(40, 'z') + "~>\nEI\nendstream\n",
         "BI /W 8 /H 8 /F [/A85] ID" + std::string(40, 'z') + "~>EI", "EI\r\n", ""},
        {"a tab inside a string is written as an escape", 60,
         "<</Length 9>>stream\n(a\tb) Tj\nendstream\n", "(a\\tb) Tj", "(a\\tb) Tj\r\n", ""},
        {"a count of nine digits", 60, "<</Length 000000004>>stream\nq\nQ\nendstream\n", "qQ", "Q\r\n",
         "<</Length 6        >>stream\r\nq\r\nQ\r\nendstream\r\n"},
        // 38 bytes, and a count of two digits behind them: 39 and CR LF.
        {"a count that grows to the line length", 41,
         "<</T (" + std::string(13, 'x') + ") /Length 8>>stream\nq\n1 w\nQ\nendstream\n", "q1 wQ", "1 w\r\n",
         "<</T (" + std::string(13, 'x') + ") /Length 11>>stream\r\nq\r\n1 w\r\nQ\r\nendstream\r\n"},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = converted(pdf_reader + c.input, c.line_length);
        EXPECT_TRUE(done()) << err.str();
        EXPECT_TRUE(lines_fit(out, c.line_length)) << out;
        const OutputStream s = stream_in(out);
        ASSERT_TRUE(s.found) << out;
        EXPECT_TRUE(s.ends_right) << out;
        if (!c.text.empty()) {
            std::string text = without_line_ends(s.bytes);
            // A string continued with a backslash reads without it.
            EXPECT_EQ(text, c.text);
        }
        if (!c.whole.empty()) {
            EXPECT_NE(s.bytes.find(c.whole), std::string::npos) << s.bytes;
        }
        if (!c.output.empty()) {
            ASSERT_EQ(out.substr(0, 4), "/str");
            EXPECT_EQ(out.substr(out.find("<<")), c.output);
        }
    }
}

TEST_F(DataFinderTest, ALongStringInAStreamIsContinuedWhereNoEscapeIsCut)
{
    const std::string out = converted(
        pdf_reader + "<</Length 32>>stream\n(abcdefghijklmnopqrstuvwxyz) Tj\nendstream\n", 25);
    ASSERT_TRUE(done()) << err.str();
    const OutputStream s = stream_in(out);
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.bytes, "(abcdefghijklmnopqrstu\\\r\nvwxyz) Tj\r\n");
}

// What a reader of counted streams makes of the file is told by the token
// right before /SubFileDecode as the reader read it, across line ends and
// comments: only an empty string behind "currentfile exch" counts the
// stream by its /Length; an end string of any form, a string that holds a
// byte, an operand that a stack operator moved or anything else gives the
// file up.
TEST_F(DataFinderTest, TheOperandBeforeSubFileDecodeIsTheTokenRead)
{
    const std::string byte_count = "data that it reads itself by byte count";
    const std::string unknown = "data that it reads itself in a way that Norvo does not know";
    struct OperandCase {
        const char* operands;  // between "currentfile exch" and "/SubFileDecode"
        std::string what;      // empty: read as a counted stream
    };
    const std::vector<OperandCase> cases = {
        {"()", ""},
        {"<>", ""},
        {"< \n >", ""},
        {"<~~>", ""},
        {"<~ \n~>", ""},
        {"(\\\n)", ""},
        {"(\\\r\n)", ""},
        {"(\\\n\\\n)", ""},
        {"() % a comment\n", ""},
        {"(\n)", byte_count},
        {"(\n\n)", byte_count},
        {"( )", byte_count},
        {"(~>)", byte_count},
        {"<7E3E>", byte_count},
        {"<~@:~>", byte_count},
        {"(a\n)", byte_count},
        {"(\n) % a comment\n", byte_count},
        {"() pop <41>", byte_count},
        {"<41> pop ()", byte_count},
        {"() pop ()", byte_count},
        {"() <41> pop", byte_count},
        {"s", byte_count},
        {"() s", byte_count},
        {"() dup", byte_count},
        {"{ () }", unknown},
    };
    for (const OperandCase& c : cases) {
        SCOPED_TRACE(c.operands);
        const std::string reader = std::string("/stream { dup /Length get currentfile exch ") + c.operands +
                                   " /SubFileDecode filter pop } bind def\n/endstream { } def\n";
        const std::string out = converted(reader + "<</Length 4>>stream\nq\nQ\nendstream\n", 60);
        if (c.what.empty()) {
            EXPECT_TRUE(done()) << err.str();
            EXPECT_NE(out.find("<</Length 6>>stream\r\nq\r\nQ\r\nendstream\r\n"), std::string::npos) << out;
        } else {
            EXPECT_FALSE(done());
            EXPECT_NE(err.str().find(c.what), std::string::npos) << err.str();
        }
    }
}

TEST_F(DataFinderTest, CountedStreamsThatAreGivenUp)
{
    const std::string byte_count =
        "data that it reads itself by byte count (readstring, SubFileDecode)";
    const std::string counted_binary =
        "binary data that it reads itself by byte count (a stream read by its /Length)";
    const std::vector<GiveUpCase> cases = {
        {"binary bytes in a content stream", "<</Length 4>>stream\nq\x80\x81\n\nendstream\n", "",
         counted_binary},
        {"a Control-D in a content stream", "<</Length 4>>stream\nq \x04\n\nendstream\n", "",
         counted_binary},
        // The scanner's look behind the line end removes these; the count
        // would no longer hold.
        {"a Control-D as the stream's first byte", "<</Length 4>>stream\n\x04q\n\nendstream\n", "",
         counted_binary},
        {"a Control-D behind a CR line end", "<</Length 4>>stream\r\x04q\r\rendstream\r", "",
         counted_binary},
        {"a Control-D between the CR and LF of the line end",
         "<</Length 4>>stream\r\x04\nq\n\nendstream\n", "", counted_binary},
        {"a binary filter", "<</Filter/FlateDecode/Length 4>>stream\nabc\n\nendstream\n", "",
         counted_binary},
        {"an inline image whose data is not ASCII85",
         "<</Length 22>>stream\nBI /W 1 /H 1 ID\nxy\nEI\nendstream\n", "", counted_binary},
        {"ASCII85 with a byte that is none", "<</Filter/A85/Length 5>>stream\nab{~>\nendstream\n",
         "", counted_binary},
        {"a count that is no number", "<</Length 7 0 R>>stream\nq\nendstream\n", "", byte_count},
        {"a count that ends elsewhere than at endstream",
         "<</Length 2>>stream\nq Q\nendstream\n", "", byte_count},
        {"a count that ends a line short of endstream",
         "<</Length 2>>stream\nq\nQ Q Q Q Q\nendstream\n", "", byte_count},
        {"stream not alone at the end of its line", "<</Length 2>>stream q\nendstream\n", "",
         byte_count},
        // The body begins behind "stream " (Ghostscript reads "ab"), not
        // behind the line end, where the count would fit too.
        {"code behind the reading name, its count fitting the next line",
         "<</Length 2>>stream abcdef\nQ\nendstream\n", "", byte_count},
        {"a comment behind the reading name, which the body would lose",
         "<</Length 2>>stream % comment\nq\nendstream\n", "", byte_count},
        // 38 bytes at 40: the count that grows to two digits no longer fits.
        {"a count that grows past the line length",
         "<</T (" + std::string(13, 'x') + ") /Length 8>>stream\nq\n1 w\nQ\nendstream\n", "", byte_count},
        {"a reader run without a dictionary before it", "4 stream\nq Q\nendstream\n", "",
         byte_count},
        {"a content line that no break can shorten",
         "<</Length 66>>stream\n% a comment far longer than the line that cannot be broken at all\n"
         "\nendstream\n",
         "", "a line that cannot be broken"},
    };
    for (const GiveUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = converted(pdf_reader + c.input, 40);
        // Nothing of the dictionary or the stream stands in the output.
        EXPECT_EQ(out.find("<<"), std::string::npos) << out;
        // Only a line that cannot be broken is told before the give-up
        // line: the line and the least length that breaks it.
        const std::string said = err.str();
        const bool told = c.what == "a line that cannot be broken";
        const size_t at = told ? said.find("\nCannot convert") : 0;
        ASSERT_NE(at, std::string::npos) << said;
        EXPECT_EQ(said.substr(at, cannot(c.what).size()), cannot(c.what)) << said;
        if (told) {
            EXPECT_EQ(said.find("\nUnable to split line!!\nOffending line:\n% a comment"), 0u);
        }
        EXPECT_FALSE(done());
    }
}

// A procedure behind a literal name inside the reader, with no def behind
// it, may be stored there (store, put) and run only later: what the stream's
// name reads is then not sure, and the stream is given up. A nameless one
// (if, exec) reads where it stands, and one defined by def and called reads
// through its name.
TEST_F(DataFinderTest, ACountReadInAProcedureThatMayOnlyBeStoredGivesTheStreamUp)
{
    const std::string read = "currentfile exch () /SubFileDecode filter pop";
    struct ReaderCase {
        std::string body;  // the body of stream
        bool converts;
    };
    const std::vector<ReaderCase> cases = {
        {"dup /Length get /rd { " + read + " } store", false},
        {"dup /Length get currentdict /rd { " + read + " } put", false},
        {"dup /Length get /rd { " + read + " } bind store", false},
        // The fuzzer's: a name that Norvo does not know behind the procedure.
        {"dup /Ltream { dup /Length get " + read + " } brentfile", false},
        // The procedure closed by the reader's own brace.
        {"dup /Length get /rd { " + read + " }", false},
        {"dup /Length get { " + read + " } exec", true},
        {"dup /Length get true { " + read + " } if", true},
        {"dup /Length get /rd { " + read + " } def rd", true},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string out = converted("/stream { " + c.body + " } bind def\n/endstream { } def\n"
                                          "<</Length 4>>stream\nq\nQ\nendstream\n",
                                          60);
        EXPECT_EQ(done(), c.converts) << err.str();
        if (c.converts) {
            EXPECT_NE(out.find("<</Length 6>>stream\r\nq\r\nQ\r\nendstream\r\n"), std::string::npos) << out;
        } else {
            EXPECT_NE(err.str().find("by byte count (readstring"), std::string::npos) << err.str();
        }
    }
}

// A reader by count defined inside a procedure is defined whenever that one
// runs, before or after another definition of its name: where there is
// one, the name may read a stream by its count or not, and its stream is
// given up. Defined once, inside or not, it reads as any reader.
TEST_F(DataFinderTest, AReaderByCountDefinedInsideAProcedureAndDefinedOtherwiseGivesTheStreamUp)
{
    const std::string reader = "{ dup /Length get currentfile exch () /SubFileDecode filter pop } bind def";
    const std::string stream = "<</Length 4>>stream\nq\nQ\nendstream\n";
    const std::vector<std::pair<std::string, bool>> cases = {
        // The fuzzer's: the outer procedure has the reader's own name.
        {"/stream { /stream " + reader + " } bind def\nstream\n", false},
        {"/setup { /stream " + reader + " } def\nsetup\n/stream { pop } def\n", false},
        {"/setup { /stream " + reader + " } def\n/stream { pop } def\nsetup\n", false},
        // Defined before: until setup runs, stream only pops.
        {"/stream { pop } def\n/setup { /stream " + reader + " } def\n", false},
        {"/stream " + reader + "\n/setup { /stream " + reader + " } def\n", true},
        // A procedure of the reader's name that no def defines may be stored
        // under it: the fuzzer's, inside another procedure, and at the top level.
        {"/setup { /stream " + reader + " /stream { pop } pop } def\n", false},
        {"/stream " + reader + "\n/stream { pop } store\n", false},
        {"/setup { /stream { dup /Length get currentfile exch () /SubFileDecode filter pop } nd } def\n", false},
        // The same for a procedure that reads bytes by a count of its own
        // (the fuzzer's) or with readstring: stored under the name, it reads
        // the stream's bytes as they stand.
        {"/setup { /stream { pop currentfile 5 <> /SubFileDecode filter pop } nd } def\n", false},
        {"/setup { /stream { pop currentfile 5 string readstring pop pop } nd } def\n", false},
        {"/setup { /stream " + reader + " } def\nsetup\n", true},
        {"/stream { pop } def\n/stream " + reader + "\n", true},
    };
    for (const auto& [setup, converts] : cases) {
        SCOPED_TRACE(setup);
        const std::string out = converted(setup + "/endstream { } def\n" + stream, 60);
        EXPECT_EQ(done(), converts) << err.str();
        if (converts) {
            EXPECT_NE(out.find("<</Length 6>>stream\r\nq\r\nQ\r\nendstream\r\n"), std::string::npos) << out;
        } else {
            EXPECT_NE(err.str().find("by byte count (readstring"), std::string::npos) << err.str();
        }
    }
}

TEST_F(DataFinderTest, AReaderThatOnlyNamesSubFileDecodeWithAnEndStringIsNoCountedReader)
{
    converted("/rd { dup /Length get currentfile exch (~>) /SubFileDecode filter } def\n"
              "<</Length 2>>rd\nq\n\nendstream\n",
              60);
    EXPECT_FALSE(done());
    EXPECT_NE(err.str().find("by byte count (readstring"), std::string::npos) << err.str();
}

TEST_F(DataFinderTest, AProcedureThatRunsAtOnceIsFollowed)
{
    const std::vector<Case> cases = {
        {"{ ... } exec: the ASCII85 data behind it keeps a line that begins with %", 60,
         "{ currentfile /ASCII85Decode filter /FlateDecode filter false 3 colorimage } exec\n"
         "%abc\n~>\n",
         "{ currentfile /ASCII85Decode filter /FlateDecode filter false 3 colorimage } exec"
         "%abc~>",
         {"%abc\r\n"}},
        {"procedures that call procedures that read hex data, inside for and repeat", 30,
         "/hb { currentfile s readhexstring pop 0 get } bind def\n"
         "/row { 0 1 7 { r exch hb put } for r } bind def\n/blk { 1 { row } repeat } def\n"
         "{ blk } image\n0a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d\n%not a comment\n",
         "/hb { currentfile s readhexstring pop 0 get } bind def"
         "/row { 0 1 7 { r exch hb put } for r } bind def/blk { 1 { row } repeat } def"
         "{ blk } image0a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d%not a comment",
         {"\r\n%not a comment\r\n"}},
        {"a procedure named on the line before its brace, defined and never run", 60,
         "/rd\n{ currentfile s readline pop } bind def\n(ok) show\n",
         "/rd{ currentfile s readline pop } bind def(ok) show", {"(ok) show\r\n"}},
        {"bind exec", 60,
         "{ currentfile /ASCII85Decode filter false 3 colorimage } bind exec\n%ab(c\n~>\n",
         "{ currentfile /ASCII85Decode filter false 3 colorimage } bind exec%ab(c~>",
         {"%ab(c\r\n"}},
    };
    expect_converted(cases);
}

}  // namespace

TEST_F(DataFinderTest, AProcedureSetsReadersThatNeverRunDoNotGiveTheFileUp)
{
    const std::vector<Case> cases = {
        {"a font-map reader defined inside the procedure that sets up the job", 60,
         "/setup { /rdmap { currentfile s readline pop } bind def } bind def\nsetup\n% c\n(ok) show\n",
         "/setup { /rdmap { currentfile s readline pop } bind def } bind def" "setup(ok) show",
         {"(ok) show\r\n"}},
        {"a job-control filter defined in a procedure set's dictionary", 60,
         "/JobProcs 4 dict def JobProcs begin\n"
         "/jcf { currentfile /ASCII85Decode filter cvx exec } bind def\n"
         "/init { /jcl { currentfile s readline pop pop } def } def\nend\n"
         "JobProcs begin init end\n(ok) show\n",
         "/JobProcs 4 dict def JobProcs begin"
         "/jcf { currentfile /ASCII85Decode filter cvx exec } bind def"
         "/init { /jcl { currentfile s readline pop pop } def } def" "end"
         "JobProcs begin init end(ok) show",
         {"(ok) show\r\n"}},
        {"a hex reader in an image dictionary", 60,
         "<< /DataSource { currentfile s readhexstring pop } /Width 8 >> image\n0a1b\n",
         "<< /DataSource { currentfile s readhexstring pop } /Width 8 >> image0a1b", {}},
    };
    expect_converted(cases);
}

TEST_F(DataFinderTest, AReaderThatMayRunUnderANameNorvoDoesNotKnowGivesTheFileUp)
{
    const std::string lines = "lines that it reads itself with readline";
    const std::vector<GiveUpCase> cases = {
        {"stored with put", "userdict /rd { currentfile s readline pop } put\nrd\n%x\n", "", lines},
        {"inside a dictionary that begins",
         "<< /rd { currentfile s readline pop } >> begin\nrd\n%x\n", "", lines},
        {"inside an array made a procedure", "/rd [ { currentfile s readline pop } ] cvx def\n",
         "", lines},
        {"its name handed on with load", "/r { currentfile s readline pop } def\n/rd /r load def\n",
         "/r { currentfile s readline pop } def\r\n", lines},
        {"a procedure that defines a reader and runs it",
         "/setup { /rd { currentfile s readline pop } def rd } def\nsetup\n%x\n",
         "/setup { /rd { currentfile s readline pop } def rd } def\r\n", lines},
        {"a reader run by if inside a procedure that runs",
         "/setup { { currentfile s readline pop } if } def\ntrue setup\n%x\n",
         "/setup { { currentfile s readline pop } if } def\r\n", lines},
    };
    for (const GiveUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(converted(c.input, 60), c.written);
        EXPECT_EQ(err.str().substr(0, cannot(c.what).size()), cannot(c.what)) << err.str();
        EXPECT_FALSE(done());
    }
}

// The file kept under a name (/src currentfile def), and lines read with
// readline before the ASCII85 data that an image reads through a filter on
// that name: the lines stay whole, the data behind them may be broken.
TEST_F(DataFinderTest, TheFileKeptUnderANameAndTheLinesReadBeforeItsData)
{
    const std::string prolog =
        "/buf 64 string def\n"
        "/draw { << /DataSource pixel_stream /ASCII85Decode filter >> image } def\n"
        "/show { /pixel_stream currentfile def currentfile buf readline pop pop\n"
        "  pixel_stream buf readline pop pop draw } def\n";
    const std::string run = "abcdefghijklmnopqrstu";
    const std::string data = run + run + run + run + run + "~>\n";
    struct LinesCase {
        const char* name;
        uint16_t line_length;
        std::string input;
        std::vector<std::string> lines;  // lines the output holds whole
    };
    const std::vector<LinesCase> cases = {
        {"two lines counted (the filter made in a procedure defined before the name holds the "
         "file): kept whole; the data behind them broken",
         80, prolog + "show\n0 0 100 100 and more 26\nlast line\n" + data,
         {"\r\nshow\r\n0 0 100 100 and more 26\r\nlast line\r\n"}},
        {"the same with CR LF line ends", 80,
         "/buf 64 string def\r\n/draw { << /DataSource pixel_stream /ASCII85Decode filter >> "
         "image } def\r\n/show { /pixel_stream currentfile def currentfile buf readline pop pop "
         "pixel_stream buf readline pop pop draw } def\r\nshow\r\n0 0 100 100 and more 26\r\n"
         "last line\r\n" + data,
         {"\r\nshow\r\n0 0 100 100 and more 26\r\nlast line\r\n"}},
        {"a count that Norvo cannot tell (readline in a branch): every line up to the data's "
         "end stays whole",
         80,
         "/buf 64 string def\n/show { /f currentfile def f buf readline pop pop\n"
         "  true { f buf readline pop pop } if << /DataSource f /ASCII85Decode filter >> image "
         "} def\nshow\n0 0\n1 1\n" + run + run + "~>\n",
         {"\r\nshow\r\n0 0\r\n1 1\r\n" + run + run + "~>\r\n"}},
    };
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = converted(c.input, c.line_length);
        EXPECT_EQ(without_line_ends(output), without_line_ends(c.input));
        for (const std::string& line : c.lines) EXPECT_NE(output.find(line), std::string::npos);
        EXPECT_EQ(err.str(), "");
        EXPECT_TRUE(done());
    }
    // The data behind the counted lines is broken, as any ASCII85 data.
    const std::string broken = converted(cases[0].input, 80);
    EXPECT_NE(broken.find("\r\nlast line\r\n" + run + run + run), std::string::npos) << broken;
    EXPECT_EQ(broken.find(run + run + run + run + run), std::string::npos) << broken;
}

TEST_F(DataFinderTest, TheFileKeptUnderANameIsGivenUpWhereNorvoCannotFollowIt)
{
    const std::string prolog =
        "/buf 64 string def\n/show { /f currentfile def f buf readline pop pop\n"
        "  << /DataSource f /ASCII85Decode filter >> image } def\n";
    const std::string written =
        "/buf 64 string def\r\n/show { /f currentfile def f buf readline pop pop\r\n"
        "  << /DataSource f /ASCII85Decode filter >> image } def\r\nshow\r\n";
    const std::string unknown = "data that it reads itself in a way that Norvo does not know";
    const std::vector<GiveUpCase> cases = {
        {"a line read back longer than the line length",
         prolog + "show\n0 0 100 100 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21\nab~>\n",
         written, "a line that it reads itself with readline, longer than the line length"},
        {"a tab in a line read back", prolog + "show\n0\t0\nab~>\n", written,
         "a line that it reads itself with readline, holding a tab or a Control-D"},
        {"blanks behind the name: the first line read is the rest of its own",
         prolog + "show \t\n0 0\nab~>\n", written.substr(0, written.size() - 6),
         "ASCII85 data that it reads itself on the line of the code that reads it"},
        {"the data ends inside a line counted", prolog + "show\nab~>\n", written,
         "lines that it reads itself with readline"},
        {"its literal name handed on", "/f currentfile def\n/g /f load def\n", "/f currentfile def\r\n",
         unknown},
        {"the stored file stored again", "/f currentfile def\n/g f def\n", "/f currentfile def\r\n",
         unknown},
        {"the stored file handed to a procedure that makes the filter",
         "/mk { /ASCII85Decode filter } def\n/s currentfile mk def\n",
         "/mk { /ASCII85Decode filter } def\r\n", unknown},
        {"readline through the name outside procedures", "/f currentfile def\nf buf readline\nx\n",
         "/f currentfile def\r\n", "lines that it reads itself with readline"},
        {"the stored file read by byte count", "/f currentfile def\nf buf readstring\nabc\n",
         "/f currentfile def\r\n",
         "data that it reads itself by byte count (readstring, SubFileDecode)"},
        {"the stored file itself as an image's data source",
         "/f currentfile def\n<< /DataSource f >> image\nabc\n", "/f currentfile def\r\n",
         unknown},
    };
    for (const GiveUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(converted(c.input, 60), c.written);
        EXPECT_EQ(err.str().substr(0, cannot(c.what).size()), cannot(c.what)) << err.str();
        EXPECT_FALSE(done());
    }
}

// A name computed at run time (cvn) that is looked up or made executable,
// or a string made executable, may run a reader that nothing in the file
// names: where such a reader is defined (before or after), the file is given
// up. A computed name only defined (a font map's names) gives nothing up.
TEST_F(DataFinderTest, AComputedNameThatMayRunAReaderGivesTheFileUp)
{
    const std::string reader = "/rd { currentfile s readline pop } def\n";
    const std::string unknown = "data that it reads itself in a way that Norvo does not know";
    const std::vector<GiveUpCase> cases = {
        {"cvn then load", reader + "(rd) cvn load exec\n%x\n", reader.substr(0, reader.size() - 1) + "\r\n",
         unknown},
        {"cvn then cvx", reader + "(rd) cvn cvx exec\n%x\n", reader.substr(0, reader.size() - 1) + "\r\n",
         unknown},
        {"a string made executable", reader + "(rd) cvx exec\n%x\n",
         reader.substr(0, reader.size() - 1) + "\r\n", unknown},
        {"cvn inside a procedure, the reader defined later",
         "currentfile pop\n/run { cvn load exec } def\n" + reader + "(rd) run\n%x\n",
         "currentfile pop\r\n/run { cvn load exec } def\r\n", unknown},
        {"cvn then get on a dictionary", reader + "userdict (rd) cvn get exec\n%x\n",
         reader.substr(0, reader.size() - 1) + "\r\n", unknown},
    };
    for (const GiveUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(converted(c.input, 60), c.written);
        EXPECT_EQ(err.str().substr(0, cannot(c.what).size()), cannot(c.what)) << err.str();
        EXPECT_FALSE(done());
    }
    const std::string defined_only = reader + "(name) cvn (value) def\n(x) show\n";
    EXPECT_EQ(converted(defined_only, 60), "/rd { currentfile s readline pop } def\r\n(name) cvn "
                                           "(value) def\r\n(x) show\r\n");
    EXPECT_TRUE(done());
}

// A procedure whose body is more than def defines nothing that Norvo knows:
// what it is handed reads nothing, and the hex lines behind the name are
// code, which a line too long for them gives up.
TEST_F(DataFinderTest, AProcedureThatIsNoAliasOfDefDefinesNoReader)
{
    const std::string input =
        "/p {exch def} bind def\n/SB { currentfile s readhexstring pop } p\nSB\n"
        "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff0011\n";
    EXPECT_EQ(converted(input, 60),
              "/p {exch def} bind def\r\n/SB { currentfile s readhexstring pop } p\r\nSB\r\n");
    EXPECT_EQ(err.str().find("\nUnable to split line!!\nOffending line:\n0011"), 0u) << err.str();
    EXPECT_NE(err.str().find(cannot("a line that cannot be broken") + "4)!"), std::string::npos);
    EXPECT_FALSE(done());
}
