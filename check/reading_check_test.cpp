// The output check on pairs of an input and an output: pairs that an
// interpreter reads alike and pairs that it does not, fed whole, in small
// pieces and in every order.
#include "check/reading_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A data mark at the first place in the output where `before` is found.
struct MarkAt {
    // The mark's offset is the first hit of this text in the output, so the text must be long
    // enough not to match earlier. Where it starts decides what belongs to the data: "\r\n0a0b"
    // puts the mark on the CR, so the line end lies inside the stretch, while "0a0b" puts it on
    // the first digit.
    std::string before;
    // True hands the mark to data_begins, false to data_ends.
    bool begins;
    DataKind kind;
};

// Marks a beginning. The kind has no default here, because it decides by which rules the check
// reads the bytes that follow.
MarkAt begins_at(std::string before, DataKind kind) { return {std::move(before), true, kind}; }
// The default kind is the one data_ends itself has: a stretch of lines read back. The end of hex
// data for readhexstring has to name its kind.
MarkAt ends_at(std::string before, DataKind kind = DataKind::lines) { return {std::move(before), false, kind}; }

struct Pair {
    std::string name;
    std::string input;
    std::string output;
    std::vector<MarkAt> marks;
    bool same;
    uint32_t input_line = 0;
    uint32_t output_line = 0;
    size_t line_length = ReadingCheck::any_length;
};

// Lets googletest print a failing parameter by its name. Without it the report would show the raw
// bytes of the object. It is found through the namespace of Pair, so it has to stay in the same
// one.
std::ostream& operator<<(std::ostream& out, const Pair& pair) { return out << pair.name; }

// Defines d as a filter over the file being read, so that "d image" in a pair is followed by
// ASCII85 data. This form goes in front of inputs; its twin below differs in the line end alone
// and goes in front of outputs.
const std::string a85_reader = "/d currentfile /ASCII85Decode filter def\n";
const std::string a85_reader_out = "/d currentfile /ASCII85Decode filter def\r\n";

// Counted streams, read by a procedure of the file's own: each side's count
// is its own; the conversion's marks stand at the output's count and where
// its body begins.
const std::string reader = "/stream { dup /Length get currentfile exch () /SubFileDecode filter pop } bind def\n";
const std::string reader_out =
    "/stream { dup /Length get currentfile exch () /SubFileDecode filter pop } bind def\r\n";
const std::string hello_a85 = "87cURD_*#@Dfor>ARlp-DfTZ)+T~>";
const std::string image_in = "BI /W 1 /F /A85 ID\n" + hello_a85 + "\nEI\n";
const std::string image_out = "BI /W 1 /F /A85 ID\r\n87cURD_*#@\r\nDfor>ARlp-DfTZ)+T~>\r\nEI\r\n";
// A procedure that reads a stream behind a name that does not end its line.
const std::string issue_file =
    "/stream { dup /Length get currentfile exch () /SubFileDecode filter 100 string readstring pop (stream read: ) print == } bind def\n"
    "/endstream { } def\n/cdef { (cdef ran) = } def\n/Q { (Q ran) = } def\n"
    "<</Length 2>>stream abcdef\nQ\nendstream\n";
const std::string issue_output =
    "/stream { dup /Length get currentfile exch () /SubFileDecode filter 100 string\r\n"
    " readstring pop (stream read: ) print == } bind def\r\n"
    "/endstream { } def\r\n/cdef { (cdef ran) = } def\r\n/Q { (Q ran) = } def\r\n"
    "<</Length 3>>stream abcdef\r\nQ\r\nendstream\r\n";
// A procedure that reads a stream through /SubFileDecode to the end string
// <41>, with an empty string popped before it, as an engine that took the
// empty string for the filter's converted it: Ghostscript reads
// (a\nb\n1A2A3A) from the input, (a\r\nb\r\n1A2A3A) from this output.
const std::string end_string_file =
    "%!PS\n/stream { dup /Length get currentfile exch () pop <41> /SubFileDecode filter 100 string readstring pop "
    "(read: ) print == } bind def\n/endstream { } def\n<</Length 3>>stream\na\nb\n1A2A3A4A5A6A\nendstream\n";
const std::string end_string_output =
    "%!PS\r\n/stream { dup /Length get currentfile exch () pop <41> /SubFileDecode filter\r\n"
    " 100 string readstring pop (read: ) print == } bind def\r\n/endstream { } def\r\n"
    "<</Length 3>>stream\r\na\r\nb\r\n1A2A3A4A5A6A\r\nendstream\r\n";
// A reader to the first "~>" of ASCII85 data, which the conversion marks.
const std::string a85_end_reader = "/rd { currentfile 1 (~>) /SubFileDecode filter /ASCII85Decode filter } def\n";
const std::string a85_end_reader_out = "/rd { currentfile 1 (~>) /SubFileDecode filter /ASCII85Decode filter } def\r\n";
std::vector<MarkAt> stream_marks(const std::string& count, const std::string& body, DataKind kind)
{
    return {begins_at(count, DataKind::stream_count), begins_at(body, kind)};
}

std::vector<Pair> alike()
{
    using K = DataKind;
    return {
        {"CountedContentCountsItsNewLineEnds",
         reader + "<</Length 8>>stream\nq\n1 w\nQ\nendstream\n", reader_out + "<</Length 11>>stream\r\nq\r\n1 w\r\nQ\r\nendstream\r\n",
         stream_marks("11>>", "q\r\n1", K::stream_content), true},
        {"CountedContentBrokenBetweenTokensAndInAString",
         reader + "<</Length 23>>stream\nBT (hello world) Tj ET\nendstream\n",
         reader_out + "<</Length 29   >>stream\r\nBT (hello\\\r\n world) Tj\r\n ET\r\nendstream\r\n",
         stream_marks("29 ", "BT", K::stream_content), true},
        {"CountedContentCommentLeftOut", reader + "<</Length 8>>stream\nq % c\nQ\nendstream\n",
         reader_out + "<</Length 7>>stream\r\nq \r\nQ\r\nendstream\r\n", stream_marks("7>>", "q ", K::stream_content), true},
        {"CountedStreamLeavesTheLineEndBeforeEndstreamOut", reader + "<</Length 2>>stream\nq\n\nendstream\n",
         reader_out + "<</Length 3>>stream\r\nq\r\n\r\nendstream\r\n", stream_marks("3>>", "q\r", K::stream_content), true},
        // Runs both files hold alike, the line ends of one CR LF and of
        // the other LF or CR LF, and every other byte read as it comes.
        {"AlikeRunsOfNamesStringsAndArrays", "a 1 (b c) [d] (e(f)g)\n2 3\r\nx\n",
         "a 1 (b c) [d] (e(f)g)\r\n2 3\r\nx\r\n", {}, true},
        {"AlikeRunsAroundAComment", "a b\n% note\nc d\n/e f\n", "a b\r\nc d\r\n/e f\r\n", {}, true},
        {"AlikeRunsAroundABrokenLine", "a b c d e f\ng h\n", "a b c\r\nd e f\r\ng h\r\n", {}, true},
        {"CountedStreamInCrLfInput", reader + "<</Length 6>>stream\r\nq\r\nQ\r\nendstream\r\n",
         reader_out + "<</Length 6>>stream\r\nq\r\nQ\r\nendstream\r\n", stream_marks("6>>", "q\r", K::stream_content), true},
        {"CountedStreamEmpty", reader + "<</Length 0>>stream\nendstream\n", reader_out + "<</Length 0>>stream\r\nendstream\r\n",
         stream_marks("0>>", "endstream", K::stream_content), true},
        {"CountedInlineImageBrokenAnywhere", reader + "<</Length 52>>stream\n" + image_in + "endstream\n",
         reader_out + "<</Length 57>>stream\r\n" + image_out + "endstream\r\n", stream_marks("57>>", "BI", K::stream_content),
         true},
        {"CountedAscii85BrokenAnywhere", reader + "<</Filter/ASCII85Decode/Length 30>>stream\n" + hello_a85 + "\nendstream\n",
         reader_out + "<</Filter/ASCII85Decode/Length 35>>stream\r\n87cURD_\r\n*#@Dfor>ARlp-\r\nDfTZ)+T~>\r\nendstream\r\n",
         stream_marks("35>>", "87cURD_", K::stream_ascii85), true},
        {"CountedHexBrokenAnywhere", reader + "<</Filter/ASCIIHexDecode/Length 9>>stream\n0a 1b 2c>endstream\n",
         reader_out + "<</Filter/ASCIIHexDecode/Length 11>>stream\r\n0a 1b\r\n 2c>endstream\r\n",
         stream_marks("11>>", "0a 1b", K::stream_hex), true},
        // The check finds counted streams by itself, marks or none: the body
        // begins behind the name that reads it and the byte that ends the
        // name, wherever the name stands.
        {"CountedStreamWithoutMarks", reader + "<</Length 8>>stream\nq\n1 w\nQ\nendstream\n",
         reader_out + "<</Length 11>>stream\r\nq\r\n1 w\r\nQ\r\nendstream\r\n", {}, true},
        {"BodyBehindTheBlankThatEndsTheName", reader + "<</Length 2>>stream \nq\nendstream\n",
         reader_out + "<</Length 3>>stream \r\nq\r\nendstream\r\n", {}, true},
        {"BodyOnTheLineOfTheName", reader + "<</Length 4>>stream q Q\nendstream\n",
         reader_out + "<</Length 5>>stream q Q\r\nendstream\r\n", {}, true},
        {"ReaderOfAnotherName", "/rd { currentfile exch () /SubFileDecode filter } def\n<</Length 4>>rd\nq\nQ\nendstream\n",
         "/rd { currentfile exch () /SubFileDecode filter } def\r\n<</Length 6>>rd\r\nq\r\nQ\r\nendstream\r\n", {}, true},
        // ps2write's stream calls the procedures that read through //name.
        {"ReaderThatCallsAReader",
         "/Store { currentfile exch () /SubFileDecode filter } bind def\n/stream { //Store exec } bind def\n"
         "<</Length 2>>stream\nq\nendstream\n",
         "/Store { currentfile exch () /SubFileDecode filter } bind def\r\n/stream { //Store exec } bind def\r\n"
         "<</Length 3>>stream\r\nq\r\nendstream\r\n", {}, true},
        // A reader defined inside a procedure is not the outer procedure's:
        // running it only defines the reader.
        {"ReaderDefinedInsideAProcedure",
         "/setup { /rd { currentfile () /SubFileDecode filter } def } def\nsetup\n(a) show\n",
         "/setup { /rd { currentfile () /SubFileDecode filter } def } def\r\nsetup\r\n(a) show\r\n", {}, true},
        // Without the filter operator right behind "() /SubFileDecode" the
        // procedure reads nothing by a count: what follows is code.
        {"SubFileDecodeWithoutFilter",
         "/stream { currentfile () /SubFileDecode Filter } def\n<</Length 2>>stream\nq\nendstream\n",
         "/stream { currentfile () /SubFileDecode Filter } def\r\n<</Length 2>>stream\r\nq\r\nendstream\r\n", {}, true},
        // A subfile to the first "~>" is ASCII85 data, as the conversion
        // marks it; one on another file (no currentfile) reads nothing of
        // this one.
        {"SubfileToTheAscii85EndInAProcedure", a85_end_reader + "rd image\n9jqo^%(\\)~>\n1 2\n",
         a85_end_reader_out + "rd image\r\n9jqo^%(\r\n\\)~>\r\n1 2\r\n", {begins_at("\r\n9jqo", K::ascii85)}, true},
        {"SubfileOnAnotherFile", "/rd { f 0 <41> /SubFileDecode filter } def\nrd\na\nb\n",
         "/rd { f 0 <41> /SubFileDecode filter } def\r\nrd\r\na\r\nb\r\n", {}, true},
        {"CountedStreamFilterArray", reader + "<</Filter [/A85 /FlateDecode] /Length 30>>stream\n" + hello_a85 + "\nendstream\n",
         reader_out + "<</Filter [/A85 /FlateDecode] /Length 31>>stream\r\n" + hello_a85 + "\r\nendstream\r\n", {}, true},
        // A /Length that no reader takes is a number as any other.
        {"LengthWithoutAStream", "<</Length 5>> /d exch def\n<</Length 6>>\n", "<</Length 5>> /d exch def\r\n<</Length 6>>\r\n", {}, true},
        // A '>' ends hex data as its part only behind /ASCIIHexDecode; for
        // readhexstring it is code.
        {"AngleBehindReadhexstringDataIsCode", "currentfile 2 string readhexstring\n0a0b>> pop\n",
         "currentfile 2 string readhexstring\r\n0a0b>> pop\r\n",
         {begins_at("\r\n0a0b", K::hex), ends_at(">>", K::hex)}, true},
        // The input's hex data ends where the output's does: what follows
        // is read as code on both sides.
        {"HexDataEndsWhereTheConversionEndedIt",
         "currentfile 4 string readhexstring\n0a0b\n0c0d\npop\n",
         "currentfile 4 string readhexstring\r\n0a0b\r\n0c0d\r\npop\r\n",
         {begins_at("\r\n0a0b", K::hex), ends_at("\r\n0c0d", K::hex)}, true},
        {"ControlDInsideHexData", "currentfile 4 string readhexstring\n0a0b\n\0040c0d\npop\n",
         "currentfile 4 string readhexstring\r\n0a0b\r\n0c0d\r\npop\r\n",
         {begins_at("\r\n0a0b", K::hex), ends_at("\r\npop", K::hex)}, true},
        {"CommentWithoutHexDigitsInsideHexData",
         "currentfile 4 string readhexstring\n0a0b% --\n0c0d\npop\n",
         "currentfile 4 string readhexstring\r\n0a0b\r\n0c0d\r\npop\r\n",
         {begins_at("\r\n0a0b", K::hex), ends_at("\r\npop", K::hex)}, true},
        // A comment with hex digits inside hex data, kept as it stands.
        {"CommentWithHexDigitsKeptInsideHexData",
         "currentfile 4 string readhexstring\n0a0b%c\n% d\n0c\npop\n",
         "currentfile 4 string readhexstring\r\n0a0b%c\r\n% d\r\n0c\r\npop\r\n",
         {begins_at("\r\n0a0b", K::hex), ends_at("\r\npop", K::hex)}, true},
        // Lines read back with readline before ASCII85 data, behind the
        // name that runs the reader: a CR LF that ends the name is one line
        // end, and the data begins behind the lines.
        {"LinesReadBeforeAscii85DataBehindCrLf",
         "/p { currentfile s readline pop pop d image } def\r\np\r\n16 16\r\n9jqo^~>\r\n",
         "/p { currentfile s readline pop pop d image } def\r\np\r\n16 16\r\n9jqo^~>\r\n",
         {begins_at("16 16", K::lines), ends_at("9jqo"), begins_at("9jqo", K::ascii85)}, true},
        {"LfBecomesCrLf", "a b\nc d\n", "a b\r\nc d\r\n", {}, true},
        {"LoneCrBecomesCrLf", "a\rb\r", "a\r\nb\r\n", {}, true},
        {"LfCrStays", "a\n\rb", "a\n\rb", {}, true},
        {"BreakAtBlank", "moveto 100 200 lineto stroke\n", "moveto 100 200\r\n lineto stroke\r\n", {}, true},
        {"BreakBeforeSlash", "/a/b/c def\n", "/a\r\n/b\r\n/c def\r\n", {}, true},
        {"BreakBeforeBraces", "{a}{b}\n", "{a\r\n}\r\n{b}\r\n", {}, true},
        {"BackslashContinuationInString", "(hello world) show\n", "(hello\\\r\n world) show\r\n", {}, true},
        {"ContinuationAtLfAndCrLfInInput", "(a\\\nb\\\r\nc\\\rd)", "(abcd)", {}, true},
        {"StringCutWithoutBlank", "(abcdefghij)", "(abcd\\\r\nefghij)", {}, true},
        {"RawLineEndsInStringsReadAsLf", "(a\nb) (c\rd) (e\r\nf)", "(a\r\nb) (c\r\nd) (e\r\nf)", {}, true},
        {"LfCrInStringReadsAsTwo", "(a\n\rb)", "(a\\n\\nb)", {}, true},
        {"TabInStringAsEscape", "(a\tb)", "(a\\tb)", {}, true},
        {"ControlDInStringAsOctal", "(a\004b)", "(a\\004b)", {}, true},
        {"ControlDBetweenTokensRemoved", "\004%!PS\n1 2 add\n\004", "%!PS\r\n1 2 add\r\n", {}, true},
        {"EscapesAndTheirBytes", "(\\(\\)\\\\\\n\\r\\t\\b\\f\\q)", "(\\050\\051\\134\\012\\015\\011\\010\\014q)", {}, true},
        {"ShortOctalEscapes", "(\\1a\\12b\\1234)", "(\\001a\\012bS4)", {}, true},
        {"NestedParentheses", "(a(b)c)", "(a\\(b\\)c)", {}, true},
        {"CommentsRemoved", "1 % one\n2 %two\n%three\n", "1 \r\n2 \r\n\r\n", {}, true},
        {"CommentEndsAtFormFeed", "1 %c\f2\n", "1 \r\n2\r\n", {}, true},
        {"PercentInStringStays", "(50%) show % c\n", "(50%) show \r\n", {}, true},
        {"HeaderKept", "%!PS-Adobe-3.0\n%%Title: x\n1\n", "%!PS-Adobe-3.0\r\n1\r\n", {}, true},
        {"HeaderShortened", "%!PS-Adobe-3.0 EPSF-3.0\n1\n", "%!PS-Adobe-3.0\r\n1\r\n", {}, true},
        {"HeaderCommentLaterIsAComment", "1\n%!PS-Adobe-3.0 EPSF\n2\n", "1\r\n2\r\n", {}, true},
        // DSC comments kept (an EPS file's header, --keep-dsc) and their
        // "%%+" continuations are comments like any other.
        {"DscCommentsKeptAndContinuedAreComments",
         "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%Title: a b\n%%EndComments\n1\n%%Page: 1 1\n",
         "%!PS-Adobe-3.0 EPSF-3.0\r\n%%BoundingBox: 0 0 10 10\r\n%%Title: a\r\n%%+ b\r\n%%EndComments\r\n1\r\n"
         "%%Page: 1 1\r\n",
         {}, true},
        // Without a header in the input, a %!PS comment that the removal of
        // the comments before it brings to the top of the output is a
        // comment, as is any later one on both sides.
        {"LateHeaderComesToTheTop", "% note\n%!PS-Adobe-3.0\n1 2 add\n", "%!PS-Adobe-3.0\r\n1 2 add\r\n", {}, true},
        {"HeaderWithTabAndControlD", "%!PS-Adobe\t3.0\004 x\n1 2 add\n", "%!PS-Adobe 3.0 x\r\n1 2 add\r\n", {}, true},
        {"LateHeadersOnBothSides", "\n% note\n%!PS-Adobe-3.0\n1\n%!PS x\n2\n", "\r\n%!PS-Adobe-3.0\r\n1\r\n%!PS x\r\n2\r\n", {}, true},
        {"LateHeaderAloneInTheOutput", "%%Title: t\n%!PS", "%!PS", {}, true},
        {"LateHeaderKeptAndLaterOneRemoved", "%!PS-Adobe-3.0\n1\n%!PS-Adobe-2.0\n2\n", "%!PS-Adobe-3.0\r\n1\r\n2\r\n", {}, true},
        {"TabsBecomeBlanks", "1\t2\tadd", "1 2 add", {}, true},
        {"HexStringBrokenAnywhere", "<48656c6c6f> =", "<4865\r\n6c6c6f> =", {}, true},
        {"HexStringOddDigitPadded", "<414>", "<4140>", {}, true},
        {"HexStringReadsAsItsBytes", "<4142>", "(AB)", {}, true},
        {"Ascii85StringBrokenAnywhere", "<~87cURD]i,\"Ebo80~>", "<~87cU\r\nRD]i,\"Eb\r\no80~\r\n>", {}, true},
        {"Ascii85ZeroGroup", "<~z~>", "<~!!!!!~>", {}, true},
        {"Ascii85ShortLastGroup", "<~9jqo^BlbD-~>", "<~9jqo^\r\nBlbD-~>", {}, true},
        {"DictionaryBrackets", "<</a 1>>[1 2]", "<<\r\n/a 1>>[1 2]", {}, true},
        {"ImmediateName", "//add 1", "//add\r\n1", {}, true},
        {"BinaryBytesInStrings", "(\x85\x90)\n", "(\x85\x90)\r\n", {}, true},
        {"BinaryTokenWithSameBytes", "1 \x91\x05 x\n", "1 \x91\x05 x\n", {}, true},
        {"HexDataBrokenAnywhere",
         "currentfile 4 string readhexstring\n0a0b0c0d\npop\n",
         "currentfile 4 string readhexstring\r\n0a0b\r\n0c0d\r\npop\r\n",
         {begins_at("\r\n0a0b", K::hex)}, true},
        {"HexDataEndsAtItsMarker",
         "currentfile /ASCIIHexDecode filter\n41 42>\n1\n",
         "currentfile /ASCIIHexDecode filter\r\n41\r\n42>\r\n1\r\n",
         {begins_at("\r\n41", K::hex_filter)}, true},
        {"Ascii85DataKeepsItsPercent",
         a85_reader + "d image\n9jqo^%(\\)~>\n1 2\n",
         a85_reader_out + "d image\r\n9jqo^%(\r\n\\)~>\r\n1 2\r\n",
         {begins_at("\r\n9jqo", K::ascii85)}, true},
        {"LinesReadBackKept",
         a85_reader + "d image\n9jqo^~>\n%-EOD-\n1 2 add\n",
         a85_reader_out + "d image\r\n9jqo^~>\r\n%-EOD-\r\n1 2 add\r\n",
         {begins_at("\r\n9jqo", K::ascii85), begins_at("\r\n%-EOD", K::lines), ends_at("1 2 add")}, true},
        // Lines end where hex data begins: the input takes both turns
        // before its next byte, as the output does.
        {"LinesThenHexDataAtOnePlace",
         "currentfile readline\n%-EOD-\n0a0b> x\n",
         "currentfile readline\r\n%-EOD-\r\n0a0b> x\r\n",
         {begins_at("%-EOD", K::lines), begins_at("0a0b", K::hex_filter)}, true},
        {"EmptyStretchOfLines", "a (b) c\n", "a (b) c\r\n", {begins_at(" c", K::lines), ends_at(" c")}, true},
        {"MarkInsideAStringWaitsForItsEnd",
         "x (a b) 0a0b> y\n", "x (a b) 0a0b> y\r\n", {begins_at(" b)", K::hex_filter)}, true},
        {"BytesThatNeedAnEscapeInStrings", "(\x80\x9f\x9f\xa0) x", "(\\200\\237\x9f\xa0) x", {}, true},
        {"LinesAtTheLineLength", "1 2\n3 4\n", "1 2\r\n3 4\r\n", {}, true, 0, 0, 5},
        {"LfCrLinesAtTheLineLength", "1 2\n\r3\n\r", "1 2\n\r3\n\r", {}, true, 0, 0, 5},
        {"EscapesAndOctalCutAtEveryPlace", "(a\\(\\\\\\101\\1) (\\\r\nb)", "(a\\050\\\\A\\001) (b)", {}, true},
    };
}

std::vector<Pair> unlike()
{
    using K = DataKind;
    return {
        {"ContinuationInAStringIsNoComment", "(a b) show\n", "(a\r\n%%+ b) show\r\n", {}, false, 1, 1},
        {"CountedContentStringChanged", reader + "<</Length 23>>stream\nBT (hello world) Tj ET\nendstream\n",
         reader_out + "<</Length 25>>stream\r\nBT (hello wOrld) Tj ET\r\nendstream\r\n",
         stream_marks("25>>", "BT", K::stream_content), false, 3, 3},
        {"CountedInlineImageDataChanged", reader + "<</Length 52>>stream\n" + image_in + "endstream\n",
         reader_out + "<</Length 57>>stream\r\n" + image_out.substr(0, 30) + "E" + image_out.substr(31) + "endstream\r\n",
         stream_marks("57>>", "BI", K::stream_content), false, 4, 5},
        {"CountOneMoreThanTheBody", reader + "<</Length 2>>stream\nq\n\nendstream\n",
         reader_out + "<</Length 4>>stream\r\nq\r\n\r\nendstream\r\n", stream_marks("4>>", "q\r", K::stream_content), false, 4, 5},
        {"CountOneLessThanTheBody", reader + "<</Length 2>>stream\nq\n\nendstream\n",
         reader_out + "<</Length 2>>stream\r\nq\r\n\r\nendstream\r\n", stream_marks("2>>", "q\r", K::stream_content), false, 4, 4},
        {"CountTwoMoreReachesEndstream", reader + "<</Length 2>>stream\nq\n\nendstream\n",
         reader_out + "<</Length 5>>stream\r\nq\r\n\r\nendstream\r\n", stream_marks("5>>", "q\r", K::stream_content), false, 4, 5},
        {"InputCountShortOfEndstream", reader + "<</Length 1>>stream\nq\n\nendstream\n",
         reader_out + "<</Length 3>>stream\r\nq\r\n\r\nendstream\r\n", stream_marks("3>>", "q\r", K::stream_content), false, 4, 5},
        {"CountThatIsNoPlainNumber", reader + "<</Length 2>>stream\nq\nendstream\n",
         reader_out + "<</Length 3.0>>stream\r\nq\r\nendstream\r\n", stream_marks("3.0>>", "q\r", K::stream_content), false, 2, 2},
        {"BodyNotBehindTheNameThatReadsIt", reader + "<</Length 2>>stream \nq\nendstream\n",
         reader_out + "<</Length 3>>stream \r\nq\r\nendstream\r\n", stream_marks("3>>", "q\r", K::stream_content), false, 3, 3},
        // Where the name that reads stands before the end of its line, the
        // body begins behind it, not on the next line (Ghostscript reads
        // "ab" from the input, "abc" from this output), whatever the marks.
        {"CountMeasuredFromTheNextLine", issue_file, issue_output, stream_marks("3>>", "Q\r", K::stream_content), false, 5, 6},
        {"CountMeasuredFromTheNextLineWithoutMarks", issue_file, issue_output, {}, false, 5, 6},
        // A reader to an end string reads what only the string tells: from
        // where it runs, the rest must be the same bytes. So for any token
        // before /SubFileDecode but an empty string, read as the reading
        // reads it (a string on the next line, a comment between), and for
        // a procedure that calls such a reader.
        {"SubfileToAnEndStringBehindAPoppedEmptyString", end_string_file, end_string_output, {}, false, 5, 6},
        {"SubfileToAnEndStringOnTheNextLine",
         "/rd { currentfile exch (x)\n% c\n/SubFileDecode filter } def\n<</Length 1>>rd\nq\n",
         "/rd { currentfile exch (x)\r\n/SubFileDecode filter } def\r\n<</Length 1>>rd\r\nq\r\n", {}, false, 5, 4},
        {"SubfileToAnEndStringOfAName",
         "/rd { currentfile exch s /SubFileDecode filter } def\n/run { rd } def\nrun\nq\n",
         "/rd { currentfile exch s /SubFileDecode filter } def\r\n/run { rd } def\r\nrun\r\nq\r\n", {}, false, 4, 4},
        {"CountChangedOutsideAStream", "<</Length 5>> /d exch def\n", "<</Length 6>> /d exch def\r\n", {}, false, 1, 1},
        {"CountOfAStreamThatFollowsLater", reader + "<</Length 2>> 1 pop stream\nq\nendstream\n",
         reader_out + "<</Length 3>> 1 pop stream\r\nq\r\nendstream\r\n", {}, false, 2, 2},
        // A reader that runs where no count stands before it reads what the
        // check cannot tell: the rest must be the same bytes.
        {"ReaderWithoutACount", reader + "2 stream\nq\nendstream\n", reader_out + "2 stream\r\nq\r\nendstream\r\n", {},
         false, 3, 3},
        // A line longer than the line length, though it reads alike: the
        // input's line is where the reading stood on reaching the first
        // byte over the limit.
        {"LineOverTheLineLength", "1 2\n3 4\n5\n", "1 2 3 4\r\n5\r\n", {}, false, 2, 1, 8},
        {"LineOverTheLineLengthInAString", "1\n(ab\\\ncd) x\n", "1\r\n(abcd) x\r\n", {}, false, 3, 2, 7},
        {"LastLineOverTheLineLength", "1\n2 3 4 5", "1\r\n2 3 4 5", {}, false, 2, 2, 6},
        {"LongLineAfterADifference", "1\n2\n3 4\n", "1\r\n7\r\n3 4 5 6 7\r\n", {}, false, 2, 2, 6},
        {"LongLineBeforeADifference", "1 2\n3 4\n5\n", "1 2 3 4\r\n6\r\n", {}, false, 2, 1, 8},
        {"HexDataEndedEarlyAndChangedBehind",
         "currentfile 4 string readhexstring\n0a0b\n0c0d\npop\n",
         "currentfile 4 string readhexstring\r\n0a0b\r\n0c\r\n0d\r\npop\r\n",
         {begins_at("\r\n0a0b", K::hex), ends_at("\r\n0c", K::hex)}, false, 3, 4},
        {"CommentWithHexDigitsInsideHexData",
         "currentfile 4 string readhexstring\n0a0b%c\n0c0d\npop\n",
         "currentfile 4 string readhexstring\r\n0a0b\r\n0c0d\r\npop\r\n",
         {begins_at("\r\n0a0b", K::hex), ends_at("\r\npop", K::hex)}, false, 2, 3},
        {"LineReadBeforeAscii85DataChanged",
         "/p { currentfile s readline pop pop d image } def\np\n16  16\n9jqo^~>\n",
         "/p { currentfile s readline pop pop d image } def\r\np\r\n16 16\r\n9jqo^~>\r\n",
         {begins_at("16 16", K::lines), ends_at("9jqo"), begins_at("9jqo", K::ascii85)}, false, 3, 3},
        {"StringByteChanged", "1\n(abc) show\n", "1\r\n(abd) show\r\n", {}, false, 2, 2},
        {"CommentInsideStringRemoved", "1\n(50% off)\nshow\n", "1\r\n(50\r\nshow\r\n", {}, false, 2, 2},
        {"LineOfCodeRemoved", "1\n2\n3\n", "1\r\n3\r\n", {}, false, 2, 2},
        {"CommentLeftInAsCode", "1\n% c\n2\n", "1\r\n c\r\n2\r\n", {}, false, 3, 2},
        {"TokenSplitByABreak", "1\nmoveto\n", "1\r\nmove\r\nto\r\n", {}, false, 2, 3},
        {"BreakInStringWithoutBackslash", "1\n(ab cd)", "1\r\n(ab\r\n cd)", {}, false, 2, 2},
        {"ContinuationOutsideString", "1\nab\n", "1\r\na\\\r\nb\r\n", {}, false, 2, 2},
        {"HexDigitLost", "x\n<4142>\n", "x\r\n<412>\r\n", {}, false, 2, 2},
        {"Ascii85GroupBrokenByPercent", "1\n<~87cURD]i,\"Ebo80~>", "1\r\n<~87cU%\r\nRD]i,\"Ebo80~>", {}, false, 2, 2},
        {"ParenthesisUnbalanced", "1\n(a(b)c) x\n", "1\r\n(a(b)c x\r\n", {}, false, 2, 2},
        {"OutputEndsEarly", "1 2\n3\n", "1 2\r\n", {}, false, 2, 2},
        {"OutputLonger", "1\n", "1\r\n2\r\n", {}, false, 2, 2},
        {"HeaderLost", "%!PS-Adobe\n1\n", "1\r\n", {}, false, 1, 1},
        {"HeaderChanged", "%!PS-Adobe-3.0\n1\n", "%!PS-Adobe-2.0\r\n1\r\n", {}, false, 1, 1},
        {"HeaderLonger", "%!PS-Adobe\n1\n", "%!PS-Adobe-3.0\r\n1\r\n", {}, false, 1, 1},
        {"HeaderDroppedBehindAComment", "%!PS-Adobe-3.0\n1\n", "% c\r\n%!PS-Adobe-3.0\r\n1\r\n", {}, false, 1, 3},
        {"HeaderChangedToALaterOne", "%!PS-Adobe-3.0\n% c\n%!PS-Adobe-2.0\n1\n", "%!PS-Adobe-2.0\r\n1\r\n", {}, false, 1, 1},
        {"HeaderInventedBeforeADifference", "% c\n%!PS\n1\n(ab)\n", "%!PS\r\n1\r\n(ac)\r\n", {}, false, 4, 3},
        {"LateHeaderThenCodeLost", "% c\n%!PS\n1\n2\n", "%!PS\r\n1\r\n", {}, false, 4, 3},
        {"ControlDThatSeparatedTokensRemoved", "1\na\004b\n", "1\r\nab\r\n", {}, false, 2, 2},
        {"TabInStringBecameBlank", "1\n(a\tb)\n", "1\r\n(a b)\r\n", {}, false, 2, 2},
        {"BinaryTokenLineEndChanged", "1 \x91\x05 x\n", "1 \x91\x05 x\r\n", {}, false, 1, 1},
        // After a scan error the rest must match byte for byte: a file that
        // is already broken is given up, at the line of the error.
        {"ConvertedBehindAnUnmatchedParenthesis", "1\n2 ) add\n% c\n3\n", "1\r\n2 ) add\r\n3\r\n", {}, false, 2, 2},
        {"ConvertedBehindAOneCharacterAscii85Group", "1\n<~a~> x\n\t2\n", "1\r\n<~a~> x\r\n 2\r\n", {}, false, 2, 2},
        {"CommentRemovedBehindABinaryToken", "1\n\x91\x05 % c\n2\n", "1\r\n\x91\x05 \r\n2\r\n", {}, false, 2, 2},
        {"HexDataDigitChanged",
         "currentfile 4 string readhexstring\n0a0b0c0d\npop\n",
         "currentfile 4 string readhexstring\r\n0a0b\r\n0c0e\r\npop\r\n",
         {begins_at("\r\n0a0b", K::hex)}, false, 2, 3},
        {"Ascii85DataChanged",
         a85_reader + "d image\n9jqo^%(\\)~>\n1 2\n",
         a85_reader_out + "d image\r\n9jqp^%(\r\n\\)~>\r\n1 2\r\n",
         {begins_at("\r\n9jqp", K::ascii85)}, false, 3, 3},
        {"CommentRemovedInsideAscii85Data",
         a85_reader + "d image\n9jqo^%(\\)~>\n1 2\n",
         a85_reader_out + "d image\r\n9jqo^\r\n~>\r\n1 2\r\n",
         {begins_at("\r\n9jqo", K::ascii85)}, false, 3, 4},
        {"LineReadBackChanged",
         a85_reader + "d image\n9jqo^~>\n%-EOD-\tx\n1 2 add\n",
         a85_reader_out + "d image\r\n9jqo^~>\r\n%-EOD- x\r\n1 2 add\r\n",
         {begins_at("\r\n9jqo", K::ascii85), begins_at("\r\n%-EOD", K::lines), ends_at("1 2 add")}, false, 4, 4},
        {"LineReadBackJoinedWithTheNext",
         a85_reader + "d image\n9jqo^~>\n%-EOD-\n%x\n1 2 add\n",
         a85_reader_out + "d image\r\n9jqo^~>\r\n%-EOD-%x\r\n1 2 add\r\n",
         {begins_at("\r\n9jqo", K::ascii85), begins_at("\r\n%-EOD", K::lines), ends_at("1 2 add")}, false, 4, 4},
        {"DataWhereTheInputHasCode",
         "currentfile 4 string readhexstring\n(x) 0a0b0c0d\n",
         "currentfile 4 string readhexstring\r\n0a0b0c0d\r\n",
         {begins_at("\r\n0a0b", K::hex)}, false, 2, 2},
        {"EscapedByteChanged", "1\n(\x85)\n", "1\r\n(\x86)\r\n", {}, false, 2, 2},
        // Behind runs that both files hold alike (line ends CR LF against
        // LF), a difference is still found on its lines.
        {"AlikeLinesThenANameChanged", "a b (c d) [e]\nf g\nh i j\n", "a b (c d) [e]\r\nf g\r\nh I j\r\n", {},
         false, 3, 3},
        {"AlikeLinesThenAStringChanged", "1 2 (x y)\n3 (z)\n", "1 2 (x y)\r\n3 (Z)\r\n", {}, false, 2, 2},
        {"AlikeRunThenALineJoined", "a b\nc d\ne f\n", "a b\r\nc de f\r\n", {}, false, 3, 2},
        {"AlikeRunThenAnEmptyStringLost", "a () b\n", "a  b\r\n", {}, false, 1, 1},
        {"AlikeRunThenANameSplit", "abc def ghi\n", "abc de f ghi\r\n", {}, false, 1, 1},
        {"EscapedByteAgainstItsNeighbour", "1\n(\x9f)\n", "1\r\n(\x9e)\r\n", {}, false, 2, 2},
        {"LinesThenHexDataChanged",
         "currentfile readline\n%-EOD-\n0a0b> x\n",
         "currentfile readline\r\n%-EOD-\r\n0a0c> x\r\n",
         {begins_at("%-EOD", K::lines), begins_at("0a0c", K::hex_filter)}, false, 3, 3},
    };
}

// With input_first the check has to hold the whole input until output arrives, with output_first
// it reads output with no input to match it against, and interleaved lets the two advance
// together. The verdict must be the same in all three.
enum class Order { input_first, output_first, interleaved };

// Feeds the pair in pieces of `piece` bytes (0: whole) in the given order.
Verdict check_pair(const Pair& pair, size_t piece, Order order,
                   ReadingCheck::AlikeRuns alike = ReadingCheck::AlikeRuns::passed)
{
    ReadingCheck check(pair.line_length, alike);
    for (const MarkAt& mark : pair.marks) {
        const size_t at = pair.output.find(mark.before);
        EXPECT_NE(at, std::string::npos) << mark.before;
        if (mark.begins) check.data_begins(at, mark.kind);
        else check.data_ends(at, mark.kind);
    }
    const size_t step_in = piece == 0 ? std::max<size_t>(pair.input.size(), 1) : piece;
    const size_t step_out = piece == 0 ? std::max<size_t>(pair.output.size(), 1) : piece;
    auto feed_input = [&](size_t at) {
        if (at < pair.input.size())
            check.input(pair.input.data() + at, std::min(step_in, pair.input.size() - at));
    };
    auto feed_output = [&](size_t at) {
        if (at < pair.output.size())
            check.output(pair.output.data() + at, std::min(step_out, pair.output.size() - at));
    };
    if (order == Order::interleaved) {
        for (size_t i = 0; i * step_in < pair.input.size() || i * step_out < pair.output.size(); ++i) {
            feed_input(i * step_in);
            feed_output(i * step_out);
        }
    } else {
        for (int side = 0; side < 2; ++side) {
            const bool input_now = (side == 0) == (order == Order::input_first);
            const size_t size = input_now ? pair.input.size() : pair.output.size();
            const size_t step = input_now ? step_in : step_out;
            for (size_t at = 0; at < size; at += step) {
                if (input_now) feed_input(at);
                else feed_output(at);
            }
        }
    }
    return check.finish();
}

// Empty on purpose of its use: it carries the parameter and holds no state, since check_pair makes
// a new check for each run.
class ReadingCheckPairs : public testing::TestWithParam<Pair> {};

TEST_P(ReadingCheckPairs, VerdictAndLinesInEveryPieceSizeAndOrder)
{
    const Pair& pair = GetParam();
    for (const size_t piece : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{7}}) {
        for (const Order order : {Order::interleaved, Order::input_first, Order::output_first}) {
            SCOPED_TRACE(testing::Message() << "pieces of " << piece << ", order " << static_cast<int>(order));
            const Verdict verdict = check_pair(pair, piece, order);
            EXPECT_EQ(verdict.same, pair.same) << verdict.what;
            EXPECT_EQ(verdict.input_line, pair.input_line) << verdict.what;
            EXPECT_EQ(verdict.output_line, pair.output_line) << verdict.what;
            // Every byte read on both sides: the same verdict, in the same words.
            const Verdict read = check_pair(pair, piece, order, ReadingCheck::AlikeRuns::read);
            EXPECT_EQ(read.same, verdict.same);
            EXPECT_EQ(read.input_line, verdict.input_line);
            EXPECT_EQ(read.output_line, verdict.output_line);
            EXPECT_STREQ(read.what, verdict.what);
        }
    }
}

// Puts the pair's name at the end of the test's name in place of a running number, so that a
// single pair can be chosen with a filter and keeps its name when entries are added before it.
std::string pair_name(const testing::TestParamInfo<Pair>& info) { return info.param.name; }

// The two lists run through the same test body; the prefixes keep their results apart.
INSTANTIATE_TEST_SUITE_P(ReadAlike, ReadingCheckPairs, testing::ValuesIn(alike()), pair_name);
INSTANTIATE_TEST_SUITE_P(ReadDifferently, ReadingCheckPairs, testing::ValuesIn(unlike()), pair_name);

TEST(ReadingCheck, AMarkForAPlaceAlreadyReadIsADifference)
{
    ReadingCheck check;
    const std::string out = "currentfile eexec\r\n0a0b\r\n";
    check.output(out.data(), out.size());
    // Offset 17 is the CR right behind "currentfile eexec". All 25 output bytes have been read by
    // now, so those behind the mark were already taken as code and not as hex data.
    check.data_begins(17, DataKind::hex);
    // Asked before finish(), because the later verdict alone would prove nothing: this output has
    // no input against it and would differ at the end anyway.
    EXPECT_TRUE(check.differs());
    EXPECT_FALSE(check.finish().same);
}

// A difference behind a scan error of the input (here inside in-file
// ASCII85 data, a last group of one character, which only the data mark
// shows) says so; one before any error does not.
TEST(ReadingCheck, ADifferenceSaysWhetherAScanErrorCameBefore)
{
    // The offset counts in the output: "f image\r\n" is 9 bytes, so 9 is the first character of
    // the data. The input, where the data begins at 8, gets no mark of its own; the check has to
    // find that place itself.
    const auto verdict = [](const std::string& in, const std::string& out, uint64_t data_at) {
        ReadingCheck check;
        check.data_begins(data_at, DataKind::ascii85);
        check.input(in.data(), in.size());
        check.output(out.data(), out.size());
        return check.finish();
    };
    // "abcdef" is one group of five and a last group of one character, which is the scan error.
    // What differs behind it is one blank more between 1 and 2, which in readable code would make
    // no difference. It counts here because from the error on the two are compared as bytes.
    const Verdict broken = verdict("f image\nabcdef~>\n1 2\n", "f image\r\nabcdef~>\r\n1  2\r\n", 9);
    EXPECT_FALSE(broken.same);
    EXPECT_TRUE(broken.after_scan_error);
    // "abcde" is one full group, so the input can be read throughout, and the difference is a real
    // one: 2 against 3.
    const Verdict wrong = verdict("f image\nabcde~>\n1 2\n", "f image\r\nabcde~>\r\n1 3\r\n", 9);
    EXPECT_FALSE(wrong.same);
    EXPECT_FALSE(wrong.after_scan_error);
}

// A file that ends right behind the code that reads its data, with no
// line end: the stretch the conversion marks at the output's end holds
// nothing, and the two read alike; data lost behind such a mark is still a
// difference.
TEST(ReadingCheck, AStretchThatBeginsWhereTheOutputEndsHoldsNothing)
{
    const auto verdict = [](const std::string& in, const std::string& out) {
        ReadingCheck check;
        // The offset is one past the last output byte, so no output ever follows the mark, and
        // what it means is settled only when both sides are known to be whole.
        check.data_begins(out.size(), DataKind::hex);
        check.input(in.data(), in.size());
        check.output(out.data(), out.size());
        return check.finish();
    };
    // Neither side has a byte behind "readhexstring", so the stretch is empty on both and the mark
    // must not count as a difference.
    EXPECT_TRUE(verdict("/s 8 string def\ncurrentfile s readhexstring",
                        "/s 8 string def\r\ncurrentfile s readhexstring").same);
    // The mark stands at 29, behind the output's last line end. The input goes on with "0a0b",
    // which has no counterpart in the output.
    EXPECT_FALSE(verdict("currentfile s readhexstring\n0a0b\n", "currentfile s readhexstring\r\n").same);
}

// Long files in blocks: a difference after many lines, many runs and many
// blocks is reported at its lines, the output's lines broken differently.
TEST(ReadingCheck, LinesOfADifferenceFarIntoLongFiles)
{
    std::string input;
    std::string output;
    for (int line = 1; line <= 30000; ++line) {
        const std::string text = std::to_string(line) + " (a\\(b\\) \x90) /n" + std::to_string(line) + " def";
        input += text + "\n";
        output += (line == 25000 ? "0 (a\\(b\\) \x90) /n25000 def" : text) + "\r\n";
        if (line % 3 == 0) output += "\r\n";  // an empty line more, every third line
    }
    // Blocks of 1000 bytes cut the lines at ever different places. Even with the largest block
    // each file takes several calls, so the line numbers have to be carried across them.
    for (const size_t block : {size_t{1000}, size_t{4096}, size_t{65536}}) {
        SCOPED_TRACE(block);
        ReadingCheck check;
        size_t in_at = 0;
        size_t out_at = 0;
        while (in_at < input.size() || out_at < output.size()) {
            // Input goes in while less than a block of it waits, or once the output is used up.
            // The second condition matters at the end: with input left and a full block waiting,
            // the other branch would feed 0 bytes and the loop might never finish.
            if (in_at < input.size() && (check.input_waiting() < block || out_at == output.size())) {
                const size_t n = std::min(block, input.size() - in_at);
                check.input(input.data() + in_at, n);
                in_at += n;
            } else {
                const size_t n = std::min(block, output.size() - out_at);
                check.output(output.data() + out_at, n);
                out_at += n;
            }
        }
        const Verdict verdict = check.finish();
        EXPECT_FALSE(verdict.same);
        EXPECT_EQ(verdict.input_line, 25000u);
        EXPECT_EQ(verdict.output_line, 25000u + 24999u / 3);
        // Compares the wording itself, so a change of this text in the check has to be made here
        // too.
        EXPECT_STREQ(verdict.what, "a byte of a token");
    }
}

// With no byte on either side finish() is the first call and has to settle everything that
// otherwise waits for bytes, then answer that the two are alike.
TEST(ReadingCheck, NothingFedReadsAlike)
{
    ReadingCheck check;
    EXPECT_TRUE(check.finish().same);
}

// A 10 MB string, its output cut every 77 bytes with backslash CR LF: fed
// the input while less than a block of it waits, the output otherwise, the
// check holds no more than about a block.
TEST(ReadingCheck, MemoryStaysBoundedForALongString)
{
    const size_t length = 10 * 1024 * 1024;
    std::string input = "(";
    std::string output = "(";
    for (size_t i = 0; i < length; ++i) {
        // Letters only, so no byte needs an escape or closes the string, and the backslash CR LF
        // cuts are the only difference inside it.
        const char c = static_cast<char>('a' + i % 26);
        input += c;
        output += c;
        // Three bytes more in the output for every 77 letters. Feeding the sides strictly block
        // for block would let the input run ahead by about six blocks towards the end, more than
        // the limit below; asking input_waiting() avoids that.
        if (i % 77 == 76) output += "\\\r\n";
    }
    input += ") show\n";
    output += ") show\r\n";
    const size_t block = 64 * 1024;
    ReadingCheck check;
    size_t in_at = 0;
    size_t out_at = 0;
    while (in_at < input.size() || out_at < output.size()) {
        if (in_at < input.size() && (check.input_waiting() < block || out_at == output.size())) {
            const size_t n = std::min(block, input.size() - in_at);
            check.input(input.data() + in_at, n);
            in_at += n;
        } else {
            const size_t n = std::min(block, output.size() - out_at);
            check.output(output.data() + out_at, n);
            out_at += n;
        }
    }
    // Checked together with the memory: a check that stopped at a false difference might hold
    // little and meet the limit for the wrong reason.
    EXPECT_TRUE(check.finish().same);
    // The limit is 256 KB for a string of 10 MB. Just under one block may wait when another is
    // fed, so nearly two blocks of input can be held at once; the rest is room for canonical bytes
    // not yet matched.
    EXPECT_LT(check.held_peak(), 4 * block);
}

} // namespace
