// read_job_request: where the line length comes from (the job's option, its
// PPD choice, the queue's default, 80), the booleans as cupsd writes them,
// the copies, and the ERROR text of each value that cannot be used.
#include "engine/cups/job_request.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The error text beside the job it belongs to, so that one call can be checked for both.
struct Read {
    std::string why;
    JobRequest job;
};

// Runs the text through parse_cups_options, as the filter does, so the cases cover parser and
// request together. Each call starts from a new JobRequest; nothing carries over from an earlier
// one.
Read read(const std::string& options, const std::string& queue = "", const std::string& copies = "1")
{
    Read r;
    r.why = read_job_request(copies, parse_cups_options(options), queue, r.job);
    return r;
}

TEST(JobRequest, TheLineLengthComesFromTheJobThenTheQueueThen80)
{
    struct Case {
        const char* options;
        const char* queue;
        uint16_t line_length;
    };
    // The two rows with both options show that their order does not matter: 60 wins each time.
    // Among equal names the last wins, 100 then 90 giving 90. 7 and 32767 are the limits
    // themselves, and the name in capitals shows that case is ignored.
    const Case cases[] = {
        {"", "", 80},
        {"job-uuid=urn:x", "", 80},
        {"", "72", 72},
        {"norvo-line-length=60", "72", 60},
        {"NorvoLineLength=132", "72", 132},
        {"norvo-line-length=60 NorvoLineLength=132", "", 60},
        {"NorvoLineLength=132 norvo-line-length=60", "", 60},
        {"NORVO-LINE-LENGTH=7", "", 7},
        {"norvo-line-length=32767", "", 32767},
        {"norvo-line-length=100 norvo-line-length=90", "", 90},
    };
    for (const Case& c : cases) {
        const Read r = read(c.options, c.queue);
        EXPECT_EQ(r.why, "") << c.options;
        // The queue's value is printed too, since several rows differ in nothing else that
        // explains the result.
        EXPECT_EQ(r.job.settings.line_length, c.line_length) << c.options << " / " << c.queue;
    }
}

// cupsd writes a true boolean as its bare name and a false one behind "no";
// run by hand, a filter may get a value.
TEST(JobRequest, BooleansAsCupsdWritesThem)
{
    EXPECT_EQ(read("").job.settings.strip_ctrl_d, 1);
    EXPECT_TRUE(read("").job.settings.verify) << "the output check is on unless a job turns it off";
    EXPECT_FALSE(read("nonorvo-verify").job.settings.verify);
    EXPECT_FALSE(read("norvo-verify=false").job.settings.verify);
    // The option says keep and the setting says strip, so the numbers here run against the
    // option's truth.
    EXPECT_EQ(read("norvo-keep-ctrl-d").job.settings.strip_ctrl_d, 0);
    EXPECT_EQ(read("nonorvo-keep-ctrl-d").job.settings.strip_ctrl_d, 1);
    EXPECT_TRUE(read("norvo-verify").job.settings.verify);
    // Both forms name the same option once the "no" is off, so the second replaces the first.
    EXPECT_FALSE(read("norvo-verify nonorvo-verify").job.settings.verify);
    EXPECT_TRUE(read("norvo-verify=yes").job.settings.verify);
    EXPECT_TRUE(read("norvo-verify=True").job.settings.verify);
    EXPECT_FALSE(read("norvo-verify=off").job.settings.verify);
    EXPECT_FALSE(read("").job.settings.keep_dsc);
    EXPECT_TRUE(read("norvo-keep-dsc").job.settings.keep_dsc);
    EXPECT_FALSE(read("norvo-keep-dsc nonorvo-keep-dsc").job.settings.keep_dsc);
    EXPECT_FALSE(read("norvo-keep-dsc=false").job.settings.keep_dsc);
    EXPECT_EQ(read("norvo-keep-dsc=false").why, "");
    EXPECT_EQ(read("nonorvo-keep-dsc").why, "");
    // Taking "no" off leaves "verify" and "truncate", which do not begin with "norvo-"; both are
    // passed over and raise no error.
    EXPECT_EQ(read("noverify notruncate").why, "") << "other booleans are the printer's";
}

TEST(JobRequest, CopiesFromOneOn)
{
    EXPECT_EQ(read("", "", "1").job.copies, 1u);
    EXPECT_EQ(read("", "", "3").job.copies, 3u);
    EXPECT_EQ(read("", "", "2147483647").job.copies, 2147483647u);
    // Each value fails at its own place: 0 is a number but below one, the empty text has no digit,
    // 2147483648 is one over the limit, 99999999999 is too long to be read, and the others hold a
    // character that is no digit. A blank in front counts as one.
    for (const char* bad : {"0", "", "-1", "2147483648", "99999999999", "3x", " 3"})
        EXPECT_EQ(read("", "", bad).why, "The job's copies " + std::string(bad) +
                                             " is no number from 1 to 2147483647!")
            << bad;
}

TEST(JobRequest, AValueThatCannotBeUsedIsNamed)
{
    struct Case {
        const char* options;
        const char* queue;
        const char* why;
    };
    // 6 and 32768 lie just outside the range. The bare name and the name with an empty value take
    // different ways to the same text. In the last row the parser drops the backslash and keeps
    // the escape byte behind it, which the message must show as \033 and not send raw.
    const Case cases[] = {
        {"norvo-line-length=6", "", "Option norvo-line-length=6 needs a line length from 7 to 32767!"},
        {"norvo-line-length=32768", "",
         "Option norvo-line-length=32768 needs a line length from 7 to 32767!"},
        {"norvo-line-length=abc", "", "Option norvo-line-length=abc needs a line length from 7 to 32767!"},
        {"norvo-line-length=60,72", "",
         "Option norvo-line-length=60,72 needs a line length from 7 to 32767!"},
        {"norvo-line-length=", "", "Option norvo-line-length= needs a line length from 7 to 32767!"},
        {"norvo-line-length", "", "Option norvo-line-length needs a line length from 7 to 32767!"},
        {"NorvoLineLength=wide", "", "Option NorvoLineLength=wide needs a line length from 7 to 32767!"},
        {"", "5", "The queue's default line length *DefaultNorvoLineLength: 5 (its PPD file) is not a "
                  "line length from 7 to 32767!"},
        {"norvo-verify=maybe", "", "Option norvo-verify=maybe needs true or false!"},
        {"norvo-line-lenght=60", "",
         "Unknown option norvo-line-lenght=60 (Norvo's are norvo-line-length=N, norvo-keep-ctrl-d, "
         "norvo-keep-dsc and norvo-verify)!"},
        {"norvo-line-length=6\\\033x", "",
         "Option norvo-line-length=6\\033x needs a line length from 7 to 32767!"},
    };
    // The whole text is compared, because it is what the user gets to read as the job's ERROR
    // line.
    for (const Case& c : cases) EXPECT_EQ(read(c.options, c.queue).why, c.why) << c.options;
    // The same queue default of 5 that is refused above does no harm here, as it is not looked at
    // once the job has a length.
    EXPECT_EQ(read("norvo-line-length=60", "5").why, "") << "the job's own length wins";
}

}  // namespace
