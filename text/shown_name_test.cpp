// shown_name: control characters made visible, everything else as it is.
#include "text/shown_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ShownName, ControlCharactersAreEscaped)
{
    struct Case { const char* name; std::string raw; std::string shown; };
    // Literals are split after \x9b because a hex escape would otherwise take in the 2 that
    // follows. In the sequence cut short, \xe2 finds no third byte and stays, being above 0x9F,
    // while \x82 is then judged alone and becomes \202.
    const std::vector<Case> cases = {
        {"a plain name", "report.ps", "report.ps"},
        {"an escape sequence", "\033[2J\033]0;owned\007x.ps", "\\033[2J\\033]0;owned\\007x.ps"},
        {"line ends and tabs", "a\r\nb\tc", "a\\015\\012b\\011c"},
        {"DEL", "a\177b", "a\\177b"},
        {"the first and last C0 controls", "\001\037", "\\001\\037"},
        {"backslashes and a drive stay", "c:\\etc\\shadow.ps", "c:\\etc\\shadow.ps"},
        {"UTF-8 text stays", "\xc3\x89t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80.ps",
         "\xc3\x89t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80.ps"},
        {"C1 controls in UTF-8", "a\xc2\x9b" "2Jb\xc2\x85", "a\\302\\2332Jb\\302\\205"},
        {"the first printable after C1 stays", "\xc2\xa0", "\xc2\xa0"},
        {"a lone C1 byte", "a\x9b" "2J", "a\\2332J"},
        {"other bytes of no UTF-8 sequence stay", "caf\xe9.ps", "caf\xe9.ps"},
        {"a sequence cut short", "\xe2\x82", "\xe2\\202"},
        {"an overlong form is no sequence", "\xc0\x9b", "\xc0\\233"},
        {"a lead byte at the end", "ab\xc3", "ab\xc3"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(shown_name(c.raw.c_str()), c.shown) << c.name;
    // Kept out of the table because a std::string cannot be built from a null pointer.
    EXPECT_EQ(shown_name(nullptr), "");
}

// The limit counts raw bytes, before escaping and without the dots, so a result may be longer than
// it. With 9 bytes and a limit of 6, the tail cut moves back from 7 to 6, a character's first
// byte.
TEST(ShownShortened, LongNamesKeepTheirEnds)
{
    EXPECT_EQ(shown_shortened("short.ps", 9), "short.ps");
    // 13 bytes against 9: the head is 9 * 2 / 3 = 6 bytes and the tail starts at 13 - 3 = 10, so
    // the fourth dot is the name's own.
    EXPECT_EQ(shown_shortened("abcdefghij.ps", 9), "abcdef....ps");
    EXPECT_EQ(shown_shortened(std::string(70000, 'x').append(".ps").c_str(), 60),
              std::string(40, 'x') + "..." + std::string(17, 'x') + ".ps");
    // A cut never falls inside a character, and controls are still escaped.
    EXPECT_EQ(shown_shortened("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\033", 6), "\xc3\xa9\xc3\xa9...\xc3\xa9\\033");
    EXPECT_EQ(shown_shortened(nullptr, 5), "");
}

}  // namespace
