#include "files/path_tree.h"

#include <unistd.h>

#include <gtest/gtest.h>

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

TEST_F(PathTreeTest, ExpandsIntoLowerCaseSortedNames)
{
    dir.make_file("FOO.PS", "");
    dir.make_file("BAR.PS", "");
    EXPECT_EQ(expand({"*.PS"}), (Names{"bar.ps", "foo.ps"}));
    EXPECT_EQ(expand({"*.ps"}), (Names{"bar.ps", "foo.ps"}));
    EXPECT_EQ(expand({"DATA\\*.PS"}), (Names{"data\\bar.ps", "data\\foo.ps", "data\\mixed.ps"}));
    EXPECT_EQ(expand({"Data/*.pS"}), (Names{"data\\bar.ps", "data\\foo.ps", "data\\mixed.ps"}));
}

TEST_F(PathTreeTest, AbsoluteDirectoryThroughTheDrive)
{
    std::string data = dos_path(dir.path()) + "\\DATA";
    std::string prefix = data + "\\";
    for (char& c : prefix) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    EXPECT_EQ(expand({data + "\\*.PS"}), (Names{prefix + "bar.ps", prefix + "foo.ps", prefix + "mixed.ps"}));
    // Naming the directory without the backslash names no ordinary file.
    EXPECT_EQ(expand({data}), Names{});
    // With it, every ordinary file in it; no hidden file, no directory.
    EXPECT_EQ(expand({data + "\\"}), (Names{prefix + "bar.ps", prefix + "foo.ps", prefix + "mixed.ps",
                                            prefix + "notes.txt"}));
}

TEST_F(PathTreeTest, SingleNamesAndMisses)
{
    EXPECT_EQ(expand({"data\\Foo.Ps"}), (Names{"data\\foo.ps"}));
    EXPECT_EQ(expand({"data\\missing.ps"}), Names{});
    EXPECT_EQ(expand({"nodir\\*.*"}), Names{});
    EXPECT_EQ(expand({""}), Names{});
    // A leading dot stands for "*." in front, as ".ps" does for "*.ps".
    EXPECT_EQ(expand({"data\\.hidden.ps"}), expand({"data\\*.ps"}));
    EXPECT_EQ(expand({"data\\.txt"}), (Names{"data\\notes.txt"}));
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
              (Names{"data\\foo.ps", "data\\foo.ps", "data\\notes.txt", "top.ps"}));
}

TEST_F(PathTreeTest, MaskAdmitsHiddenFilesAndDirectories)
{
    walked.clear();
    PathTree tree(0x12);
    tree.insert("data\\*.*");
    tree.walk(collect);
    EXPECT_EQ(walked, (Names{"data\\.cache", "data\\.hidden.ps", "data\\bar.ps", "data\\foo.ps",
                             "data\\inner.ps", "data\\mixed.ps", "data\\notes.txt"}));
}

TEST_F(PathTreeTest, NonAsciiBytesPassThrough)
{
    dir.make_file("DATA/\xc3\x89T\xc3\x89.PS", "");
    EXPECT_EQ(expand({"data\\\xc3\x89*.ps"}), (Names{"data\\\xc3\x89t\xc3\x89.ps"}));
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
    EXPECT_EQ(walked, (Names{"data\\bar.ps", "data\\bar.ps", "data\\foo.ps", "data\\mixed.ps"}));
    String probe("data\\foo.ps");
    EXPECT_EQ(tree.contains(&probe), 1);
    EXPECT_EQ(tree.count(), 4);
}

}  // namespace
