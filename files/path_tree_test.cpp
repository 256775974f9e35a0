#include "files/path_tree.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
    // A leading dot stands for "*." in front, as ".ps" does for "*.ps".
    EXPECT_EQ(expand({"data\\.hidden.ps"}), expand({"data\\*.ps"}));
    EXPECT_EQ(expand({"data\\.txt"}), (Names{"DATA/notes.txt"}));
    EXPECT_EQ(expand({"data\\inner.ps"}), Names{});
}

// Whether a pattern matched anything, so that a miss can be reported; a
// name already in the tree is a match too.
TEST_F(PathTreeTest, InsertSaysWhetherThePatternMatched)
{
    PathTree tree(0x21);
    EXPECT_TRUE(tree.insert("data\\Foo.Ps"));
    EXPECT_TRUE(tree.insert("data\\foo.ps"));
    EXPECT_TRUE(tree.insert("data\\*.*"));
    EXPECT_FALSE(tree.insert("data\\missing.ps"));
    EXPECT_FALSE(tree.insert("nodir\\*.*"));
    EXPECT_FALSE(tree.insert(""));
    EXPECT_FALSE(tree.insert("data\\inner.ps"));
}

TEST_F(PathTreeTest, SeveralPatternsAndDuplicates)
{
    dir.make_file("top.ps", "");
    EXPECT_EQ(expand({"data\\foo.ps", "*.ps", "DATA\\F*.*", "data\\*.txt"}),
              (Names{"DATA/FOO.PS", "DATA/FOO.PS", "DATA/notes.txt", "top.ps"}));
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
