// parse_cups_options on what cupsd writes into a filter's fifth argument:
// plain pairs, booleans bare or behind "no", escapes and quotes that hold
// blanks, collections, and text that ends inside a value.
#include "engine/cups/cups_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The options as "name=value" or "name" (bare), one string each.
std::vector<std::string> shown(const std::string& text)
{
    std::vector<std::string> out;
    for (const CupsOption& o : parse_cups_options(text))
        out.push_back(o.bare ? o.name : o.name + "=" + o.value);
    return out;
}

TEST(CupsOptions, ReadsWhatCupsdWrites)
{
    struct Case {
        const char* text;
        std::vector<std::string> options;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"   ", {}},
        {"norvo-line-length=60", {"norvo-line-length=60"}},
        {"job-uuid=urn:uuid:1f job-originating-host-name=localhost norvo-line-length=60 "
         "time-at-creation=1700000000",
         {"job-uuid=urn:uuid:1f", "job-originating-host-name=localhost", "norvo-line-length=60",
          "time-at-creation=1700000000"}},
        {"norvo-verify nonorvo-keep-ctrl-d", {"norvo-verify", "nonorvo-keep-ctrl-d"}},
        {"  a=1\t\tb=2\n", {"a=1", "b=2"}},
        {"title=two\\ words norvo-line-length=72", {"title=two words", "norvo-line-length=72"}},
        {"a='x y' b=\"p q\" c=it\\'s", {"a=x y", "b=p q", "c=it's"}},
        {"a='it\\'s here'", {"a=it's here"}},
        {"a=1,2,3 b=", {"a=1,2,3", "b="}},
        {"media-col={media-size={x-dimension=21000 y-dimension=29700}} norvo-verify",
         {"media-col={media-size={x-dimension=21000 y-dimension=29700}}", "norvo-verify"}},
        {"a={b='}' c=1} d=2", {"a={b='}' c=1}", "d=2"}},
        {"=lost n=1", {"n=1"}},
        {"a='open to the end", {"a=open to the end"}},
        {"a={open", {"a={open"}},
        {"a=x\\", {"a=x\\"}},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(c.text), c.options) << c.text;
}

TEST(CupsOptions, ABareNameIsKnownAsOne)
{
    const std::vector<CupsOption> options = parse_cups_options("norvo-verify norvo-line-length=");
    ASSERT_EQ(options.size(), 2u);
    EXPECT_TRUE(options[0].bare);
    EXPECT_FALSE(options[1].bare) << "an empty value is still a value";
    EXPECT_EQ(options[1].value, "");
}

}  // namespace
