// What a file's code says of its counted streams, told as a reading tells
// it: which procedures read one, and the top-level dictionary's keys and
// first filter.
#include "check/stream_watch.h"

#include <gtest/gtest.h>

namespace {

// "/name { currentfile ... () /SubFileDecode filter }" told to the watch.
void define_reader(StreamWatch& watch, std::string_view name)
{
    watch.procedure_opens(name);
    watch.name_read("currentfile");
    EXPECT_EQ(watch.literal_read("SubFileDecode"), StreamWatch::Key::subfile);
    watch.counted_filter();
    watch.procedure_closes();
}

TEST(StreamWatch, AProcedureReadsByACountWithCurrentfileAndAnEmptyEndString)
{
    StreamWatch watch;
    define_reader(watch, "stream");
    EXPECT_TRUE(watch.name_read("stream"));
    EXPECT_TRUE(watch.watches_name('s'));
    EXPECT_FALSE(watch.watches_name('t'));
    EXPECT_FALSE(watch.name_read("streams"));

    // No counted filter (an end string, or no filter behind), or no
    // currentfile: no counted stream.
    watch.procedure_opens("upto");
    watch.name_read("currentfile");
    watch.procedure_closes();
    watch.procedure_opens("fromstring");
    watch.counted_filter();
    watch.procedure_closes();
    EXPECT_FALSE(watch.name_read("upto"));
    EXPECT_FALSE(watch.name_read("fromstring"));
}

// ps2write's stream calls StoreStream and ExecuteStream (through //name);
// a reader inside an unnamed procedure reads for the one it stands in.
TEST(StreamWatch, AProcedureThatCallsAReaderReads)
{
    StreamWatch watch;
    define_reader(watch, "StoreStream");
    watch.procedure_opens("stream");
    watch.procedure_opens("");
    EXPECT_TRUE(watch.watches_name('S'));
    EXPECT_FALSE(watch.name_read("StoreStream"));  // inside a procedure: marks it, runs nothing
    watch.procedure_closes();
    watch.name_read("if");
    watch.procedure_closes();
    EXPECT_TRUE(watch.name_read("stream"));
}

// Running setup only defines rd; defining a name again without a read
// makes it no reader.
TEST(StreamWatch, ADefinitionInsideAProcedureAndOneDefinedAgain)
{
    StreamWatch watch;
    watch.procedure_opens("setup");
    define_reader(watch, "rd");
    watch.name_read("def");
    watch.procedure_closes();
    EXPECT_FALSE(watch.name_read("setup"));
    EXPECT_TRUE(watch.name_read("rd"));
    watch.procedure_opens("rd");
    watch.procedure_closes();
    EXPECT_FALSE(watch.name_read("rd"));
    EXPECT_FALSE(watch.watches_name('r'));
}

TEST(StreamWatch, TheTopLevelDictionarysKeysAndFirstFilter)
{
    StreamWatch watch;
    EXPECT_EQ(watch.literal_read("Length"), StreamWatch::Key::other);  // outside a dictionary
    watch.dictionary_opens();
    EXPECT_TRUE(watch.in_top_dictionary());
    EXPECT_TRUE(watch.watches_literal('x'));
    EXPECT_EQ(watch.literal_read("Length"), StreamWatch::Key::length);
    EXPECT_EQ(watch.literal_read("Filter"), StreamWatch::Key::filter);
    EXPECT_EQ(watch.body(), BodyKind::content);
    watch.filter_named("A85");
    watch.dictionary_opens();
    EXPECT_EQ(watch.literal_read("Length"), StreamWatch::Key::other);  // a dictionary within
    EXPECT_FALSE(watch.dictionary_closes());
    EXPECT_TRUE(watch.dictionary_closes());
    EXPECT_EQ(watch.body(), BodyKind::ascii85);

    const std::pair<const char*, BodyKind> filters[] = {
        {"ASCII85Decode", BodyKind::ascii85}, {"ASCIIHexDecode", BodyKind::hex}, {"AHx", BodyKind::hex},
        {"FlateDecode", BodyKind::bytes}, {"?", BodyKind::bytes}};
    for (const auto& [name, body] : filters) {
        watch.dictionary_opens();
        watch.filter_named(name);
        watch.dictionary_closes();
        EXPECT_EQ(watch.body(), body) << name;
    }
    // A new dictionary forgets the filter of the last.
    watch.dictionary_opens();
    EXPECT_EQ(watch.body(), BodyKind::content);
}

} // namespace
