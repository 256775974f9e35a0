/*
 * Runs Buffer's moves, edits, searches, scans, marks and readers on small texts and compares the
 * resulting text, cursor and return values with expected ones. Most checks are table rows: a start
 * text and a cursor go into make(), one operation runs on that fresh Buffer, and expect_buffer()
 * compares the outcome, including the NUL behind the text and the pointer kept beside the cursor
 * index. Rows share no Buffer, so their order does not matter. The order of calls within a row
 * does: set_pos(), cur(), position() and the other handles that can write into the text make the
 * next edit look for a NUL, whereas seek() does not.
 */
#include "text/buffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Takes ownership of a character array handed out by a scanner, a reader or String::dup() and
// releases it with delete[], also when a failed ASSERT leaves the test early. A null p is allowed,
// since delete[] ignores it. Copying is deleted because two owners would release the same block
// twice.
struct Owned {
    explicit Owned(char* p) : p(p) {}
    ~Owned() { delete[] p; }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    char* p;
};

// Builds a Buffer holding text with the cursor at the given index. set_pos() does no range check,
// so cursor must not exceed the length of text. It also marks the text as possibly written, so the
// first edit on the result looks for a NUL. Buffer declares a copy constructor and no move, so the
// return either elides the copy or goes through that constructor.
Buffer make(const char* text, uint16_t cursor = 0)
{
    Buffer b;
    b.append(text);
    b.set_pos(cursor);
    return b;
}

// Copies by length() rather than up to the first NUL, so a NUL left inside the text, or a length
// that was not brought up to date, shows as a difference.
std::string text_of(const Buffer& b)
{
    return std::string(b.str(), b.length());
}

// The cursor stays inside the text and its pointer names the character at
// its index in the current block.
void expect_cursor_sound(Buffer& b)
{
    EXPECT_LE(b.pos(), b.length());
    // position() hands out the stored pointer, while cur() below works from the index alone. This
    // is therefore the check that notices a pointer left behind in an old block after the text has
    // been reallocated.
    EXPECT_EQ(b.position().ptr, b.str() + b.pos());
    EXPECT_EQ(&b.cur(), b.str() + b.pos());
}

// The common final check. It needs a non-const Buffer because cur() is non-const, and through
// cur() and position() it marks the text as possibly written, so an edit made after it looks for a
// NUL again.
void expect_buffer(Buffer& b, const std::string& text, uint16_t cursor)
{
    EXPECT_EQ(text_of(b), text);
    EXPECT_EQ(b.str()[b.length()], '\0');
    EXPECT_EQ(b.pos(), cursor);
    expect_cursor_sound(b);
}

using Op = std::function<void(Buffer&)>;

// One table row: start and cursor go to make(), op may make several calls, and text and after are
// the text and the cursor index expected when it has finished.
struct EditCase {
    const char* name;
    const char* start;
    uint16_t cursor;
    Op op;
    std::string text;
    uint16_t after;
};

// A fresh Buffer for each row keeps marks, capacity and cursor from leaking into the next one. The
// trace adds the row's name to a failure, which would otherwise point only at the shared check.
void run_edit_cases(const std::vector<EditCase>& cases)
{
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer b = make(c.start, c.cursor);
        c.op(b);
        expect_buffer(b, c.text, c.after);
    }
}

// These are regular expressions for EXPECT_EXIT, so the parentheses and full stops of the message
// are escaped. The anchors tie the match to the newline before the message and the one after it:
// extra output around it makes the match fail.
const char* const move_marks_message = "^\nBuffer::move\\(\\):  Must mark two positions for block move\\.\n$";
const char* const move_inside_message = "^\nBuffer::move\\(\\):  Current position is inside marked text\\.\n$";

}  // namespace

// ---------------------------------------------------------------------------
// A new Buffer and the cursor moves

TEST(BufferCursor, EmptyBuffer)
{
    Buffer b;
    EXPECT_EQ(b.length(), 0);
    // Even an empty Buffer has a block of 16 bytes, so there is a NUL for the cursor to stand on.
    EXPECT_EQ(b.capacity(), 16);
    EXPECT_TRUE(b.at_start());
    EXPECT_TRUE(b.at_end());
    EXPECT_EQ(b.getc(), '\0');
    EXPECT_EQ(b.pos(), 0);
    b.advance();
    EXPECT_EQ(b.pos(), 0);
    b.retreat();
    EXPECT_EQ(b.pos(), 0);
    EXPECT_FALSE(b.mark1_is_set());
    EXPECT_FALSE(b.mark2_is_set());
    // An unset mark reads as index 0, the same as a mark set at the start of the text. Only
    // mark1_is_set() and mark2_is_set() tell the two apart.
    EXPECT_EQ(b.first_mark().index, 0);
    EXPECT_EQ(b.second_mark().index, 0);
    expect_cursor_sound(b);
}

TEST(BufferCursor, GetcWalksToTheEndAndStops)
{
    Buffer b = make("ab");
    EXPECT_EQ(b.getc(), 'a');
    EXPECT_EQ(b.getc(), 'b');
    EXPECT_TRUE(b.at_end());
    EXPECT_EQ(b.pos(), 2);
    // At the end getc() returns NUL without moving, so a further call cannot carry the cursor past
    // the text. A loop that must tell this from a NUL character has to ask at_end().
    EXPECT_EQ(b.getc(), '\0');
    EXPECT_EQ(b.pos(), 2);
    // The cursor may stand at index 2 of a two-character text, where cur() reads the terminating
    // NUL.
    EXPECT_EQ(b.cur(), '\0');
    b.advance();
    EXPECT_EQ(b.pos(), 2);
    b.retreat();
    EXPECT_EQ(b.cur(), 'b');
    expect_cursor_sound(b);
}

TEST(BufferCursor, MovesTable)
{
    run_edit_cases({
        {"seek beyond the end", "0123456789", 3, [](Buffer& b) { b.seek(99); }, "0123456789", 10},
        {"seek to the last", "0123456789", 3, [](Buffer& b) { b.seek(9); }, "0123456789", 9},
        {"seek to len", "0123456789", 3, [](Buffer& b) { b.seek(10); }, "0123456789", 10},
        {"seek a Position", "0123456789", 0,
         [](Buffer& b) {
             // Only the index of a Position counts for seek(). The pointer here belongs to another
             // Buffer's block, and the cursor must get one into b's own block at index 7.
             Buffer other = make("abcdefghijklmnop", 7);
             b.seek(other.position());
         },
         "0123456789", 7},
        {"seek a far Position", "0123", 0,
         [](Buffer& b) {
             // Index 12 is valid in the other Buffer but not in this one of four characters, so
             // seek() clamps it to 4.
             Buffer other = make("abcdefghijklmnop", 12);
             b.seek(other.position());
         },
         "0123", 4},
        {"rewind", "abc", 2, [](Buffer& b) { b.rewind(); }, "abc", 0},
        {"to_end", "abc", 1, [](Buffer& b) { b.to_end(); }, "abc", 3},
        {"advance", "abc", 1, [](Buffer& b) { b.advance(); }, "abc", 2},
        {"retreat", "abc", 1, [](Buffer& b) { b.retreat(); }, "abc", 0},
    });
}

TEST(BufferCursor, CurAndSetPosWriteThroughToTheText)
{
    Buffer b = make("abc");
    // set_pos() returns a reference to the character at the new cursor, so the assignment
    // overwrites 'b' and leaves the cursor on it. The advance then brings cur() to 'c'.
    b.set_pos(1) = 'X';
    EXPECT_EQ(b.pos(), 1);
    b.advance();
    b.cur() = 'Y';
    EXPECT_EQ(text_of(b), "aXY");
    EXPECT_FALSE(b.at_start());
    EXPECT_FALSE(b.at_end());
}

// ---------------------------------------------------------------------------
// Editing at the cursor

TEST(BufferEdit, InsertAndAppendTable)
{
    // Inserting leaves the cursor on the first inserted character: "abc" at 1 becomes "axbc" with
    // the cursor still at 1, so a second insert_char() would go in front of the first. Appending
    // moves the cursor to the old end, here 3, wherever it stood before, and does so even when the
    // appended text is empty or null.
    run_edit_cases({
        {"insert_char at the end", "abc", 3, [](Buffer& b) { b.insert_char('x'); }, "abcx", 3},
        {"insert_char in the middle", "abc", 1, [](Buffer& b) { b.insert_char('x'); }, "axbc", 1},
        {"insert_char at the start", "abc", 0, [](Buffer& b) { b.insert_char('x'); }, "xabc", 0},
        {"insert_char into empty", "", 0, [](Buffer& b) { b.insert_char('x'); }, "x", 0},
        {"append_char", "abc", 0, [](Buffer& b) { b.append_char('x'); }, "abcx", 3},
        {"append_char to empty", "", 0, [](Buffer& b) { b.append_char('x'); }, "x", 0},
        {"insert text", "abc", 1, [](Buffer& b) { b.insert("xy"); }, "axybc", 1},
        {"insert text at the end", "abc", 3, [](Buffer& b) { b.insert("xy"); }, "abcxy", 3},
        {"insert null", "abc", 1, [](Buffer& b) { b.insert(static_cast<const char*>(nullptr)); }, "abc", 1},
        {"insert empty", "abc", 2, [](Buffer& b) { b.insert(""); }, "abc", 2},
        {"insert String", "abc", 2, [](Buffer& b) { b.insert(String("--")); }, "ab--c", 2},
        {"append text", "abc", 1, [](Buffer& b) { b.append("de"); }, "abcde", 3},
        {"append empty", "abc", 1, [](Buffer& b) { b.append(""); }, "abc", 3},
        {"append null", "abc", 0, [](Buffer& b) { b.append(nullptr); }, "abc", 3},
        {"append a run", "abc", 1, [](Buffer& b) { b.append("defg", 2); }, "abcde", 3},
        {"append no run", "abc", 1, [](Buffer& b) { b.append("de", 0); }, "abc", 3},
    });
}

TEST(BufferEdit, EraseTable)
{
    // erase() cuts its count at the end of the text: 5 from index 2 of "abcd" leaves "ab".
    // erase_range() takes both ends inclusive and puts the cursor on a, but a reversed range or a
    // start at or beyond the end returns before the cursor moves. In the (0, 65535) row the count
    // wraps to 0 and nothing is erased, yet the cursor has already gone to 0.
    run_edit_cases({
        {"erase past the end", "abcd", 2, [](Buffer& b) { b.erase(5); }, "ab", 2},
        {"erase one", "abcd", 1, [](Buffer& b) { b.erase(1); }, "acd", 1},
        {"erase at the end", "abcd", 4, [](Buffer& b) { b.erase(1); }, "abcd", 4},
        {"erase nothing", "abcd", 1, [](Buffer& b) { b.erase(0); }, "abcd", 1},
        {"erase everything", "abcd", 0, [](Buffer& b) { b.erase(65535); }, "", 0},
        {"erase_range reversed", "abcd", 3, [](Buffer& b) { b.erase_range(3, 1); }, "abcd", 3},
        {"erase_range middle", "abcd", 3, [](Buffer& b) { b.erase_range(1, 2); }, "ad", 1},
        {"erase_range one", "abcd", 0, [](Buffer& b) { b.erase_range(2, 2); }, "abd", 2},
        {"erase_range whole", "abcd", 2, [](Buffer& b) { b.erase_range(0, 3); }, "", 0},
        {"erase_range past the end", "abcd", 0, [](Buffer& b) { b.erase_range(2, 99); }, "ab", 2},
        {"erase_range from the end", "abcd", 1, [](Buffer& b) { b.erase_range(4, 9); }, "abcd", 1},
        {"erase_range beyond the end", "abcd", 1, [](Buffer& b) { b.erase_range(7, 9); }, "abcd", 1},
        // The count b - a + 1 is 16-bit: a full wrap erases nothing.
        {"erase_range(0, 65535)", "abcd", 3, [](Buffer& b) { b.erase_range(0, 65535); }, "abcd", 0},
        {"erase_range(1, 0)", "abcd", 3, [](Buffer& b) { b.erase_range(1, 0); }, "abcd", 3},
        {"erase_range(5, 65535) on a long text", "abcdefgh", 7,
         [](Buffer& b) { b.erase_range(5, 65535); }, "abcde", 5},
        {"erase_between in order", "abcdef", 0,
         [](Buffer& b) {
             // The Positions come from another Buffer, so the row passes only if their indices
             // decide. Indices 1 to 3, both included, take "bcd" out of "abcdef", and the cursor
             // lands on 1.
             Buffer other = make("xxxxxxxx", 1);
             Position p = other.position();
             other.set_pos(3);
             b.erase_between(p, other.position());
         },
         "aef", 1},
        {"erase_between reversed", "abcdef", 0,
         [](Buffer& b) {
             // Here the higher Position comes first. Indices 2 to 4 are erased all the same,
             // leaving "abf" with the cursor at the lower index, 2.
             Buffer other = make("xxxxxxxx", 4);
             Position p = other.position();
             other.set_pos(2);
             b.erase_between(p, other.position());
         },
         "abf", 2},
    });
}

TEST(BufferEdit, CurAndGetcAgreeAfterEdits)
{
    // cur() reads through the index and getc() through the stored pointer, so their agreement
    // after an edit shows that the pointer was refreshed. The getc() steps from the comma at 5 to
    // the blank at 6, the erase removes that blank, and 'w' moves up under the cursor.
    Buffer b = make("hello world");
    b.set_pos(5);
    b.insert_char(',');
    EXPECT_EQ(b.cur(), ',');
    EXPECT_EQ(b.getc(), ',');
    b.erase(1);
    EXPECT_EQ(b.cur(), 'w');
    EXPECT_EQ(b.getc(), 'w');
    EXPECT_EQ(text_of(b), "hello,world");
}

TEST(BufferEdit, ConversionStyleEditingKeepsTheCursorSound)
{
    // Grow past several granules with append_char, edit at the cursor, then
    // flush the front as the conversion does, checking the cursor throughout.
    Buffer b;
    // A std::string gets the same changes as the Buffer and supplies the expected text, length and
    // capacity.
    std::string model;
    for (int round = 0; round < 40; ++round) {
        // Appending 37 characters crosses at least two 16-byte boundaries in a round. Each append
        // must leave the cursor on the new character, at size - 1.
        for (int i = 0; i < 37; ++i) {
            char c = static_cast<char>('a' + (round + i) % 26);
            b.append_char(c);
            model += c;
            ASSERT_EQ(b.pos(), model.size() - 1);
            expect_cursor_sound(b);
        }
        const size_t mid = model.size() / 2;
        b.set_pos(static_cast<uint16_t>(mid));
        b.insert_char('\r');
        model.insert(mid, 1, '\r');
        expect_cursor_sound(b);
        // insert_char() leaves the cursor on the '\r', so it has to be stepped over before the
        // erase. Otherwise the '\r' itself would go and the model, which erases from mid + 1,
        // would no longer match.
        b.advance();
        b.erase(3);
        model.erase(mid + 1, 3);
        expect_cursor_sound(b);
        uint16_t flush = b.pos();
        // The end of the range is inclusive, hence flush - 1. The cursor stands at mid + 1, so
        // flush is at least 1 and the subtraction cannot wrap. In the first round 37 characters
        // become 38 and then 35, flush is 19, and 16 remain.
        b.erase_range(0, static_cast<uint16_t>(flush - 1));
        model.erase(0, flush);
        ASSERT_EQ(text_of(b), model);
        ASSERT_EQ(b.pos(), 0);
        // The expected capacity is the length plus one byte for the NUL, rounded up to a multiple
        // of 16. The 16 characters left after the first round need 17 bytes and so give 32; 15
        // would still fit in 16.
        ASSERT_EQ(b.capacity(), (model.size() + 16) / 16 * 16);
        expect_cursor_sound(b);
    }
}

// ---------------------------------------------------------------------------
// The String inside

// The String's own edits know nothing of the cursor: remove(0, 6) on the
// String of an 8-character Buffer would leave the cursor at 8 behind a text
// of 2. None of them can be reached through a Buffer, and a Buffer is no
// String that they could be reached through.
template <class B>
concept string_edits_reachable = requires(B& b) {
    // The forms are joined by ||, so a single one that compiles for a type makes the concept true.
    // An edit added to String that changes its length needs a form of its own here to be covered.
    b.remove(uint16_t{0}, uint16_t{6});
} || requires(B& b, uint16_t& pos) {
    b.remove_first(String("a"), pos);
} || requires(B& b) {
    // Buffer has an insert() too, but it takes no index and works at the cursor. The forms with an
    // explicit index must stay String's alone.
    b.insert("xy", uint16_t{0});
} || requires(B& b) {
    b.insert('x', uint16_t{0}, uint16_t{1});
} || requires(B& b) {
    // Buffer's append() takes a character pointer, to which a char does not convert. A single
    // character goes in through append_char().
    b.append('x');
} || requires(B& b) {
    b.replace(String("a"), String("b"));
} || requires(B& b) {
    // Assigning a String would replace the text and leave the cursor and marks as they were. A
    // converting constructor from String added to Buffer would make this form compile and break
    // the assertion below.
    b = String("x");
};

TEST(BufferString, TheStringsEditsAreOutOfReach)
{
    // The control case: if no form compiled even for String, the assertion on Buffer would hold
    // without proving anything.
    static_assert(string_edits_reachable<String>);
    static_assert(!string_edits_reachable<Buffer>);
    // A conversion to a non-const String& would open up all the String's own edits at once. The
    // Buffer converts to a const one only.
    static_assert(!std::is_convertible_v<Buffer&, String&>);
    static_assert(!std::is_base_of_v<String, Buffer>);
    // Reading it as a String is open.
    static_assert(std::is_convertible_v<const Buffer&, const String&>);
}

// Every way the Buffer has to take characters from in front of the cursor
// leaves the cursor inside the text.
TEST(BufferString, ShorteningInFrontOfTheCursorKeepsItInTheText)
{
    // The rows start with the cursor at 8, the end of the text, so taking characters from the
    // front leaves that index out of range unless it is brought back.
    run_edit_cases({
        {"erase_range over the front", "abcdefgh", 8, [](Buffer& b) { b.erase_range(0, 5); }, "gh", 0},
        {"erase at the start", "abcdefgh", 8,
         [](Buffer& b) {
             b.rewind();
             b.erase(6);
             // to_end() uses the length after the erase, so it goes to 2 and not back to 8.
             b.to_end();
         },
         "gh", 2},
        {"erase_between", "abcdefgh", 8,
         [](Buffer& b) {
             b.rewind();
             Position p = b.position();
             b.seek(5);
             Position q = b.position();
             b.to_end();
             b.erase_between(q, p);
         },
         "gh", 0},
        {"a NUL through [], then an edit behind it", "abcdefgh", 8,
         [](Buffer& b) {
             // The length is still 8 when erase_range(7, 7) checks it, so the call goes through.
             // The edit then finds the NUL, the text ends at 2, and the cursor is pulled back from
             // 7 to 2.
             b[2] = '\0';
             b.erase_range(7, 7);
         },
         "ab", 2},
        {"a NUL through str(), then an insert at the end", "abcdefgh", 8,
         [](Buffer& b) {
             // By the time of the insert the text ends at 2, while the cursor still says 8. That
             // index lies beyond the end, so no 'x' is inserted and the cursor comes back to 2.
             b.str()[2] = '\0';
             b.insert_char('x');
         },
         "ab", 2},
        {"assignment from a shorter Buffer", "abcdefgh", 8, [](Buffer& b) { b = make("ab", 1); }, "ab", 1},
    });
}

TEST(BufferString, ReadAsAStringItIsTheText)
{
    Buffer b = make("abc", 1);
    // The reference names the String inside the Buffer and is no copy, which is why it shows the
    // new length and block after append_char() below.
    const String& s = b;
    EXPECT_EQ(s.str(), b.str());
    EXPECT_EQ(s.length(), 3);
    // compare() returns 1 for equal texts here, unlike strcmp(), which returns 0.
    EXPECT_EQ(s.compare(String("abc")), 1);
    EXPECT_TRUE(s == "abc");
    Owned copy(s.dup());
    EXPECT_STREQ(copy.p, "abc");
    b.append_char('d');
    EXPECT_EQ(s.length(), 4);
    EXPECT_EQ(s.str(), b.str());
}

// ---------------------------------------------------------------------------
// Capacity through the Buffer

TEST(BufferCapacity, AppendCharGrowsAndEditsReFit)
{
    Buffer b = make("abc");
    b.resize(100);
    // Room for 100 characters and the NUL is 101 bytes, rounded up to 112.
    ASSERT_EQ(b.capacity(), 112);
    b.append_char('d');
    EXPECT_EQ(b.capacity(), 112);  // the growth path never shrinks
    b.set_pos(0);
    b.insert_char('x');
    // insert_char() fits the block to the text again: five characters and the NUL need 6 bytes, so
    // 112 drops to 16.
    EXPECT_EQ(b.capacity(), 16);
    expect_buffer(b, "xabcd", 0);

    // Fifteen characters and the NUL fill 16 bytes exactly, so one more character forces the step
    // to 32. Erasing one brings the text back to 15 and the block to 16.
    Buffer c = make(std::string(15, 'a').c_str(), 3);
    c.append_char('b');
    EXPECT_EQ(c.capacity(), 32);
    expect_buffer(c, std::string(15, 'a') + "b", 15);
    c.erase_range(0, 0);
    EXPECT_EQ(c.capacity(), 16);
}

TEST(BufferCapacity, ResizeTable)
{
    // n is a number of characters, size the capacity expected back. Asking for 5 needs 6 bytes and
    // gets 16, so 15 of the 40 characters survive, not 5, and a cursor at 30 is clamped to 15.
    // Asking for 0 fits the block to the text instead of emptying it: 41 bytes give 48.
    struct Case {
        const char* name;
        uint16_t cursor;
        uint16_t n;
        uint16_t size;
        uint16_t length;
        uint16_t after;
    };
    const std::string forty(40, 'f');
    const Case cases[] = {
        {"grow keeps the cursor", 20, 100, 112, 40, 20},
        {"re-fit keeps the cursor", 40, 0, 48, 40, 40},
        {"cut below the cursor clamps it", 30, 5, 16, 15, 15},
        {"cut above the cursor keeps it", 10, 5, 16, 15, 10},
        {"cut to the cursor", 15, 5, 16, 15, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer b = make(forty.c_str(), c.cursor);
        EXPECT_EQ(b.resize(c.n), c.size);
        EXPECT_EQ(b.capacity(), c.size);
        EXPECT_EQ(b.length(), c.length);
        EXPECT_EQ(b.pos(), c.after);
        expect_cursor_sound(b);
    }
}

TEST(BufferCapacity, NulWrittenThroughCurThenReFit)
{
    Buffer b = make("abcdefghijklmnopqrst", 18);  // 20 characters, 32 bytes
    b.set_pos(6) = '\0';
    // Puts the cursor behind the NUL just written, so the resize has to shorten the text to 6 as
    // well as pull the cursor back from 18. Seven bytes then fit in 16.
    b.set_pos(18);
    EXPECT_EQ(b.resize(0), 16);
    EXPECT_EQ(b.length(), 6);
    expect_buffer(b, "abcdef", 6);
}

// Each handle through which the Buffer's text can be written makes the next
// edit look for a NUL again.
TEST(BufferCapacity, EditsRecountAfterANulWrittenThroughAnyHandle)
{
    struct Case {
        const char* name;
        Op write;
    };
    // All the rows write their NUL at index 3 and differ only in the handle used. Where a row must
    // position the cursor first it uses seek(), because set_pos() would itself mark the text as
    // possibly written and hide a handle that failed to.
    const std::vector<Case> cases = {
        {"cur()", [](Buffer& b) { b.seek(3); b.cur() = '\0'; }},
        {"set_pos()", [](Buffer& b) { b.set_pos(3) = '\0'; }},
        {"[]", [](Buffer& b) { b[3] = '\0'; }},
        {"str()", [](Buffer& b) { b.str()[3] = '\0'; }},
        {"position()", [](Buffer& b) { b.seek(3); *b.position().ptr = '\0'; }},
        {"mark()", [](Buffer& b) { b.seek(3); *b.mark().ptr = '\0'; }},
        {"first_mark()", [](Buffer& b) {
             b.seek(3);
             b.mark();
             b.erase_range(19, 19);  // an edit in between looks and finds none
             *b.first_mark().ptr = '\0';
         }},
        {"second_mark()", [](Buffer& b) {
             // The first mark takes index 1, so that the second, set at 3, is the one the NUL is
             // written through.
             b.seek(1);
             b.mark();
             b.seek(3);
             b.mark();
             b.erase_range(19, 19);
             *b.second_mark().ptr = '\0';
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer b = make("abcdefghijklmnopqrstu");
        // make() ends with set_pos(), which already asks for a look at the text. This edit uses
        // that request up and leaves 20 characters, so only the handle under test can cause the
        // next look.
        b.erase_range(20, 20);  // an edit: the text is looked through here
        c.write(b);
        // Index 10 is inside the length as still recorded, so the edit is carried out. Without the
        // fresh look for a NUL the text would keep its old tail and length() would not be 3.
        b.erase_range(10, 10);
        EXPECT_EQ(text_of(b), "abc");
        EXPECT_EQ(b.length(), 3);
    }
}

TEST(BufferCapacity, ResetKeepsTheMarks)
{
    Buffer b = make("abcdefgh", 2);
    b.mark();
    b.set_pos(5);
    b.mark();
    b.set_pos(7);
    // Twenty characters and the NUL need 21 bytes, so the new block has 32. The returned pointer
    // is the start of that block, and pointers taken before the call must not be used afterwards.
    char* t = b.reset(20);
    EXPECT_EQ(t, b.str());
    EXPECT_EQ(b.capacity(), 32);
    expect_buffer(b, "", 0);
    EXPECT_TRUE(b.mark1_is_set());
    EXPECT_TRUE(b.mark2_is_set());
    // Only the indices are compared: in an empty text, marks at 2 and 5 lie beyond the end and
    // name no character.
    EXPECT_EQ(b.first_mark().index, 2);
    EXPECT_EQ(b.second_mark().index, 5);
}

TEST(BufferCapacity, ResetToNothing)
{
    Buffer b = make("abcdef", 4);
    b.reset(0);
    expect_buffer(b, "", 0);
    EXPECT_EQ(b.capacity(), 16);
}

// ---------------------------------------------------------------------------
// Whole-text operations

TEST(BufferWhole, AssignmentTakesTextCursorAndMarks)
{
    Buffer src = make("source text", 1);
    src.mark();
    src.set_pos(4);
    src.mark();
    src.set_pos(8);
    Buffer dst = make("other", 2);
    dst = src;
    expect_buffer(dst, "source text", 8);
    EXPECT_NE(dst.str(), src.str());
    EXPECT_TRUE(dst.mark1_is_set());
    EXPECT_TRUE(dst.mark2_is_set());
    EXPECT_EQ(dst.first_mark().index, 1);
    // Copying a Position as it stands would carry over a pointer into src's block, so the marks
    // need pointers rebuilt from their indices in dst's own block.
    EXPECT_EQ(dst.first_mark().ptr, dst.str() + 1);
    EXPECT_EQ(dst.second_mark().index, 4);
    EXPECT_EQ(dst.second_mark().ptr, dst.str() + 4);

    Buffer& same = dst;
    const char* block = dst.str();
    // Assigning a Buffer to itself must leave the block in place. Releasing the old text before
    // copying would destroy the source.
    dst = same;
    EXPECT_EQ(dst.str(), block);
    expect_buffer(dst, "source text", 8);
}

TEST(BufferWhole, CopyConstructionPointsIntoItsOwnBlock)
{
    Buffer src = make("copy me", 5);
    src.mark();
    // The copy needs a block of its own, with the cursor and mark pointers aimed into it. Sharing
    // src's block would let an edit of one Buffer pull the text from under the other.
    Buffer copy(src);
    expect_buffer(copy, "copy me", 5);
    EXPECT_NE(copy.str(), src.str());
    EXPECT_TRUE(copy.mark1_is_set());
    EXPECT_EQ(copy.first_mark().ptr, copy.str() + 5);
}

TEST(BufferWhole, FillClearsCursorAndMarks)
{
    Buffer b = make("abcdef", 2);
    b.mark();
    b.set_pos(4);
    b.mark();
    // fill() overwrites the six characters and keeps the length. Unlike reset(), it also clears
    // both marks and puts their indices back to 0.
    Buffer& r = b.fill('-');
    EXPECT_EQ(&r, &b);
    expect_buffer(b, "------", 0);
    EXPECT_FALSE(b.mark1_is_set());
    EXPECT_FALSE(b.mark2_is_set());
    EXPECT_EQ(b.first_mark().index, 0);
    EXPECT_EQ(b.second_mark().index, 0);
}

TEST(BufferWhole, PlusEqualsKeepsTheCursorIndex)
{
    Buffer b = make("abc", 2);
    b.resize(100);
    // The cursor stays at 2, where append() would have moved it to the old end, 3. The block is
    // fitted again: 23 characters and the NUL take 32 bytes, down from 112.
    b += String(std::string(20, 'z').c_str());
    expect_buffer(b, "abc" + std::string(20, 'z'), 2);
    EXPECT_EQ(b.capacity(), 32);
    // The text added is the Buffer's own, so it must still be readable while the block grows. 23
    // characters become 46.
    b += b;
    EXPECT_EQ(b.length(), 46);
    expect_cursor_sound(b);
}

// ---------------------------------------------------------------------------
// Search

TEST(BufferSearch, FindNextTable)
{
    struct Case {
        const char* name;
        const char* text;
        uint16_t cursor;
        const char* s;
        int result;
        uint16_t after;
    };
    // From index 0 the search includes the character under the cursor; from any later index it
    // starts one further on. In "abab" at 1 it starts at 2 and finds "ab" there, while at 2 it
    // starts at 3 and fails. A failure leaves the cursor alone. Empty text is found at the next
    // index, even at the end (3 gives 4), but not from the end itself.
    const Case cases[] = {
        {"from 0 finds the occurrence at 0", "abab", 0, "ab", 1, 0},
        {"from 1 moves on", "abab", 1, "ab", 1, 2},
        {"from 2 skips the one under the cursor", "abab", 2, "ab", 0, 2},
        {"from 3 fails", "abab", 3, "b", 0, 3},
        {"from the end fails", "abab", 4, "", 0, 4},
        {"empty text at 0", "abab", 0, "", 1, 0},
        {"empty text later", "abab", 1, "", 1, 2},
        {"from 0 later occurrence", "xxab", 0, "ab", 1, 2},
        {"from the last character", "abab", 3, "", 1, 4},
        {"not present", "abab", 0, "c", 0, 0},
        {"empty buffer", "", 0, "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer b = make(c.text, c.cursor);
        EXPECT_EQ(b.find_next(c.s), c.result);
        expect_buffer(b, c.text, c.after);
    }
}

TEST(BufferSearch, RepeatedFindNext)
{
    Buffer at_zero = make("abab");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(at_zero.find_next("ab"), 1);
        EXPECT_EQ(at_zero.pos(), 0);  // index 0 finds itself every time
    }
    Buffer walk = make("a,b,c,d", 0);
    std::vector<uint16_t> found;
    // Starts on the first comma, at 1, which is therefore passed over. The commas at 3 and 5 are
    // found, and the failed search after them leaves the cursor on 5.
    walk.set_pos(1);
    // Bounded, so that a search that does not move on cannot hang the test.
    for (int i = 0; i < 10 && walk.find_next(","); ++i) found.push_back(walk.pos());
    EXPECT_EQ(found, (std::vector<uint16_t>{3, 5}));
    EXPECT_EQ(walk.pos(), 5);
}

TEST(BufferSearch, FindTable)
{
    struct Case {
        const char* text;
        const char* s;
        uint16_t from;
        int result;
        uint16_t after;
    };
    // find() goes to from first and then searches as find_next() does, so the cursor at 2 given to
    // make() has no effect. A failed search leaves the cursor at from, clamped to the text: 99
    // ends at 4.
    const Case cases[] = {
        {"abab", "b", 1, 1, 3},  // an occurrence at from itself is passed over
        {"abab", "b", 0, 1, 1},  {"abab", "a", 0, 1, 0}, {"abab", "a", 1, 1, 2},
        {"abab", "x", 2, 0, 2},  {"abab", "a", 99, 0, 4}, {"abab", "b", 4, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.s) + " from " + std::to_string(c.from));
        Buffer b = make(c.text, 2);
        EXPECT_EQ(b.find(c.s, c.from), c.result);
        expect_buffer(b, c.text, c.after);
    }
}

TEST(BufferSearch, ReplaceTable)
{
    // replace() searches from the start whatever the cursor, and leaves it behind the new text:
    // 'b' at 1 replaced by "xyz" gives 1 + 3 = 4. When it fails, the cursor is at 0.
    // replace_next() and remove_next() search as find_next() does and leave the cursor alone on
    // failure. In the own-text row the replacement "bcd" points into the Buffer and must be kept
    // before the text shifts.
    run_edit_cases({
        {"replace", "abc", 2,
         [](Buffer& b) { EXPECT_EQ(b.replace("b", "xyz"), 1); }, "axyzc", 4},
        {"replace at 0", "abc", 2,
         [](Buffer& b) { EXPECT_EQ(b.replace("a", "X"), 1); }, "Xbc", 1},
        {"replace the first only", "abab", 3,
         [](Buffer& b) { EXPECT_EQ(b.replace("b", "-"), 1); }, "a-ab", 2},
        {"replace fails", "abc", 2,
         [](Buffer& b) { EXPECT_EQ(b.replace("q", "xyz"), 0); }, "abc", 0},
        {"replace by null", "abc", 2,
         [](Buffer& b) { EXPECT_EQ(b.replace("b", nullptr), 1); }, "ac", 1},
        {"replace by empty", "abc", 0,
         [](Buffer& b) { EXPECT_EQ(b.replace("bc", ""), 1); }, "a", 1},
        {"replace by own text", "a-bcd", 0,
         [](Buffer& b) { EXPECT_EQ(b.replace("-", b.str() + 2), 1); }, "abcdbcd", 4},
        {"replace_next from the cursor", "abab", 1,
         [](Buffer& b) { EXPECT_EQ(b.replace_next("ab", "Z"), 1); }, "abZ", 3},
        {"replace_next from 0", "abab", 0,
         [](Buffer& b) { EXPECT_EQ(b.replace_next("ab", "Z"), 1); }, "Zab", 1},
        {"replace_next fails", "abab", 2,
         [](Buffer& b) { EXPECT_EQ(b.replace_next("ab", "Z"), 0); }, "abab", 2},
        {"remove_next", "a,b,c", 1,
         [](Buffer& b) { EXPECT_EQ(b.remove_next(","), 1); }, "a,bc", 3},
        {"remove_next fails", "a,b,c", 3,
         [](Buffer& b) { EXPECT_EQ(b.remove_next(","), 0); }, "a,b,c", 3},
    });
}

// ---------------------------------------------------------------------------
// Word and token scanners

TEST(BufferScan, ScannersTable)
{
    using Scan = char* (Buffer::*)();
    struct Case {
        const char* name;
        const char* text;
        uint16_t cursor;
        Scan scan;
        const char* result;  // null: none found
        uint16_t after;
    };
    // The next_ scanners leave the cursor behind the text they return, the prev_ ones on its first
    // character; null leaves it where it was. Letters, digits and underscore make a word, while
    // '$' and the high bytes used here separate words. A token also takes in '.', '+' and '-'. The
    // literals with high bytes are split because "cd" directly after a hex escape would be read as
    // more hex digits.
    const Case cases[] = {
        {"next word skips the one under the cursor", "abc def", 0, &Buffer::next_word, "def", 7},
        {"next word at the last word", "abc def", 4, &Buffer::next_word, nullptr, 4},
        {"next word from a blank", "abc def", 3, &Buffer::next_word, "def", 7},
        {"next word stops behind the word", "ab cd ef", 0, &Buffer::next_word, "cd", 5},
        {"next token", "x a.b+1-2 y", 0, &Buffer::next_token, "a.b+1-2", 9},
        {"next word in a token", "x a.b+1-2 y", 0, &Buffer::next_word, "a", 3},
        {"next word across high bytes", "ab\xE9\xFF" "cd", 0, &Buffer::next_word, "cd", 6},
        {"next word with underscore", "a $my_var9 b", 0, &Buffer::next_word, "my_var9", 10},
        {"next word on empty", "", 0, &Buffer::next_word, nullptr, 0},
        {"prev word from the end", "ab cd", 5, &Buffer::prev_word, "cd", 3},
        {"prev word from a word start", "ab cd", 3, &Buffer::prev_word, "ab", 0},
        {"prev word at 0", "ab cd", 0, &Buffer::prev_word, nullptr, 0},
        {"prev word inside the first word", "ab cd", 1, &Buffer::prev_word, nullptr, 1},
        {"prev word behind punctuation", "(ab cd", 4, &Buffer::prev_word, "ab", 1},
        {"prev word none before", "  (ab", 3, &Buffer::prev_word, nullptr, 3},
        {"prev word only blanks before", "   ab", 3, &Buffer::prev_word, nullptr, 3},
        {"prev word from inside a word", "ab cdef", 5, &Buffer::prev_word, "ab", 0},
        {"prev token", "x a.b+1-2 y", 10, &Buffer::prev_token, "a.b+1-2", 2},
        {"prev word in a token", "x a.b+1-2 y", 10, &Buffer::prev_word, "2", 8},
        {"prev word across high bytes", "ab\x80\x80" "cd", 4, &Buffer::prev_word, "ab", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer b = make(c.text, c.cursor);
        // The scanner returns a newly allocated copy that the caller must release, or null when
        // nothing is found. Owned handles both.
        Owned r((b.*c.scan)());
        if (c.result == nullptr) {
            EXPECT_EQ(r.p, nullptr);
        } else {
            ASSERT_NE(r.p, nullptr);
            EXPECT_STREQ(r.p, c.result);
        }
        expect_buffer(b, c.text, c.after);
    }
}

TEST(BufferScan, ToNextAndPrevTable)
{
    using Move = int (Buffer::*)();
    struct Case {
        const char* name;
        const char* text;
        uint16_t cursor;
        Move move;
        int result;
        uint16_t after;
    };
    // A successful move ends on the first character of the word or token. A result of 0 does not
    // always mean the cursor stayed: from 5 in "abc def" it does, but with blanks behind the last
    // word it runs on to the end, 9.
    const Case cases[] = {
        {"next word", "abc def", 1, &Buffer::to_next_word, 1, 4},
        {"next word trailing blanks end at the end", "abc def  ", 5, &Buffer::to_next_word, 0, 9},
        {"next word at the last word stays", "abc def", 5, &Buffer::to_next_word, 0, 5},
        {"next word at the end", "abc", 3, &Buffer::to_next_word, 0, 3},
        {"next token keeps dots", "a.b c", 0, &Buffer::to_next_token, 1, 4},
        {"next word splits at dots", "a.b c", 0, &Buffer::to_next_word, 1, 2},
        {"next token from punctuation", "((x", 0, &Buffer::to_next_token, 1, 2},
        {"prev word", "abc def", 7, &Buffer::to_prev_word, 1, 4},
        {"prev word twice", "abc def", 4, &Buffer::to_prev_word, 1, 0},
        {"prev word none", "abc def", 2, &Buffer::to_prev_word, 0, 2},
        {"prev token", "a.b c-d", 7, &Buffer::to_prev_token, 1, 4},
        {"prev token to the start", "a.b c-d", 4, &Buffer::to_prev_token, 1, 0},
        {"prev word at a word start", "a.b c-d", 4, &Buffer::to_prev_word, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer b = make(c.text, c.cursor);
        EXPECT_EQ((b.*c.move)(), c.result);
        expect_buffer(b, c.text, c.after);
    }
}

TEST(BufferScan, WalkingThroughTheWords)
{
    Buffer b = make("  one, two;three  ");
    std::vector<std::string> forward;
    for (int i = 0; i < 10; ++i) {
        // Each call leaves the cursor directly behind the word it returned, so the next call goes
        // on from there with no step in between.
        Owned w(b.next_word());
        if (w.p == nullptr) break;
        forward.push_back(w.p);
    }
    // The cursor began on a blank, so the first word is not skipped.
    EXPECT_EQ(forward, (std::vector<std::string>{"one", "two", "three"}));

    b.to_end();
    std::vector<std::string> backward;
    for (int i = 0; i < 10; ++i) {
        Owned w(b.prev_word());
        if (w.p == nullptr) break;
        backward.push_back(w.p);
    }
    EXPECT_EQ(backward, (std::vector<std::string>{"three", "two", "one"}));
    // The last successful prev_word() stopped on the 'o' of "one", and the failed call after it
    // did not move the cursor into the leading blanks.
    EXPECT_EQ(b.pos(), 2);
}

// ---------------------------------------------------------------------------
// Marks and the block move

TEST(BufferMarks, MarkFillsTheFirstThenTheSecondThenNothing)
{
    // mark() records the cursor in the first mark that is still free and returns it. Only move()
    // and fill() are seen here to free the marks again, so a third call changes nothing.
    Buffer b = make("abcdef", 1);
    Position m1 = b.mark();
    EXPECT_EQ(m1.index, 1);
    EXPECT_EQ(m1.ptr, b.str() + 1);
    EXPECT_TRUE(b.mark1_is_set());
    EXPECT_FALSE(b.mark2_is_set());

    b.set_pos(4);
    Position m2 = b.mark();
    EXPECT_EQ(m2.index, 4);
    EXPECT_TRUE(b.mark2_is_set());

    b.set_pos(5);
    Position m3 = b.mark();
    EXPECT_EQ(m3.index, 4);  // both set: the second mark, unchanged
    EXPECT_EQ(b.first_mark().index, 1);
    EXPECT_EQ(b.second_mark().index, 4);
}

TEST(BufferMarks, MarksDoNotFollowEdits)
{
    Buffer b = make("abcdef", 3);
    b.mark();
    b.set_pos(0);
    // The first mark stood on 'd'. With "xx" in front, index 3 now names 'b', so a caller that
    // edits between marking and moving has to allow for the shift itself.
    b.insert("xx");
    EXPECT_EQ(b.first_mark().index, 3);
    EXPECT_EQ(b.first_mark().ptr, b.str() + 3);  // a pointer into the live block
}

TEST(BufferMarks, MoveTable)
{
    struct Case {
        const char* name;
        const char* text;
        uint16_t mark_a;
        uint16_t mark_b;
        uint16_t cursor;
        std::string result;
        uint16_t after;
    };
    // Both marked characters belong to the block, and the cursor ends on the block's first
    // character in its new place. With marks 1 and 2 and the cursor at 4, "bc" goes in front of
    // 'e'; taking two characters out ahead of the cursor turns 4 into 2, giving "adbcef". With the
    // cursor directly behind the block, at 3, the text stays the same and the cursor goes to 1.
    const Case cases[] = {
        {"block before the cursor", "abcdef", 1, 2, 4, "adbcef", 2},
        {"marks in reverse order", "abcdef", 2, 1, 4, "adbcef", 2},
        {"block after the cursor", "abcdef", 1, 2, 0, "bcadef", 0},
        {"cursor directly before the block", "abcdef", 2, 3, 1, "acdbef", 1},
        {"cursor directly behind the block", "abcdef", 1, 2, 3, "abcdef", 1},
        {"cursor at the end", "abcdef", 0, 1, 6, "cdefab", 4},
        {"one-character block", "abcdef", 5, 5, 0, "fabcde", 0},
        {"block to the front from the end", "abcdef", 4, 5, 0, "efabcd", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer b = make(c.text, c.mark_a);
        b.mark();
        b.set_pos(c.mark_b);
        b.mark();
        b.set_pos(c.cursor);
        b.move();
        expect_buffer(b, c.result, c.after);
        // A finished move frees both marks, so an old pair cannot be applied by accident to the
        // rearranged text.
        EXPECT_FALSE(b.mark1_is_set());
        EXPECT_FALSE(b.mark2_is_set());
        EXPECT_EQ(b.first_mark().index, 0);
        EXPECT_EQ(b.second_mark().index, 0);
        // Marks can be set again afterwards.
        EXPECT_EQ(b.mark().index, c.after);
        EXPECT_TRUE(b.mark1_is_set());
    }
}

TEST(BufferMarksDeathTest, MoveNeedsTwoMarksOutsideTheCursor)
{
    struct Case {
        const char* name;
        int marks;  // how many marks to set: at 1 and then at 3
        uint16_t cursor;
        const char* message;
    };
    // The block covers 1 to 3 with both ends included, so a cursor on either mark counts as
    // inside. Directly behind the block, at 4, would be allowed.
    const Case cases[] = {
        {"no mark", 0, 5, move_marks_message},
        {"one mark", 1, 5, move_marks_message},
        {"cursor on the first mark", 2, 1, move_inside_message},
        {"cursor on the second mark", 2, 3, move_inside_message},
        {"cursor inside the block", 2, 2, move_inside_message},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer b = make("abcdef", 1);
        if (c.marks >= 1) b.mark();
        b.set_pos(3);
        if (c.marks >= 2) b.mark();
        b.set_pos(c.cursor);
        // move() ends the process on misuse. EXPECT_EXIT runs it in a child process and checks for
        // exit code 1 and the message on stderr, so the test program itself goes on.
        EXPECT_EXIT(b.move(), ::testing::ExitedWithCode(1), c.message);
    }
}

// ---------------------------------------------------------------------------
// Readers

TEST(BufferRead, ReadUntilTable)
{
    struct Case {
        const char* text;
        uint16_t from;
        char stop;
        const char* result;
        uint16_t after;
    };
    // The Position stops on the stop character, not behind it: reading on from 2 in "ab,cd" gives
    // an empty string and stays at 2, so a caller must step over it. If the stop is not found, the
    // read ends with the text. An empty result is still an allocated string, never null in these
    // rows.
    const Case cases[] = {
        {"ab,cd", 0, ',', "ab", 2}, {"ab,cd", 2, ',', "", 2},   {"ab,cd", 3, ',', "cd", 5},
        {"ab,cd", 5, ',', "", 5},   {"ab,cd", 0, '\0', "ab,cd", 5}, {"", 0, ',', "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.from));
        Buffer b = make(c.text);
        // A Position made by hand needs its index and pointer to name the same character, since
        // the reader advances both.
        Position p(c.from, b.str() + c.from);
        Owned r(b.read_until(p, c.stop));
        ASSERT_NE(r.p, nullptr);
        EXPECT_STREQ(r.p, c.result);
        EXPECT_EQ(p.index, c.after);
        EXPECT_EQ(p.ptr, b.str() + c.after);
    }
}

TEST(BufferRead, ReadCountedCharacters)
{
    Buffer b = make("abcdef", 2);
    Position p = b.position();
    // Reading no characters gives null and leaves the Position alone, unlike read_until(), which
    // returns an empty string.
    Owned none(b.read(p, 0));
    EXPECT_EQ(none.p, nullptr);
    EXPECT_EQ(p.index, 2);
    EXPECT_EQ(p.ptr, b.str() + 2);

    Owned two(b.read(p, 2));
    EXPECT_STREQ(two.p, "cd");
    EXPECT_EQ(p.index, 4);
    EXPECT_EQ(p.ptr, b.str() + 4);

    // Takes exactly the last two characters, so the Position ends at 6, the length of the text,
    // and does not pass it.
    Owned rest(b.read(p, 2));
    EXPECT_STREQ(rest.p, "ef");
    EXPECT_EQ(p.index, 6);
    EXPECT_EQ(b.pos(), 2);  // the cursor is not involved
}
