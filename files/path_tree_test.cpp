#include "files/path_tree.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "files/dir_index.h"
#include "files/file.h"
#include "testsupport/file_codes.h"
#include "testsupport/scratch_dir.h"

namespace {

std::vector<std::string> walked;

int16_t collect(String* s)
{
    walked.emplace_back(s->str());
    return 1;
}

std::vector<std::string> expand(const std::vector<std::string>& patterns)
{
    walked.clear();
    PathTree tree(0x21);
    for (const std::string& pattern : patterns) tree.insert(pattern.c_str());
    tree.walk(collect);
    return walked;
}

using Names = std::vector<std::string>;

// A DOS name for an absolute host path, through the drive.
std::string dos_path(const std::string& host)
{
    std::string dos = "d:" + host;
    for (char& c : dos) {
        if (c == '/') c = '\\';
    }
    return dos;
}

class PathTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.enter();
        dir.make_dir("DATA");
        dir.make_file("DATA/FOO.PS", "foo");
        dir.make_file("DATA/BAR.PS", "bar");
        dir.make_file("DATA/Mixed.Ps", "mixed");
        dir.make_file("DATA/notes.txt", "notes");
        dir.make_file("DATA/.hidden.ps", "hidden");
        dir.make_dir("DATA/Inner.ps");
        dir.make_dir("DATA/.cache");
    }

    ScratchDir dir;
};

TEST_F(PathTreeTest, ExpandsIntoHostNamesInTheOrderOfTheirLowerCasedForms)
{
    dir.make_file("FOO.PS", "");
    dir.make_file("BAR.PS", "");
    dir.make_file("azure.ps", "");
    EXPECT_EQ(expand({"*.PS"}), (Names{"azure.ps", "BAR.PS", "FOO.PS"}));
    EXPECT_EQ(expand({"*.ps"}), (Names{"azure.ps", "BAR.PS", "FOO.PS"}));
    // The directory as it is on the disk, whatever the case it was typed in.
    EXPECT_EQ(expand({"DATA\\*.PS"}), (Names{"DATA/BAR.PS", "DATA/FOO.PS", "DATA/Mixed.Ps"}));
    EXPECT_EQ(expand({"Data/*.pS"}), (Names{"DATA/BAR.PS", "DATA/FOO.PS", "DATA/Mixed.Ps"}));
}

TEST_F(PathTreeTest, NamesThatDifferInCaseAloneAreBothThere)
{
    dir.make_file("a.ps", "");
    dir.make_file("A.PS", "");
    dir.make_file("b.ps", "");
    EXPECT_EQ(expand({"*.ps"}), (Names{"A.PS", "a.ps", "b.ps"}));
}

// A name found in a directory is a name: what would be a drive, a
// separator or a parent directory in a DOS name is part of it, and the
// stored name opens that very file.
TEST_F(PathTreeTest, FoundNamesAreNotReadAsDosNamesAgain)
{
    dir.make_dir("shared");
    const Names planted = {"c:\\etc\\shadow.ps", "c:..\\..\\secret.ps", "x;y.ps", "d:z.ps"};
    for (const std::string& name : planted) dir.make_file("shared/" + name, name);
    Names expected;
    for (const std::string& name : planted) expected.push_back("shared/" + name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expand({"shared\\*.ps"}), expected);
    for (const std::string& name : walked) {
        File f(name.c_str(), File::Kind::READ, File::Existence::MUST_EXIST);
        ASSERT_EQ(f.status(), File::Status::OPEN) << name;
        std::string text;
        for (int c = f.read_byte(); c != -1; c = f.read_byte()) text += static_cast<char>(c);
        EXPECT_EQ("shared/" + text, name) << "the planted file itself, nothing it names";
    }
}

TEST_F(PathTreeTest, AbsoluteDirectoryThroughTheDrive)
{
    std::string data = dos_path(dir.path()) + "\\data";
    std::string prefix = dir.path() + "/DATA/";
    EXPECT_EQ(expand({data + "\\*.PS"}), (Names{prefix + "BAR.PS", prefix + "FOO.PS", prefix + "Mixed.Ps"}));
    // Naming the directory without the backslash names no ordinary file.
    EXPECT_EQ(expand({data}), Names{});
    // With it, every ordinary file in it; no hidden file, no directory.
    EXPECT_EQ(expand({data + "\\"}), (Names{prefix + "BAR.PS", prefix + "FOO.PS", prefix + "Mixed.Ps",
                                            prefix + "notes.txt"}));
    // "c:" alone is the current directory; "c:\\" the root.
    EXPECT_EQ(expand({"c:data\\b*.ps"}), (Names{"DATA/BAR.PS"}));
    EXPECT_EQ(expand({"c:" + data.substr(2) + "\\b*.ps"}), (Names{prefix + "BAR.PS"}));
}

TEST_F(PathTreeTest, SingleNamesAndMisses)
{
    EXPECT_EQ(expand({"data\\Foo.Ps"}), (Names{"DATA/FOO.PS"}));
    EXPECT_EQ(expand({"data\\missing.ps"}), Names{});
    EXPECT_EQ(expand({"nodir\\*.*"}), Names{});
    EXPECT_EQ(expand({""}), Names{});
    EXPECT_EQ(expand({"data\\inner.ps"}), Names{});
    // A leading dot in a wildcard pattern stands for "*." in front.
    EXPECT_EQ(expand({"data\\.t*"}), (Names{"DATA/notes.txt"}));
}

// A name without '*' or '?' names one file and nothing else: a hidden one
// too, and a leading dot is part of the name.
TEST_F(PathTreeTest, ANameWithoutWildcardsNamesOneFile)
{
    dir.make_file("DATA/.ps", "dot");
    dir.make_file("one.ps", "");
    dir.make_file(".Hidden.PS", "");
    EXPECT_EQ(expand({"data\\.hidden.ps"}), (Names{"DATA/.hidden.ps"}));
    EXPECT_EQ(expand({"DATA/.HIDDEN.PS"}), (Names{"DATA/.hidden.ps"}));
    EXPECT_EQ(expand({".hidden.ps"}), (Names{".Hidden.PS"}));
    EXPECT_EQ(expand({"data\\.ps"}), (Names{"DATA/.ps"}));
    EXPECT_EQ(expand({".ps"}), Names{});
    EXPECT_EQ(expand({"data\\.txt"}), Names{});
    EXPECT_EQ(expand({"c:.hidden.ps"}), (Names{".Hidden.PS"}));
    // Wildcards still leave hidden files out under the driver's mask.
    EXPECT_EQ(expand({"data\\*.ps"}), (Names{"DATA/BAR.PS", "DATA/FOO.PS", "DATA/Mixed.Ps"}));
    EXPECT_EQ(expand({"data\\?hidden.ps"}), Names{});
}

// Of several spellings the one written wins; otherwise the first the
// directory lists. Either way one file.
TEST_F(PathTreeTest, OneSpellingOfANameThatDiffersInCase)
{
    dir.make_file("a.ps", "");
    dir.make_file("A.PS", "");
    EXPECT_EQ(expand({"a.ps"}), (Names{"a.ps"}));
    EXPECT_EQ(expand({"A.PS"}), (Names{"A.PS"}));
    const Names one = expand({"A.ps"});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(one[0] == "a.ps" || one[0] == "A.PS") << one[0];
}

// Why a name matched nothing, for each kind of thing it can name.
TEST_F(PathTreeTest, InsertSaysWhatANameCameTo)
{
    dir.make_file("plain.ps", "");
    ASSERT_EQ(::mkfifo("pipe.ps", 0644), 0);
    ASSERT_EQ(::symlink("gone.ps", "dangling.ps"), 0);
    ASSERT_EQ(::symlink("loop.ps", "loop.ps"), 0);
    ASSERT_EQ(::symlink("plain.ps", "link.ps"), 0);
    const std::string long_name(NAME_MAX + 1, 'n');
    std::string long_path;
    while (long_path.size() < PATH_MAX) long_path += "d/";
    const struct {
        std::string spec;
        Match match;
    } cases[] = {
        {"data\\Foo.Ps", Match::stored},
        {"link.ps", Match::stored},
        {"data\\*.*", Match::stored},
        {"data\\missing.ps", Match::none},
        {"nodir\\*.*", Match::none},
        {"nodir\\a.ps", Match::none},
        {"plain.ps\\a.ps", Match::none},
        {"", Match::none},
        {"data\\inner.ps", Match::directory},
        {"DATA", Match::directory},
        {"pipe.ps", Match::fifo},
        {dos_path("/dev/null"), Match::device},
        {"dangling.ps", Match::dangling_link},
        {"loop.ps", Match::dangling_link},
        {long_name, Match::too_long},
        {long_path + "a.ps", Match::too_long},
        {long_path + "*.ps", Match::too_long},
        {"data\\" + long_name + "\\a.ps", Match::too_long},
    };
    for (const auto& c : cases) {
        PathTree tree(0x21);
        EXPECT_EQ(tree.insert(c.spec.c_str()), c.match) << c.spec.substr(0, 40);
        EXPECT_EQ(tree.count() > 0, c.match == Match::stored) << c.spec.substr(0, 40);
    }
}

// Root reads every file, so the unreadable one is looked for without
// root's rights.
TEST_F(PathTreeTest, AFileThisUserCannotRead)
{
    dir.make_file("secret.ps", "");
    ASSERT_EQ(::chmod(dir.at("secret.ps").c_str(), 0200), 0);
    const std::string spec = dir.at("secret.ps");
    const int result = dir.run_unprivileged([&spec] {
        PathTree tree(0x21);
        return tree.insert(spec.c_str()) == Match::unreadable && tree.count() == 0 ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
}

// Names typed one by one, as a shell expands a wildcard: those spelt as
// they are read no directory; those in another case read it once.
TEST_F(PathTreeTest, TypedNamesReadTheirDirectoryAtMostOnce)
{
    dir.make_dir("many");
    const unsigned n = 300;
    for (unsigned i = 0; i < n; ++i) dir.make_file("many/Page" + std::to_string(i) + ".PS");
    DirIndex::forget();
    PathTree tree(0x21);
    unsigned long before = DirIndex::reads();
    for (unsigned i = 0; i < n; ++i) {
        const std::string name = "many/Page" + std::to_string(i) + ".PS";
        ASSERT_EQ(tree.insert(name.c_str()), Match::stored) << name;
    }
    EXPECT_EQ(DirIndex::reads(), before);
    for (unsigned i = 0; i < n; ++i) {
        const std::string name = "MANY\\page" + std::to_string(i) + ".ps";
        ASSERT_EQ(tree.insert(name.c_str()), Match::stored) << name;
    }
    // The directory "MANY" stands for and "many" itself, once each.
    EXPECT_EQ(DirIndex::reads(), before + 2);
    EXPECT_EQ(tree.count(), 2 * n);
    DirIndex::forget();
}

TEST_F(PathTreeTest, SeveralPatternsAndDuplicates)
{
    dir.make_file("top.ps", "");
    EXPECT_EQ(expand({"data\\foo.ps", "*.ps", "DATA\\F*.*", "data\\*.txt"}),
              (Names{"DATA/FOO.PS", "DATA/FOO.PS", "DATA/notes.txt", "top.ps"}));
}

// Each name stored knows whether a name without wildcards named it: a name
// matched twice, once so and once by a wildcard, is both.
TEST_F(PathTreeTest, KnowsTheNamesThatWereNamed)
{
    dir.make_file("top.ps", "");
    PathTree tree(0x21);
    tree.insert("data\\foo.ps");
    tree.insert("DATA\\F*.*");
    tree.insert("top.PS");
    tree.insert("data\\b?r.ps");
    std::vector<std::string> named;
    tree.walk([&](String* s) {
        named.push_back(std::string(s->str()) + (tree.named(s) ? " named" : " matched"));
        return 1;
    });
    EXPECT_EQ(named, (Names{"DATA/BAR.PS matched", "DATA/FOO.PS named", "DATA/FOO.PS matched",
                            "top.ps named"}));
    tree.clear();
    tree.insert("DATA\\*.ps");
    unsigned named_after_clear = 0;
    tree.walk([&](String* s) {
        named_after_clear += tree.named(s) ? 1 : 0;
        return 1;
    });
    EXPECT_EQ(tree.count(), 3u);
    EXPECT_EQ(named_after_clear, 0u) << "a String where a named one stood before is no named one";
}

TEST_F(PathTreeTest, MaskAdmitsHiddenFilesAndDirectories)
{
    walked.clear();
    PathTree tree(0x12);
    tree.insert("data\\*.*");
    tree.walk(collect);
    EXPECT_EQ(walked, (Names{"DATA/.cache", "DATA/.hidden.ps", "DATA/BAR.PS", "DATA/FOO.PS",
                             "DATA/Inner.ps", "DATA/Mixed.Ps", "DATA/notes.txt"}));
}

TEST_F(PathTreeTest, NonAsciiBytesPassThrough)
{
    dir.make_file("DATA/\xc3\x89T\xc3\x89.PS", "");
    EXPECT_EQ(expand({"data\\\xc3\x89*.ps"}), (Names{"DATA/\xc3\x89T\xc3\x89.PS"}));
}

TEST_F(PathTreeTest, ExpandedNamesOpen)
{
    for (const std::string& name : expand({"DATA\\*.*"})) {
        File f(name.c_str(), File::Kind::READ, File::Existence::MUST_EXIST);
        EXPECT_EQ(f.status(), File::Status::OPEN) << name;
    }
    expand({"data\\mixed.ps"});
    ASSERT_EQ(walked.size(), 1u);
    File f(walked[0].c_str(), File::Kind::READ, File::Existence::MUST_EXIST);
    std::string text;
    for (int c = f.read_byte(); c != -1; c = f.read_byte()) text += static_cast<char>(c);
    EXPECT_EQ(text, "mixed");
    EXPECT_STREQ(f.entry().name, "Mixed.Ps");
}

TEST_F(PathTreeTest, TakesThePatternOver)
{
    PathTree tree(0x21);
    tree.insert(new String("data\\*.ps"));
    StringTree& base = tree;
    base.insert(new String("data\\bar.ps"));  // through the virtual slot: expands
    walked.clear();
    tree.walk(collect);
    EXPECT_EQ(walked, (Names{"DATA/BAR.PS", "DATA/BAR.PS", "DATA/FOO.PS", "DATA/Mixed.Ps"}));
    String probe("DATA/FOO.PS");
    EXPECT_EQ(tree.contains(&probe), 1);
    EXPECT_EQ(tree.count(), 4);
}

}  // namespace
