// The procedure model: what a defined procedure reads, the lines it reads
// first, names that hold the file, and the reasons a definition gives a
// file up.
#include "engine/data/procedures.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

Procedures::Frame named(const std::string& name) { return Procedures::Frame{name, 0, false, {}, {}}; }

// Defines name as a procedure that reads as the charges given say.
GiveUp define_reader(Procedures& p, const std::string& name, uint16_t reads)
{
    p.open(named(name));
    p.charge(reads, LinePlan{1, false});
    EXPECT_TRUE(p.close());
    EXPECT_TRUE(p.waits());
    return p.define(p.take_closed());
}

TEST(Procedures, ADefinitionSaysWhatItsNameReads)
{
    Procedures p;
    EXPECT_EQ(define_reader(p, "rd", reads_hex_now), GiveUp::none);
    EXPECT_FALSE(p.waits());
    EXPECT_EQ(p.reads_of("rd"), reads_hex_now);
    EXPECT_EQ(p.reads_of("image"), draws_image);
    EXPECT_EQ(p.reads_of("other"), 0);
    // Defined again without reading, the name reads nothing.
    EXPECT_EQ(define_reader(p, "rd", names_length), GiveUp::none);
    EXPECT_EQ(p.reads_of("rd"), 0);
}

TEST(Procedures, ANamelessReaderGivesTheFileUpWhereItsDataWouldSuffer)
{
    Procedures p;
    EXPECT_EQ(p.define(Procedures::Frame{"", reads_hex_now, true, {}, {}}), GiveUp::none);
    EXPECT_EQ(p.define(Procedures::Frame{"", ascii85_source, true, {}, {}}), GiveUp::foreign_ascii85);
    EXPECT_EQ(p.define(Procedures::Frame{"x", reads_bytes, true, {}, {}}), GiveUp::byte_counted);
    EXPECT_EQ(p.define(Procedures::Frame{"", reads_lines, false, {}, {}}), GiveUp::read_lines);
}

// Readlines before any other read are counted; one behind other data, or
// from a procedure within whose count is unsure, makes the count unsure.
TEST(Procedures, CountsTheLinesReadFirst)
{
    Procedures p;
    p.open(named("r"));
    p.charge(reads_lines, LinePlan{1, false});
    p.charge(reads_lines, LinePlan{1, false});
    p.charge(draws_image | ascii85_source, {});
    p.charge(reads_lines, LinePlan{1, false});  // behind the image's data: not counted
    p.close();
    p.define(p.take_closed());
    EXPECT_EQ(p.line_plan_of("r").before, 2);
    EXPECT_FALSE(p.line_plan_of("r").unsure);
    p.open(named("u"));
    p.charge(reads_hex_now, {});
    p.charge(reads_lines, LinePlan{1, false});
    p.close();
    p.define(p.take_closed());
    EXPECT_TRUE(p.line_plan_of("u").unsure);
}

TEST(Procedures, NamesThatHoldTheFile)
{
    Procedures p;
    EXPECT_EQ(p.store_file("f"), GiveUp::none);
    EXPECT_TRUE(p.names_file("f"));
    EXPECT_FALSE(p.names_file("g"));
    // A filter on the name, noted in a procedure, reads once the name holds the file.
    p.open(named("im"));
    p.note_name_source("g", "ASCII85Decode");
    p.note_name_source("f", "ASCII85Decode");  // already the file: read as currentfile is
    p.close();
    const Procedures::Frame im = p.take_closed();
    ASSERT_EQ(im.sources.size(), 1u);
    EXPECT_EQ(p.sources_read(im.sources), 0);
    EXPECT_EQ(p.store_file("g"), GiveUp::none);
    EXPECT_EQ(p.sources_read(im.sources), ascii85_source);
    // A reader's name made to hold the file: what runs under it is unknown.
    define_reader(p, "rd", reads_hex_now);
    EXPECT_EQ(p.store_file("rd"), GiveUp::unknown_reads);
}

// A name computed at run time may run a reader whose data would suffer.
TEST(Procedures, ComputedNamesAndHarmfulReadersGiveTheFileUpEitherWay)
{
    Procedures first;
    EXPECT_EQ(define_reader(first, "a", ascii85_source), GiveUp::none);
    EXPECT_EQ(first.note_computed_name(), GiveUp::unknown_reads);
    Procedures later;
    EXPECT_EQ(later.note_computed_name(), GiveUp::none);
    EXPECT_EQ(define_reader(later, "a", ascii85_source), GiveUp::unknown_reads);
    Procedures harmless;
    harmless.note_computed_name();
    EXPECT_EQ(define_reader(harmless, "h", reads_hex_now), GiveUp::none);
}

// Procedures nested deeper than the model keeps are counted: their braces
// close no kept procedure, and what they read goes to the deepest kept.
TEST(Procedures, NestingBeyondTheDeepestKept)
{
    Procedures p;
    p.open(named("outer"));
    for (int k = 0; k < 300; ++k) p.open(named(""));
    p.charge(reads_hex_now, {});
    for (int k = 0; k < 300; ++k) p.close();
    ASSERT_TRUE(p.inside());
    EXPECT_TRUE(p.close());
    EXPECT_FALSE(p.inside());
}

}  // namespace

// A procedure whose body is def alone, behind bind and the like, defines
// as def does; so does one defined through such an alias. Any other body,
// or a definition again, makes the name none.
TEST(Procedures, AnAliasOfDefDefinesAsDefDoes)
{
    struct Case {
        const char* name;
        std::vector<std::pair<bool, std::string>> body;  // word?, text
        bool alias;
    };
    const std::vector<Case> cases = {
        {"def alone", {{true, "def"}}, true},
        {"bind def", {{true, "bind"}, {true, "def"}}, true},
        {"def and more", {{true, "def"}, {true, "pop"}}, false},
        {"exch def", {{true, "exch"}, {true, "def"}}, false},
        {"a number before def", {{false, "1"}, {true, "def"}}, false},
        {"def twice", {{true, "def"}, {true, "def"}}, false},
        {"nothing", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Procedures p;
        p.open(named("d"));
        for (const auto& [word, text] : c.body) p.note_body_token(word, text);
        ASSERT_TRUE(p.close());
        EXPECT_EQ(p.define(p.take_closed()), GiveUp::none);
        EXPECT_EQ(p.defines("d"), c.alias);
        EXPECT_TRUE(p.defines("def"));
    }
    Procedures p;
    p.open(named("d"));
    p.body_is_def_alone(true);
    ASSERT_TRUE(p.close());
    p.define(p.take_closed());
    EXPECT_TRUE(p.defines("d"));
    p.open(named("d"));
    p.note_body_token(true, "pop");
    ASSERT_TRUE(p.close());
    p.define(p.take_closed());
    EXPECT_FALSE(p.defines("d")) << "defined again as another procedure";
    p.open(named("e"));
    p.note_body_token(true, "def");
    p.bodies_unseen();
    ASSERT_TRUE(p.close());
    p.define(p.take_closed());
    EXPECT_FALSE(p.defines("e")) << "a body not all seen";
}

// readstring on something other than the file reads a source made before
// the procedure runs, unless the procedure makes a filter on the file
// itself (ps2write's stream reads its own subfile so): then it reads that.
TEST(Procedures, AReaderOfASourceThatMakesItsOwnFilterReadsThat)
{
    Procedures p;
    EXPECT_EQ(define_reader(p, "rows", reads_source), GiveUp::none);
    EXPECT_EQ(p.reads_of("rows"), reads_source);
    p.open(named("stream"));
    p.charge(reads_counted | names_length, LinePlan{});
    p.charge(reads_source, LinePlan{});
    ASSERT_TRUE(p.close());
    p.define(p.take_closed());
    EXPECT_EQ(p.reads_of("stream"), reads_counted | names_length);
    p.open(named("later"));
    p.charge(reads_source, LinePlan{});
    p.charge(hex_source, LinePlan{});
    ASSERT_TRUE(p.close());
    p.define(p.take_closed());
    EXPECT_EQ(p.reads_of("later"), hex_source) << "the filter made after the readstring";
}
