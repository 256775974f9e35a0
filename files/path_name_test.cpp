/*
 * Checks how PathName cuts a typed name into its five pieces, and what becomes of those pieces
 * when one object is used again. The table rows each go through a new PathName, and expect_split
 * compares every piece with the row. The later tests keep one object through several calls, where
 * a piece left over from an earlier text would show.
 */
#include "files/path_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Null pieces shown as "(absent)" so that a table row can say so.
std::string shown(const char* piece) { return piece ? piece : "(absent)"; }

// A null piece means that it must be absent, which is not the same as an empty text. The pattern
// is the input in the tables and also labels a failed check.
struct SplitCase {
    const char* pattern;
    const char* dir;
    const char* file;
    const char* base;
    const char* ext;
    const char* full;
};

// Reads each piece without passing a text, so nothing is parsed and p stays as the test left it.
// Going through shown compares contents, not pointers, and copes with null.
void expect_split(PathName& p, const SplitCase& c)
{
    EXPECT_EQ(shown(p.dir()), shown(c.dir)) << c.pattern;
    EXPECT_EQ(shown(p.file()), shown(c.file)) << c.pattern;
    EXPECT_EQ(shown(p.base()), shown(c.base)) << c.pattern;
    EXPECT_EQ(shown(p.ext()), shown(c.ext)) << c.pattern;
    EXPECT_EQ(shown(p.full()), shown(c.full)) << c.pattern;
}

// In the first row the slashes turn into backslashes, the last of them at index 6, so the
// directory is the first 7 characters and "*.ps" remains.
const SplitCase examples[] = {
    {"c:/foo/*.ps", "c:\\foo\\", "*.ps", "*", ".ps", "c:\\foo\\*.ps"},
    {"c:", "c:", "*.*", "*", ".*", "c:*.*"},
    {"c:\\ps\\", "c:\\ps\\", "*.*", "*", ".*", "c:\\ps\\*.*"},
    {"foo", nullptr, "foo", "foo", nullptr, "foo"},
    {".ps", nullptr, "*.ps", "*", ".ps", "*.ps"},
    {"*", nullptr, "*.*", "*", ".*", "*.*"},
    {"a.b.c", nullptr, "a.b.c", "a", ".b.c", "a.b.c"},
    {"d:x.ps", "d:", "x.ps", "x", ".ps", "d:x.ps"},
    {"x;y", "x\\", "y", "y", nullptr, "x\\y"},
    {"a:b\\c", "a:b\\", "c", "c", nullptr, "a:b\\c"},
};

// For ".." the file part first gains an asterisk and becomes "*..", whose first dot is at 1; hence
// the base "*" and the extension "..".
const SplitCase edges[] = {
    // A trailing separator or colon leaves the whole directory.
    {"docs/", "docs\\", "*.*", "*", ".*", "docs\\*.*"},
    {"x:y:", "x:y:", "*.*", "*", ".*", "x:y:*.*"},
    // Blanks and tabs only: everything; a leading blank before a name stays.
    {"  \t", nullptr, "*.*", "*", ".*", "*.*"},
    {"d\\ \t ", "d\\", "*.*", "*", ".*", "d\\*.*"},
    {" a.ps", nullptr, " a.ps", " a", ".ps", " a.ps"},
    // Only a lone asterisk is widened.
    {"**", nullptr, "**", "**", nullptr, "**"},
    {"*x", nullptr, "*x", "*x", nullptr, "*x"},
    {"*.ps.bak", nullptr, "*.ps.bak", "*", ".ps.bak", "*.ps.bak"},
    // Dots alone.
    {".", nullptr, "*.", "*", ".", "*."},
    {"..", nullptr, "*..", "*", "..", "*.."},
    {"dir\\.", "dir\\", "*.", "*", ".", "dir\\*."},
    // The last backslash decides, wherever a colon stands.
    {"a\\b:c", "a\\", "b:c", "b:c", nullptr, "a\\b:c"},
    {"c:\\x:y\\z.ps", "c:\\x:y\\", "z.ps", "z", ".ps", "c:\\x:y\\z.ps"},
    // Mixed separators all become backslashes.
    {"/a;b/c\\d.e", "\\a\\b\\c\\", "d.e", "d", ".e", "\\a\\b\\c\\d.e"},
    // Bytes beyond ASCII pass through.
    {"r\xc3\xa9sum\xc3\xa9.ps", nullptr, "r\xc3\xa9sum\xc3\xa9.ps", "r\xc3\xa9sum\xc3\xa9", ".ps",
     "r\xc3\xa9sum\xc3\xa9.ps"},
};

TEST(PathNameSplit, ExamplesOfTheDosForm)
{
    for (const SplitCase& c : examples) {
        PathName p(c.pattern);
        expect_split(p, c);
    }
}

TEST(PathNameSplit, EdgeCases)
{
    for (const SplitCase& c : edges) {
        PathName p(c.pattern);
        expect_split(p, c);
    }
}

TEST(PathNameSplit, NullOrEmptyChangesNothing)
{
    PathName fresh(nullptr);
    // The empty pattern is only a label here; expect_split does not parse it.
    expect_split(fresh, {"", nullptr, nullptr, nullptr, nullptr, nullptr});
    PathName empty("");
    expect_split(empty, {"", nullptr, nullptr, nullptr, nullptr, nullptr});

    PathName p("c:\\ps\\a.ps");
    p.parse(nullptr);
    p.parse("");
    // An empty or null text passed to a reader also parses nothing, so the pieces of the first
    // name are still there.
    EXPECT_STREQ(p.full(""), "c:\\ps\\a.ps");
    EXPECT_STREQ(p.base(nullptr), "a");
}

TEST(PathNameSplit, ReadingWithANewTextParsesItFirst)
{
    PathName p("c:\\ps\\a.ps");
    // Asking for one piece replaces all five, which the next check confirms.
    EXPECT_STREQ(p.base("d:x.y.z"), "x");
    expect_split(p, {"d:x.y.z", "d:", "x.y.z", "x", ".y.z", "d:x.y.z"});
    // A new text without a directory leaves none of the old one.
    EXPECT_STREQ(p.ext("plain"), nullptr);
    // "plain" has neither separator nor dot, so the "d:" and ".y.z" of the text before must be
    // gone.
    expect_split(p, {"plain", nullptr, "plain", "plain", nullptr, "plain"});
}

TEST(PathNameSplit, ClearLeavesEveryPieceAbsent)
{
    PathName p("c:\\ps\\a.ps");
    p.clear();
    expect_split(p, {"", nullptr, nullptr, nullptr, nullptr, nullptr});
    // A cleared object can be used again, since clear sets the pointers to null after freeing.
    p.parse("b.ps");
    expect_split(p, {"b.ps", nullptr, "b.ps", "b", ".ps", "b.ps"});
}

TEST(PathNameSplit, LongNameKeepsEveryByte)
{
    std::string dir(3000, 'd');
    // The directory takes 3 + 3000 + 1 = 3004 bytes and the whole name 5007, so a piece cut to a
    // shorter fixed length would fail the checks.
    std::string pattern = "c:\\" + dir + "\\" + std::string(2000, 'f') + ".ps";
    PathName p(pattern.c_str());
    EXPECT_EQ(shown(p.dir()), "c:\\" + dir + "\\");
    EXPECT_EQ(shown(p.base()), std::string(2000, 'f'));
    EXPECT_EQ(shown(p.full()), pattern);
}

}  // namespace
