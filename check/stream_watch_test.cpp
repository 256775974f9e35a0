// What a file's code says of its counted streams, told as a reading tells
// it: which procedures read one, and the top-level dictionary's keys and
// first filter.
#include "check/stream_watch.h"

#include <gtest/gtest.h>

namespace {

constexpr StreamWatch::Reader none = StreamWatch::Reader::none;
constexpr StreamWatch::Reader counted = StreamWatch::Reader::counted;
constexpr StreamWatch::Reader to_end_string = StreamWatch::Reader::to_end_string;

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
    EXPECT_EQ(watch.name_read("stream"), counted);
    EXPECT_TRUE(watch.watches_name('s'));
    EXPECT_FALSE(watch.watches_name('t'));
    EXPECT_EQ(watch.name_read("streams"), none);

    // No counted filter (an end string, or no filter behind), or no
    // currentfile: no counted stream.
    watch.procedure_opens("upto");
    watch.name_read("currentfile");
    watch.procedure_closes();
    watch.procedure_opens("fromstring");
    watch.counted_filter();
    watch.procedure_closes();
    EXPECT_EQ(watch.name_read("upto"), none);
    EXPECT_EQ(watch.name_read("fromstring"), none);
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
    EXPECT_EQ(watch.name_read("StoreStream"), none);  // inside a procedure: marks it, runs nothing
    watch.procedure_closes();
    watch.name_read("if");
    watch.procedure_closes();
    EXPECT_EQ(watch.name_read("stream"), counted);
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
    EXPECT_EQ(watch.name_read("setup"), none);
    EXPECT_EQ(watch.name_read("rd"), counted);
    watch.procedure_opens("rd");
    watch.procedure_closes();
    EXPECT_EQ(watch.name_read("rd"), none);
    EXPECT_FALSE(watch.watches_name('r'));
}

// "currentfile ... <41> /SubFileDecode filter": a reader whose data ends
// where its end string says, which a procedure that calls it reads too; a
// counted filter in the same procedure makes it a counted stream's reader.
TEST(StreamWatch, AProcedureReadsToAnEndString)
{
    StreamWatch watch;
    watch.procedure_opens("upto");
    watch.name_read("currentfile");
    watch.end_string_filter();
    watch.procedure_closes();
    EXPECT_EQ(watch.name_read("upto"), to_end_string);
    EXPECT_TRUE(watch.watches_name('u'));
    watch.procedure_opens("caller");
    watch.procedure_opens("");
    watch.name_read("upto");
    watch.procedure_closes();
    watch.procedure_closes();
    EXPECT_EQ(watch.name_read("caller"), to_end_string);

    watch.procedure_opens("both");
    watch.name_read("currentfile");
    watch.end_string_filter();
    watch.counted_filter();
    watch.procedure_closes();
    EXPECT_EQ(watch.name_read("both"), counted);
    // Without currentfile the filter is made on another file.
    watch.procedure_opens("other");
    watch.end_string_filter();
    watch.procedure_closes();
    EXPECT_EQ(watch.name_read("other"), none);
    // Defined again without it, upto reads nothing.
    watch.procedure_opens("upto");
    watch.procedure_closes();
    EXPECT_EQ(watch.name_read("upto"), none);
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
