// read_ppd_default on PPD files as cupsd keeps them for a queue: the
// default among other lines, CR LF line ends, keywords that only begin
// alike; a file that is missing or no file (a directory, a FIFO).
#include "engine/cups/ppd_default.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "files/file.h"
#include "testsupport/scratch_dir.h"

namespace {

// Writes small PPD texts into a ScratchDir, reads them back through read_ppd_default and compares
// the result, the choice and the error. Texts go through find_in, one file each, so a table can
// list them; paths that cannot be read are passed to the reader directly, as their error number
// matters. This head names the option in its *OpenUI line but gives no default, so alone it must
// yield absent.
const char* const ppd_head =
    "*PPD-Adobe: \"4.3\"\n"
    "*FormatVersion: \"4.3\"\n"
    "*cupsFilter2: \"application/postscript application/vnd.cups-postscript 0 norvo-cups\"\n"
    "*OpenUI *NorvoLineLength/Line length: PickOne\n";

struct Found {
    PpdDefault how;
    std::string choice;
};

// The error number is dropped here: a failed read shows only as unreadable in how.
Found find_in(const std::string& text)
{
    ScratchDir dir;
    dir.make_file("q.ppd", text);
    Found f{PpdDefault::unreadable, ""};
    int error = 0;
    f.how = read_ppd_default(dir.at("q.ppd").c_str(), "NorvoLineLength", f.choice, error);
    return f;
}

TEST(PpdDefault, FindsTheDefaultLine)
{
    struct Case {
        std::string text;
        PpdDefault how;
        const char* choice;
    };
    // The keyword must match up to its colon, neither longer nor shorter; of two defaults, 60 then
    // 90, the first wins; a line with nothing behind the colon is still found, with an empty
    // choice.
    const Case cases[] = {
        {std::string(ppd_head) + "*DefaultNorvoLineLength: 72\n*NorvoLineLength 72/72: \"\"\n",
         PpdDefault::found, "72"},
        {"*PPD-Adobe: \"4.3\"\r\n*DefaultNorvoLineLength:\t60 \r\n", PpdDefault::found, "60"},
        {"*DefaultNorvoLineLength: 60", PpdDefault::found, "60"},
        {"*DefaultNorvoLineLengths: 60\n*DefaultNorvoLine: 9\n", PpdDefault::absent, ""},
        {"*% *DefaultNorvoLineLength: 60\n", PpdDefault::absent, ""},
        {"*DefaultNorvoLineLength: 60\n*DefaultNorvoLineLength: 90\n", PpdDefault::found, "60"},
        {"*DefaultNorvoLineLength: \n", PpdDefault::found, ""},
        {std::string(ppd_head), PpdDefault::absent, ""},
        {"", PpdDefault::absent, ""},
    };
    for (const Case& c : cases) {
        const Found f = find_in(c.text);
        EXPECT_EQ(f.how, c.how) << c.text;
        EXPECT_EQ(f.choice, c.choice) << c.text;
    }
}

TEST(PpdDefault, AFileThatCannotBeReadSaysWhy)
{
    ScratchDir dir;
    dir.make_dir("d.ppd");
    std::string choice;
    int error = 0;
    EXPECT_EQ(read_ppd_default(dir.at("none.ppd").c_str(), "NorvoLineLength", choice, error),
              PpdDefault::unreadable);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(read_ppd_default(dir.at("d.ppd").c_str(), "NorvoLineLength", choice, error),
              PpdDefault::unreadable);
    EXPECT_EQ(error, EISDIR);
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // plain open would hang the test.
    ASSERT_EQ(::mkfifo(dir.at("fifo.ppd").c_str(), 0600), 0);
    EXPECT_EQ(read_ppd_default(dir.at("fifo.ppd").c_str(), "NorvoLineLength", choice, error),
              PpdDefault::unreadable)
        << "read without waiting for a writer";
    EXPECT_EQ(error, File::not_regular);
}

}  // namespace
