/*
 * Checks String and the character-array functions against the text, length and reported capacity
 * that an operation must leave behind, using GoogleTest. Most tests walk a table: a row gives a
 * starting text and an edit, and the result goes to expect_string, which checks text, length,
 * capacity and closing NUL together. The canonical capacity for a text is the smallest multiple of
 * 16 above its length; many tests first call resize to get a different one, so that the size
 * afterwards tells a re-fit from an untouched String. Comparing str() before and after tells an
 * edit in place from a new block. The tests share no changing state, and the cases that end the
 * process come last, run as death tests.
 */
#include "text/string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Owns a character-array result so that every test releases it.
struct Owned {
    // Takes over the block, which must come from new[] or be null.
    explicit Owned(char* p) : p(p) {}
    ~Owned() { delete[] p; }
    // A copied Owned would delete the same block a second time.
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    char* p;
};

// Takes the bytes by length() rather than up to the first NUL, so a NUL left inside the text shows
// as a mismatch. The const reference selects the const str(), which leaves the String's counted
// flag alone; checking a String therefore does not force its next edit to recount.
std::string text_of(const String& s)
{
    return std::string(s.str(), s.length());
}

// The text, its length and its size, and the NUL behind the text.
void expect_string(const String& s, const std::string& text, uint16_t size)
{
    EXPECT_EQ(text_of(s), text);
    EXPECT_EQ(s.length(), text.size());
    EXPECT_EQ(s.capacity(), size);
    // For an empty text this reads index 0, so even an empty String must have a block with a NUL
    // in it.
    EXPECT_EQ(s.str()[s.length()], '\0');
}

// A regular expression matched against what the dying process writes to stderr. The anchors at
// both ends leave no room for other output, so an extra message before or after this one fails the
// test.
const char* const allocation_message = "^\nMemory allocation failure in String::strnew\n$";

}  // namespace

// ---------------------------------------------------------------------------
// Construction and the capacity table

TEST(StringConstruction, FromTextTakesTheCanonicalCapacity)
{
    struct Case {
        const char* text;
        std::string expected;
        uint16_t size;
    };
    // These need names because the cases keep c_str() pointers into them; the strings must outlive
    // the table.
    const std::string s15(15, 'a'), s16(16, 'b'), s31(31, 'c'), s32(32, 'd'), s47(47, 'e');
    // The lengths sit on both sides of a granule. 15 characters and the NUL fill 16 bytes exactly;
    // 16 characters need 17 bytes and so take 32. Null counts as an empty text.
    const Case cases[] = {
        {nullptr, "", 16},  {"", "", 16},       {"x", "x", 16},
        {s15.c_str(), s15, 16}, {s16.c_str(), s16, 32}, {s31.c_str(), s31, 32},
        {s32.c_str(), s32, 48}, {s47.c_str(), s47, 48},
    };
    for (const Case& c : cases) {
        // Adds the case to the message of a failure inside the loop body, where the line number
        // alone would not tell which row failed.
        SCOPED_TRACE(c.expected.size());
        String s(c.text);
        expect_string(s, c.expected, c.size);
    }
}

TEST(StringConstruction, DefaultIsEmptyInOneGranule)
{
    String s;
    expect_string(s, "", 16);
    // The sizes written out in the tables here rest on this value; another granule would mean
    // working them out again.
    EXPECT_EQ(blocksize, 16);
}

TEST(StringConstruction, RepeatedCharacter)
{
    struct Case {
        uint16_t n;
        uint16_t size;
    };
    for (const Case& c : {Case{0, 16}, Case{1, 16}, Case{15, 16}, Case{16, 32}, Case{40, 48}}) {
        SCOPED_TRACE(c.n);
        String s(c.n, '*');
        expect_string(s, std::string(c.n, '*'), c.size);
    }
}

TEST(StringConstruction, CopyKeepsTheSourceSizeAndIsIndependent)
{
    String a("ab");
    a.resize(47);  // non-canonical: 64 bytes for two characters
    ASSERT_EQ(a.capacity(), 64);
    String b(a);
    // Built from the text "ab" alone, b would have 16 bytes. The copy constructor takes over the
    // source's 64 instead.
    expect_string(b, "ab", 64);
    EXPECT_NE(b.str(), a.str());
    // Were the block shared, this write would show up in a.
    b[0] = 'X';
    EXPECT_EQ(text_of(a), "ab");
}

TEST(StringAssignment, TakesTextLengthAndSizeOfTheSource)
{
    String a("hello");
    a.resize(20);
    ASSERT_EQ(a.capacity(), 32);
    String b("a much longer text than hello, in 48 bytes");
    // Three sizes tell the outcomes apart: b had 48, a re-fit for "hello" would give 16, and
    // taking over the source's size gives 32.
    b = a;
    expect_string(b, "hello", 32);
    EXPECT_NE(b.str(), a.str());
}

TEST(StringAssignment, SelfAssignmentChangesNothing)
{
    String a("keep");
    a.resize(30);
    const char* block = a.str();
    // The reference puts the same object on both sides without the self-assignment warning that
    // some compilers give for a plain a = a.
    String& same = a;
    a = same;
    // The block must survive: an assignment that released it before copying would read freed
    // memory here. The size staying at 32 shows that no re-fit took place either.
    EXPECT_EQ(a.str(), block);
    expect_string(a, "keep", 32);
}

// ---------------------------------------------------------------------------
// reset and resize

TEST(StringStorage, ResetEmptiesIntoTheRequestedCapacity)
{
    struct Case {
        uint16_t n;
        uint16_t size;
    };
    for (const Case& c : {Case{0, 16}, Case{1, 16}, Case{15, 16}, Case{16, 32}, Case{100, 112}}) {
        SCOPED_TRACE(c.n);
        // 23 characters in 32 bytes, so the cases cover a reported size that shrinks, one that
        // holds at 32 and one that grows to 112.
        String s("some text to throw away");
        char* t = s.reset(c.n);
        EXPECT_EQ(t, s.str());
        expect_string(s, "", c.size);
    }
}

TEST(StringStorage, ResizeTable)
{
    const std::string forty(40, 'q');
    struct Case {
        std::string start;
        uint16_t n;
        std::string text;
        uint16_t size;
    };
    // For n above 0 the sizes are the smallest multiple of 16 above n + 1: 14 gives 16, 15 gives
    // 32, 47 gives 64. A text that no longer fits is cut to size - 1 characters, so forty
    // characters become 15 in 16 bytes and 31 in 32.
    const Case cases[] = {
        {"", 0, "", 16},
        {"abc", 15, "abc", 32},            // resize(15) gives 32 where reset(15) gives 16
        {"abc", 14, "abc", 16},
        {"abc", 1, "abc", 16},
        {forty, 5, forty.substr(0, 15), 16},  // cut to the block
        {forty, 30, forty.substr(0, 31), 32},
        {forty, 31, forty, 48},
        {forty, 47, forty, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.size());
        SCOPED_TRACE(c.n);
        String s(c.start.c_str());
        EXPECT_EQ(s.resize(c.n), c.size);
        expect_string(s, c.text, c.size);
    }
}

TEST(StringStorage, ResizeZeroShrinksAndGrowsToCanonical)
{
    String s(std::string(40, 'q').c_str());
    EXPECT_EQ(s.resize(47), 64);
    // Zero asks for the canonical size rather than for a small block: 40 characters give 48, and
    // nothing is cut.
    EXPECT_EQ(s.resize(0), 48);
    expect_string(s, std::string(40, 'q'), 48);
}

TEST(StringStorage, ResizeZeroRecountsAfterANulWrittenIntoTheText)
{
    String s(std::string(20, 'z').c_str());
    ASSERT_EQ(s.capacity(), 32);
    // The [] hands out a plain reference, so the String cannot see what is written through it. It
    // only notes that a NUL may now stand before len.
    s[5] = '\0';
    EXPECT_EQ(s.length(), 20);  // not yet recounted
    // The recount stops at index 5, so the size is fitted to 5 characters and not to the old 20.
    EXPECT_EQ(s.resize(0), 16);
    expect_string(s, "zzzzz", 16);
}

// Every edit ends with the recount: a NUL written into the text through []
// ends it there afterwards, wherever the edit moved it, and the size is
// fitted to what is left. One removed with the edit ends nothing.
TEST(StringStorage, EditsRecountAfterANulWrittenIntoTheText)
{
    struct Case {
        const char* name;
        uint16_t nul_at;
        std::function<void(String&)> edit;
        std::string text;
    };
    // nul_at is the position before the edit. remove(2, 3) takes out indexes 2 to 4, so a NUL at 7
    // moves to 4 and leaves "abfg", while one at 3 goes with the edit and the text keeps its other
    // 18 characters. Inserting "XY" at 4 moves a NUL from 6 to 8. Text appended behind a NUL is
    // lost at the recount.
    const std::vector<Case> cases = {
        {"remove behind the NUL", 1, [](String& s) { s.remove(2, 3); }, "a"},
        {"remove the NUL", 3, [](String& s) { s.remove(2, 3); }, "abfghijklmnopqrstu"},
        {"remove before the NUL", 7, [](String& s) { s.remove(2, 3); }, "abfg"},
        {"remove the end", 7, [](String& s) { s.remove(2, 100); }, "ab"},
        {"insert behind the NUL", 2, [](String& s) { s.insert("XY", 4); }, "ab"},
        {"insert before the NUL", 6, [](String& s) { s.insert("XY", 4); }, "abcdXYef"},
        {"insert a character before the NUL", 8, [](String& s) { s.insert('X', 4, 1); }, "abcdXefgh"},
        {"append", 3, [](String& s) { s.append("XYZ"); }, "abc"},
        {"append a run", 17, [](String& s) { s.append("XYZ", 3); }, "abcdefghijklmnopq"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String s("abcdefghijklmnopqrstu");  // 21 characters, 32 bytes
        s[c.nul_at] = '\0';
        c.edit(s);
        // The longest result has 18 characters, so 16 and 32 are the only sizes that can be right.
        expect_string(s, c.text, c.text.size() < 16 ? 16 : 32);
    }
}

// An edit looks through the text for a NUL only when one may have been
// written since the last look; every way to write one must count, copies
// included.
TEST(StringStorage, EditsRecountAfterANulWrittenThroughAnyHandle)
{
    struct Case {
        const char* name;
        std::function<String()> make;
        std::string text;  // after remove(10, 1)
    };
    const std::string start = "abcdefghijklmnopqrstu";
    const std::vector<Case> cases = {
        {"str()", [&] { String s(start.c_str()); s.str()[3] = '\0'; return s; }, "abc"},
        {"[] after an edit", [&] {
             String s(start.c_str());
             // After this edit the text has been looked through and may be marked as counted; the
             // [] that follows has to take that mark back.
             s.remove(20, 1);
             s[3] = '\0';
             return s;
         }, "abc"},
        {"a copy of a String written into", [&] {
             String s(start.c_str());
             s[3] = '\0';
             // The counted member starts out true, so a copy constructor that took over the text
             // and length without the source's doubt would let the next edit skip its look for the
             // NUL.
             String copy(s);
             return copy;
         }, "abc"},
        {"an assignment from a String written into", [&] {
             String s(start.c_str());
             s[3] = '\0';
             String t("x");
             // Before this, t is a short text with no NUL written into it. The assignment has to
             // bring over the doubt about s along with its bytes.
             t = s;
             return t;
         }, "abc"},
        {"fill with NULs", [&] { String s(start.c_str()); s.fill('\0'); return s; }, ""},
        {"copies of a NUL", [] { return String(21, '\0'); }, ""},
        {"an appended NUL", [&] {
             String s(start.c_str());
             // 22 characters and the closing NUL fit in 32 bytes. The remove below takes out the
             // 'k', leaving 20 letters and the appended NUL; the recount then brings the length
             // down from 21 to 20.
             s.append('\0');  // fits: no growth, so no recount yet
             return s;
         }, "abcdefghijlmnopqrstu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String s = c.make();
        // Index 10 lies behind the NULs written at 3, so moving the bytes does not touch them; it
        // takes the recount to end the text there.
        s.remove(10, 1);
        // This reads up to the first NUL, which a stale length would not disturb. The length check
        // below is what shows that the recount took place.
        EXPECT_EQ(std::string(s.str()), c.text);
        EXPECT_EQ(s.length(), c.text.size());
    }
}

TEST(StringStorage, ResizeKeepsTheBlockWhenTheSizeIsUnchanged)
{
    String s("abc");
    const char* block = s.str();
    EXPECT_EQ(s.resize(0), 16);
    // 14 is the largest request that still gives 16 bytes.
    EXPECT_EQ(s.resize(14), 16);
    EXPECT_EQ(s.str(), block);
}

// ---------------------------------------------------------------------------
// append(char): the growth path that never shrinks

TEST(StringAppendChar, GrowsByOneGranuleWhenFull)
{
    struct Case {
        uint16_t start_len;
        uint16_t size;
    };
    // The block is full when the length is size - 1: the 15th character still goes into 16 bytes,
    // the 16th needs 32.
    for (const Case& c : {Case{0, 16}, Case{14, 16}, Case{15, 32}, Case{31, 48}, Case{47, 64}}) {
        SCOPED_TRACE(c.start_len);
        std::string start(c.start_len, 'a');
        String s(start.c_str());
        s.append('x');
        expect_string(s, start + "x", c.size);
    }
}

TEST(StringAppendChar, NeverShrinksAnEnlargedBlock)
{
    String s("ab");
    s.resize(100);
    ASSERT_EQ(s.capacity(), 112);
    // 24 appends bring the length from 2 to 26, for which 32 bytes would be canonical. The
    // reported size has to stay at 112 all the same.
    for (char c = 'c'; c <= 'z'; ++c) s.append(c);
    expect_string(s, "abcdefghijklmnopqrstuvwxyz", 112);
    // The next edit re-fits the block.
    s.remove(0, 1);
    expect_string(s, "bcdefghijklmnopqrstuvwxyz", 32);
}

TEST(StringAppendChar, BuildsALongTextOneCharacterAtATime)
{
    String s;
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        char c = static_cast<char>('a' + i % 26);
        s.append(c);
        expected += c;
        // Checked at every step, so that growth that comes one character late, leaving no place
        // for the NUL, fails where it happens.
        ASSERT_GE(s.capacity(), s.length() + 1);
        ASSERT_EQ(s.capacity() % 16, 0);
    }
    expect_string(s, expected, 1008);
}

// ---------------------------------------------------------------------------
// insert, append(text), remove, replace

TEST(StringInsert, Table)
{
    struct Case {
        const char* start;
        const char* ins;
        uint16_t at;
        std::string text;
    };
    // An index past the end is taken as the end: 99 in "abc" appends, and so does 7 in an empty
    // text.
    const Case cases[] = {
        {"abc", "xy", 99, "abcxy"}, {"abc", "xy", 3, "abcxy"}, {"abc", "xy", 0, "xyabc"},
        {"abc", "xy", 1, "axybc"},  {"abc", "xy", 2, "abxyc"}, {"", "xy", 0, "xy"},
        {"", "xy", 7, "xy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " at " + std::to_string(c.at));
        String s(c.start);
        s.insert(c.ins, c.at);
        expect_string(s, c.text, 16);
        String t(c.start);
        t.insert(String(c.ins), c.at);
        expect_string(t, c.text, 16);
    }
}

TEST(StringInsert, EmptyOrNullChangesNothingNotEvenTheSize)
{
    // The cast gives both list elements the type const char*; with a bare nullptr the list's type
    // could not be deduced.
    for (const char* ins : {static_cast<const char*>(nullptr), ""}) {
        String s("abc");
        s.resize(47);
        // "abc" needs 16 bytes, so a size of 64 after the calls below shows that they returned
        // before the re-fit.
        ASSERT_EQ(s.capacity(), 64);
        s.insert(ins, 1);
        expect_string(s, "abc", 64);
        s.insert(String(ins), 0);
        expect_string(s, "abc", 64);
        s.append(ins);
        expect_string(s, "abc", 64);
        s.insert('x', 1, 0);
        expect_string(s, "abc", 64);
    }
}

TEST(StringInsert, ReFitsAcrossGranules)
{
    String s(std::string(15, 'a').c_str());
    s.insert("b", 7);
    expect_string(s, "aaaaaaabaaaaaaaa", 32);

    String big("ab");
    big.resize(200);
    // An insertion re-fits downwards too: the size falls from 208 to 16 although the text grew.
    big.insert("c", 1);
    expect_string(big, "acb", 16);
}

TEST(StringInsert, RepeatedCharacter)
{
    struct Case {
        const char* start;
        char c;
        uint16_t at;
        uint16_t n;
        std::string text;
        uint16_t size;
    };
    // The last row crosses a granule: 3 + 13 = 16 characters no longer fit in 16 bytes with their
    // NUL.
    const Case cases[] = {
        {"abc", 'z', 1, 3, "azzzbc", 16},
        {"abc", 'z', 0, 1, "zabc", 16},
        {"abc", 'z', 50, 2, "abczz", 16},
        {"abc", '-', 3, 13, "abc-------------", 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        String s(c.start);
        s.insert(c.c, c.at, c.n);
        expect_string(s, c.text, c.size);
    }
}

TEST(StringInsert, PartOfItsOwnText)
{
    String s("abcdefghijklmn");  // 14 characters: the result needs a new block
    // The source "klmn" lies in the block that gives way to a larger one for the 18 characters, so
    // it must be read before that block is released.
    s.insert(s.str() + 10, 0);
    expect_string(s, "klmnabcdefghijklmn", 32);

    String t("abcd");
    const char* block = t.str();
    // The source and the tail to be moved are the same bytes. Opening a gap of 3 at index 1 shifts
    // "bcd" to index 4, and the gap must still be filled with "bcd".
    t.insert(t.str() + 1, 1);
    EXPECT_EQ(t.str(), block);  // done in place
    expect_string(t, "abcdbcd", 16);

    String u("xy");
    // Here the source straddles the insertion point: "xy" goes between its own 'x' and 'y'.
    u.insert(u, 1);
    expect_string(u, "xxyy", 16);
}

TEST(StringAppendText, AppendsInPlaceOrInANewBlock)
{
    String s("abc");
    const char* block = s.str();
    s.append("def");
    expect_string(s, "abcdef", 16);
    EXPECT_EQ(s.str(), block);  // fitted in the block
    // 6 + 11 = 17 characters no longer fit in 16 bytes.
    s.append("ghijklmnopq");
    expect_string(s, "abcdefghijklmnopq", 32);
}

// append of a counted run: the bytes up to the count, recounted afterwards
TEST(StringAppendRun, Table)
{
    struct Case {
        const char* name;
        const char* start;
        // A std::string because a run may hold a NUL; the row that does gives the count 5 itself,
        // as the plain constructor would stop at the NUL.
        std::string run;
        uint16_t n;
        std::string text;
        uint16_t size;
    };
    const Case cases[] = {
        {"a run in the block", "abc", "defXYZ", 3, "abcdef", 16},
        {"a run that needs a new block", "abc", std::string(20, 'r'), 20, "abc" + std::string(20, 'r'), 32},
        {"into an empty String", "", "xy", 2, "xy", 16},
        {"no count", "abc", "def", 0, "abc", 16},
        // A NUL in the run ends the text at the recount, as one written
        // through [] would.
        {"a run with a NUL", "abc", std::string("de\0fg", 5), 5, "abcde", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String s(c.start);
        // data() and the count go in together, for the run's end is known by n alone. In the first
        // row the bytes "XYZ" behind the count must not be taken.
        s.append(c.run.data(), c.n);
        expect_string(s, c.text, c.size);
    }
}

TEST(StringAppendRun, NullOrEmptyChangesNothingNotEvenTheSize)
{
    String s("abc");
    s.resize(47);
    s.append(nullptr, 5);
    expect_string(s, "abc", 64);
    s.append("def", 0);
    expect_string(s, "abc", 64);
}

TEST(StringAppendRun, PartOfItsOwnText)
{
    String s("abcdefghijklmn");  // the result needs a new block
    // The run is read from the block being replaced, and it ends at 'l', before the text does, so
    // the count must hold rather than the NUL.
    s.append(s.str() + 2, 10);
    expect_string(s, "abcdefghijklmncdefghijkl", 32);
}

TEST(StringRemove, Table)
{
    struct Case {
        const char* start;
        uint16_t i;
        uint16_t n;
        std::string text;
    };
    // The sum of position and count is formed in size_t: 1 + 65535 is 65536, which would wrap to 0
    // in 16 bits. Being at least 4, it cuts the text at 1. For (1, 2) the end is 3, so 4 - 3 + 1 =
    // 2 bytes move, the 'd' and the NUL.
    const Case cases[] = {
        {"abcd", 2, 5, "ab"},    {"abcd", 2, 2, "ab"},      {"abcd", 4, 1, "abcd"},
        {"abcd", 0, 0, "abcd"},  {"abcd", 9, 3, "abcd"},    {"abcd", 1, 2, "ad"},
        {"abcd", 0, 1, "bcd"},   {"abcd", 3, 1, "abc"},     {"abcd", 0, 4, ""},
        {"abcd", 0, 65535, ""},  {"abcd", 1, 65535, "a"},   {"abcd", 3, 65534, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.i) + "," + std::to_string(c.n));
        String s(c.start);
        s.remove(c.i, c.n);
        expect_string(s, c.text, 16);
    }
}

TEST(StringRemove, NothingRemovedKeepsANonCanonicalSize)
{
    String s("abcd");
    s.resize(47);
    // Position 4 is the length and the next call's count is 0. Both return before settle, which is
    // why the size stays at 64 until a character really goes.
    s.remove(4, 1);
    s.remove(1, 0);
    expect_string(s, "abcd", 64);
    s.remove(1, 1);
    expect_string(s, "acd", 16);
}

TEST(StringRemove, ShrinksAcrossGranules)
{
    String s(std::string(16, 'a').c_str());
    ASSERT_EQ(s.capacity(), 32);
    s.remove(0, 1);
    expect_string(s, std::string(15, 'a'), 16);
}

TEST(StringRemove, FrontRemovalKeepsTheBlockWhenTheSizeHolds)
{
    String s("0123456789abcdefghijkl");  // 22 characters, 32 bytes
    const char* block = s.str();
    // The 18 characters left and their NUL, 19 bytes, move to the front of the same block, and 18
    // still calls for 32 bytes.
    s.remove(0, 4);
    expect_string(s, "456789abcdefghijkl", 32);
    EXPECT_EQ(s.str(), block);
}

TEST(StringRemoveFirst, FoundAndNotFound)
{
    String s("abcabc");
    // A value that no search here can give, so that the checks show pos was written.
    uint16_t pos = 77;
    EXPECT_EQ(s.remove_first(String("ca"), pos), 1);
    EXPECT_EQ(pos, 2);
    expect_string(s, "abbc", 16);
    pos = 77;
    EXPECT_EQ(s.remove_first(String("zz"), pos), 0);
    EXPECT_EQ(pos, 0);  // find starts from 0
    expect_string(s, "abbc", 16);
}

TEST(StringReplace, Table)
{
    struct Case {
        const char* start;
        const char* s;
        const char* r;
        int result;
        std::string text;
    };
    // Only the first match is replaced: "abcb" loses its first 'b' and keeps the second. A null
    // replacement counts as an empty one, and without a match the text stays and the result is 0.
    const Case cases[] = {
        {"abcb", "b", "", 1, "acb"},      {"abcb", "b", nullptr, 1, "acb"},
        {"abc", "b", "xyz", 1, "axyzc"},  {"abc", "q", "xyz", 0, "abc"},
        {"abc", "abc", "z", 1, "z"},      {"abc", "c", "de", 1, "abde"},
        {"abc", "a", "a", 1, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + "/" + c.s);
        String a(c.start);
        EXPECT_EQ(a.replace(c.s, c.r), c.result);
        expect_string(a, c.text, 16);
        String b(c.start);
        EXPECT_EQ(b.replace(String(c.s), String(c.r)), c.result);
        expect_string(b, c.text, 16);
    }
}

TEST(StringReplace, ByPartOfItsOwnText)
{
    String s("a-bcdef");
    // The replacement points at "cdef" inside s. Taking out the "-" first would shift the text
    // left by one and leave the pointer at "def", so the replacement must be secured before the
    // text moves.
    EXPECT_EQ(s.replace("-", s.str() + 3), 1);
    expect_string(s, "acdefbcdef", 16);
}

TEST(StringFill, KeepsLengthAndSize)
{
    String s("abc");
    s.resize(30);
    String& r = s.fill('-');
    EXPECT_EQ(&r, &s);
    expect_string(s, "---", 32);
}

// ---------------------------------------------------------------------------
// Comparison and joining

TEST(StringCompare, Table)
{
    struct Case {
        const char* a;
        const char* b;
        int result;
    };
    // Bytes compare as unsigned: 0xE9 comes after 'z' and 0x80 after 0x7F, where a signed char
    // would be negative and come first. A text that is the beginning of another comes before it.
    const Case cases[] = {
        {"abc", "abd", 0}, {"abc", "abc", 1}, {"abd", "abc", 2}, {"ab", "abc", 0},
        {"abc", "ab", 2},  {"", "", 1},       {"", "a", 0},      {"a", "", 2},
        {"\xE9", "z", 2},  {"z", "\xE9", 0},  {"\x80", "\x7F", 2}, {"A", "a", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(String(c.a).compare(String(c.b)), c.result);
    }
}

TEST(StringCompare, EqualityWithAPlainText)
{
    EXPECT_TRUE(String() == nullptr);
    EXPECT_TRUE(String("") == "");
    EXPECT_TRUE(String("abc") == "abc");
    EXPECT_FALSE(String("abc") == "abd");
    EXPECT_FALSE(String("abc") == "ab");
    EXPECT_FALSE(String("abc") == nullptr);
    // A text longer than any String is simply unequal.
    std::string huge(70000, 'a');
    // Building a String from 70000 characters would end the program, so the comparison has to
    // reach its answer without making one.
    EXPECT_FALSE(String("a") == huge.c_str());
}

TEST(StringJoin, PlusTable)
{
    struct Case {
        const char* a;
        const char* b;
        std::string text;
        uint16_t size;
    };
    const std::string ten(10, 't');
    const Case cases[] = {
        {"", "", "", 16},
        {"ab", "", "ab", 16},
        {"", "cd", "cd", 16},
        {"ab", "cd", "abcd", 16},
        {ten.c_str(), ten.c_str(), ten + ten, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The two operator+ overloads, with a String and with a plain text on the left, must agree
        // in text and size.
        expect_string(String(c.a) + String(c.b), c.text, c.size);
        expect_string(c.a + String(c.b), c.text, c.size);
    }
    expect_string(static_cast<const char*>(nullptr) + String("x"), "x", 16);
}

TEST(StringJoin, PlusGivesACanonicalBlockWhateverTheOperands)
{
    String a("ab");
    a.resize(100);
    String b("cd");
    b.resize(60);
    // The operands report 112 and 64 bytes; unlike a copy, the sum takes over neither.
    expect_string(a + b, "abcd", 16);
}

TEST(StringJoin, PlusEqualsReFits)
{
    String s("ab");
    s.resize(100);
    s += String("cd");
    expect_string(s, "abcd", 16);

    String e;
    e.resize(100);
    // An empty append returns early and keeps the size; += re-fits even when it adds nothing, from
    // 112 to 16.
    e += String();
    expect_string(e, "", 16);  // both empty: still re-fitted

    String grow(std::string(10, 'g').c_str());
    grow += String(std::string(10, 'h').c_str());
    expect_string(grow, std::string(10, 'g') + std::string(10, 'h'), 32);
}

TEST(StringJoin, PlusEqualsItself)
{
    String s("abc");
    // Source and target are one object, so the source's length changes as the target grows. The
    // first case fits in the block; the second, with 24 characters, needs a larger size while its
    // source is still in use.
    s += s;
    expect_string(s, "abcabc", 16);
    String t(std::string(12, 'x').c_str());
    t += t;
    expect_string(t, std::string(24, 'x'), 32);
}

// ---------------------------------------------------------------------------
// Search

TEST(StringSearch, FindNextTable)
{
    struct Case {
        const char* text;
        const char* s;
        uint16_t from;
        int result;
        uint16_t pos;
    };
    // pos gives the start of the search and receives the match, which may lie at the start itself.
    // A failed search leaves pos as it was. An empty text is found right at pos, even at 4, the
    // end of "abab".
    const Case cases[] = {
        {"abab", "ab", 0, 1, 0}, {"abab", "ab", 1, 1, 2}, {"abab", "ab", 2, 1, 2},
        {"abab", "ab", 3, 0, 3}, {"abab", "ab", 4, 0, 4}, {"abab", "", 3, 1, 3},
        {"abab", "", 4, 1, 4},   {"abab", "b", 0, 1, 1},  {"abab", "abc", 0, 0, 0},
        {"", "", 0, 1, 0},       {"", "a", 0, 0, 0},      {"a\xE9z", "\xE9", 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + "/" + c.s + " from " + std::to_string(c.from));
        String t(c.text);
        uint16_t pos = c.from;
        EXPECT_EQ(t.find_next(c.s, pos), c.result);
        EXPECT_EQ(pos, c.pos);
        // The first search may have moved pos, so it is set again for the String overload.
        pos = c.from;
        EXPECT_EQ(t.find_next(String(c.s), pos), c.result);
        EXPECT_EQ(pos, c.pos);
    }
}

TEST(StringSearch, FindStartsAtZero)
{
    String t("xxabyab");
    // A match also begins at 5, so a search that honoured pos would report 5 instead of 2.
    uint16_t pos = 5;
    EXPECT_EQ(t.find("ab", pos), 1);
    EXPECT_EQ(pos, 2);
    pos = 5;
    EXPECT_EQ(t.find(String("ab"), pos), 1);
    EXPECT_EQ(pos, 2);
    pos = 5;
    EXPECT_EQ(t.find("zz", pos), 0);
    EXPECT_EQ(pos, 0);  // a failed find leaves pos at 0
}

// ---------------------------------------------------------------------------
// Copies out

TEST(StringCopies, DupExtractSubstring)
{
    String s("abcd");
    Owned d(s.dup());
    EXPECT_STREQ(d.p, "abcd");
    EXPECT_NE(d.p, s.str());

    struct Case {
        uint16_t i;
        uint16_t j;
        std::string text;
    };
    // Both ends are inclusive: 1 to 2 gives two characters, 3 to 3 gives one. An end before the
    // start gives an empty text, and so does 0 to 65535, which is not clipped to "abcd".
    const Case cases[] = {
        {1, 2, "bc"}, {0, 3, "abcd"}, {3, 3, "d"}, {2, 1, ""}, {0, 65535, ""}, {4, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.i) + ".." + std::to_string(c.j));
        Owned e(s.extract(c.i, c.j));
        // An empty range still gives a block holding just a NUL, where strpart gives null for a
        // count of 0.
        ASSERT_NE(e.p, nullptr);
        EXPECT_EQ(std::string(e.p), c.text);
        expect_string(s.substring(c.i, c.j), c.text, 16);
    }
}

// ---------------------------------------------------------------------------
// Character-array functions

TEST(CharArrays, Strcopy)
{
    struct Case {
        const char* s;
        char stop;
        const char* expected;  // null: a null result
    };
    // The copy ends before the first stop character. With '\0' as the stop the whole text is
    // copied. Null comes from a null source alone; a text that begins with the stop gives an empty
    // block.
    const Case cases[] = {
        {"a:b", ':', "a"}, {"ab", ':', "ab"},  {"a:b", '\0', "a:b"}, {":ab", ':', ""},
        {"", ':', ""},     {nullptr, ':', nullptr}, {"a:b:c", ':', "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected ? c.expected : "(null)");
        Owned r(strcopy(c.s, c.stop));
        if (c.expected == nullptr) {
            EXPECT_EQ(r.p, nullptr);
        } else {
            ASSERT_NE(r.p, nullptr);
            EXPECT_STREQ(r.p, c.expected);
            EXPECT_NE(r.p, c.s);
        }
    }
}

TEST(CharArrays, StrpartCopiesBytesAsTheyAre)
{
    const char src[] = "ab\0cd";
    Owned r(strpart(src, 5));
    ASSERT_NE(r.p, nullptr);
    // Compares six bytes, since a string comparison would end at the inner NUL. The sixth is the
    // NUL that strpart adds behind the five copied.
    EXPECT_EQ(std::memcmp(r.p, "ab\0cd\0", 6), 0);
    Owned z(strpart(src, 0));
    EXPECT_EQ(z.p, nullptr);
    Owned n(strpart(nullptr, 3));
    EXPECT_EQ(n.p, nullptr);
}

TEST(CharArrays, Strfill)
{
    Owned r(strfill('x', 3));
    EXPECT_STREQ(r.p, "xxx");
    Owned z(strfill('x', 0));
    EXPECT_EQ(z.p, nullptr);
}

TEST(CharArrays, Strjoin)
{
    struct Case {
        const char* a;
        const char* b;
        const char* expected;
    };
    // Null and empty count alike, and with nothing to join the result is null, not an empty block.
    const Case cases[] = {
        {nullptr, "", nullptr}, {"", nullptr, nullptr}, {nullptr, nullptr, nullptr},
        {"", "", nullptr},      {"", "x", "x"},         {"x", "", "x"},
        {nullptr, "x", "x"},    {"x", nullptr, "x"},    {"ab", "cd", "abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected ? c.expected : "(null)");
        Owned r(strjoin(c.a, c.b));
        if (c.expected == nullptr) {
            EXPECT_EQ(r.p, nullptr);
        } else {
            ASSERT_NE(r.p, nullptr);
            EXPECT_STREQ(r.p, c.expected);
            EXPECT_NE(r.p, c.a);  // always a fresh copy
            EXPECT_NE(r.p, c.b);
        }
    }
}

TEST(CharArrays, CaseChangesAsciiLettersOnly)
{
    // '@', '[', '`' and '{' are the direct neighbours of the letter ranges, so a bound that is off
    // by one shows. 0xC4 and 0xE4 differ by 0x20, as the two cases of an ASCII letter do, yet both
    // must stay.
    char low[] = "AbZ az@[`{09\x80\xC4\xE4\xFF";
    EXPECT_EQ(lowcase(low), low);
    EXPECT_STREQ(low, "abz az@[`{09\x80\xC4\xE4\xFF");
    char up[] = "AbZ az@[`{09\x80\xC4\xE4\xFF";
    EXPECT_EQ(upcase(up), up);
    EXPECT_STREQ(up, "ABZ AZ@[`{09\x80\xC4\xE4\xFF");
    char empty[] = "";
    EXPECT_STREQ(lowcase(empty), "");
}

TEST(CharArrays, StrnewGivesAWritableBlock)
{
    Owned p(String::strnew(65536));
    // Writes the block to its last byte; 65536 is the largest request allowed and does not fit in
    // 16 bits, hence the size_t parameter.
    std::memset(p.p, 'x', 65536);
    EXPECT_EQ(p.p[65535], 'x');
    Owned z(String::strnew(0));
    EXPECT_NE(z.p, nullptr);
}

// ---------------------------------------------------------------------------
// The 16-bit limits: the longest String holds 65519 characters (size 65520);
// a plain text block holds at most 65536 bytes. Anything larger ends the
// program with the allocation message instead of wrapping.

TEST(StringLimits, LongestStringFits)
{
    // 65520 is the largest multiple of 16 that a 16-bit size can hold; the next, 65536, would wrap
    // to 0. With one byte for the NUL, 65519 characters remain.
    const std::string longest(65519, 'L');
    String s(longest.c_str());
    EXPECT_EQ(s.length(), 65519);
    EXPECT_EQ(s.capacity(), 65520);
    EXPECT_EQ(s.str()[65519], '\0');

    String r(65519, 'r');
    EXPECT_EQ(r.capacity(), 65520);

    String a(std::string(65518, 'a').c_str());
    // At 65518 characters the size is already 65520 with one place free, so this append must
    // succeed without growing.
    a.append('b');
    EXPECT_EQ(a.length(), 65519);
    EXPECT_EQ(a.capacity(), 65520);
    EXPECT_EQ(a[65518], 'b');

    String j = String(std::string(40000, 'x').c_str()) + String(std::string(25519, 'y').c_str());
    EXPECT_EQ(j.length(), 65519);
    EXPECT_EQ(j.capacity(), 65520);

    String t;
    // resize reaches the largest size with 65518, where reset takes 65519, for resize picks its
    // size above n + 1.
    EXPECT_EQ(t.resize(65518), 65520);
    t.reset(65519);
    EXPECT_EQ(t.capacity(), 65520);

    // A plain text may use a whole 64 KB block.
    std::string half(32768, 'h');
    std::string other(32767, 'o');
    // 32768 + 32767 characters and the NUL are exactly 65536 bytes, more than a String could hold
    // but allowed for a plain text.
    Owned joined(strjoin(half.c_str(), other.c_str()));
    EXPECT_EQ(std::strlen(joined.p), 65535u);
    Owned part(strpart(half.c_str(), 32768));
    EXPECT_EQ(std::strlen(part.p), 32768u);
}

// GoogleTest runs suites whose names end in DeathTest ahead of the others.
TEST(StringLimitsDeathTest, BeyondTheLimitEndsTheProgram)
{
    const std::string too_long(65520, 'L');
    // Cut to 16 bits, 70000 would be 4464, a believable length, so the full length has to be
    // checked before it is narrowed.
    const std::string huge(70000, 'H');
    const std::string forty(40000, 'F');
    const std::string longest(65519, 'M');
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    // 65535 copies have a length that fits in 16 bits but would need a size of 65536. Two texts of
    // 40000 make 80000, which would wrap to 14464. resize fails at 65519, one earlier than reset.
    const std::vector<Case> cases = {
        {"text of 65520", [&] { String s(too_long.c_str()); }},
        {"text of 70000", [&] { String s(huge.c_str()); }},
        {"65520 copies", [] { String s(65520, 'c'); }},
        {"65535 copies", [] { String s(65535, 'c'); }},
        {"append char past the limit",
         [&] {
             String s(longest.c_str());
             // The block is full at 65520 bytes, and one more granule would make the size wrap to
             // 0.
             s.append('x');
         }},
        {"append text past the limit",
         [&] {
             String s(forty.c_str());
             s.append(forty.c_str());
         }},
        {"append a run past the limit",
         [&] {
             String s(forty.c_str());
             s.append(forty.data(), 30000);
         }},
        {"insert at the front past the limit",
         [&] {
             String s(longest.c_str());
             s.insert("x", 0);
         }},
        {"insert copies past the limit",
         [&] {
             String s(forty.c_str());
             s.insert('c', 5, 30000);
         }},
        {"joining two long Strings",
         [&] { String s = String(forty.c_str()) + String(forty.c_str()); }},
        {"joining a long text and a long String", [&] { String s = forty.c_str() + String(forty.c_str()); }},
        {"plus-equals past the limit",
         [&] {
             String s(forty.c_str());
             s += s;
         }},
        {"replace past the limit",
         [&] {
             String s(longest.c_str());
             // A net growth of one character is enough to pass the limit.
             s.replace("M", "xy");
         }},
        {"reset beyond", [] { String().reset(65520); }},
        {"resize beyond", [] { String().resize(65519); }},
        {"strjoin of two 40000-byte texts", [&] { delete[] strjoin(forty.c_str(), forty.c_str()); }},
        {"strcopy of 70000 bytes", [&] { delete[] strcopy(huge.c_str(), '\0'); }},
        {"strnew beyond 64 KB", [] { delete[] String::strnew(65537); }},
        {"strnew of a wrapped size", [] { delete[] String::strnew(static_cast<size_t>(-1)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case runs in a child process, so the exit ends that child and the loop goes on. A
        // call that returns instead of exiting fails the test.
        EXPECT_EXIT(c.run(), ::testing::ExitedWithCode(1), allocation_message);
    }
}
