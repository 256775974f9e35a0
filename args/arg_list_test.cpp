/*
 * Builds command lines, sorts each with an ArgList and compares files, options, option values and
 * undefined options with what is expected. Two tables drive most of the sorting checks, one for
 * the default reading with and without definitions and one for the Unix rules; each row becomes a
 * test of its own. The single tests cover what a table row can't show: calls interleaved with case
 * conversion, reads past the end, odd counts, overlong arguments and runs that end in an exit.
 * ArgList gets bare pointers into a CommandLine, so that object is built first and outlives the
 * list.
 */
#include "args/arg_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/alloc_failure.h"
#include "testsupport/stream_capture.h"
#include "text/string.h"

namespace {

using Strings = std::vector<std::string>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Takes the length from the String instead of searching for a terminator, so a wrong stored length
// shows up as a mismatch. The std::string result compares by content and prints readably in a
// failure.
std::string text(const String& s) { return std::string(s.str(), s.length()); }

// An argument vector with the program's name first. It has no null entry
// at the end, so that the sanitizer run catches any read past argc.
struct CommandLine {
    std::vector<std::string> words;
    // Points into the strings of words. Changing words later, or copying the whole struct, would
    // leave these pointers at the wrong storage.
    std::vector<char*> argv;

    explicit CommandLine(const Strings& args) : words(args)
    {
        // The name goes in before any pointer is taken: inserting at the front moves the other
        // strings and can reallocate, which would leave earlier pointers dangling.
        words.insert(words.begin(), "norvo");
        for (std::string& w : words) argv.push_back(w.data());
        // Asks the vector to drop its spare capacity, so that a read of argv[argc] falls outside
        // the allocation instead of into unused room, where it could go unnoticed.
        argv.shrink_to_fit();
    }
    // Counts the program name too, so an empty argument list gives 1 and the constructor's loop,
    // which starts at 1, doesn't run.
    int16_t argc() const { return static_cast<int16_t>(words.size()); }
};

struct Definitions {
    // Kept apart from names because a row can ask for definitions and still have no names: {true,
    // {}, {1}} leads to a count of 1 with a null array.
    bool given = false;
    std::vector<const char*> names;
    std::vector<int16_t> takes;  // empty: no takes_value array
};

Definitions none() { return {}; }

// Leaving out takes passes a null takes_value array, which the constructor reads as 0 for each
// definition.
Definitions defs(std::vector<const char*> names, std::vector<int16_t> takes = {})
{
    return {true, std::move(names), std::move(takes)};
}

struct Sorted {
    Strings files;
    Pairs options;  // each option with what option_value() gives right after it
    Strings undefined;
};

// Reads everything back through the hand-out calls, checking the counts and
// the more flags on the way.
Sorted hand_out(ArgList& list)
{
    Sorted got;
    // The flags are read before anything is handed out: at this point each must say just whether
    // its list has elements, as HandOut::start set it.
    EXPECT_EQ(list.more_files(), list.num_files() > 0 ? 1 : 0);
    EXPECT_EQ(list.more_options(), list.num_options() > 0 ? 1 : 0);
    EXPECT_EQ(list.more_undefined(), list.num_undefined() > 0 ? 1 : 0);
    while (list.more_options()) {
        // The option is fetched in a statement of its own because option_value() reads the entry
        // at the current position. As two arguments of one call, the order of evaluation would be
        // open and the value could belong to the option before.
        String option = list.next_option();
        got.options.emplace_back(text(option), text(list.option_value()));
    }
    while (list.more_files()) got.files.push_back(text(list.next_file()));
    while (list.more_undefined()) got.undefined.push_back(text(list.next_undefined()));
    // The loops ran on the more flags alone, so the sizes show that each flag dropped with the
    // last element: cleared too early it would lose elements, too late it would add an empty one.
    EXPECT_EQ(got.files.size(), static_cast<size_t>(list.num_files()));
    EXPECT_EQ(got.options.size(), static_cast<size_t>(list.num_options()));
    EXPECT_EQ(got.undefined.size(), static_cast<size_t>(list.num_undefined()));
    return got;
}

struct SortCase {
    // Also serves as the test's name in GoogleTest, so it must be unique in its table and made of
    // letters, digits and underscores.
    const char* name;
    Strings args;
    Definitions definitions;
    Strings files;
    Pairs options;
    Strings undefined;
};

// A row reads: name, arguments, definitions, then expected files, options with values, and
// undefined options. Take -name with n and name defined, where only name takes a value: n is a
// defined letter, so the whole name is not tried. The rest, ame, is neither a cluster nor a value
// for n, so name ends up undefined.
const SortCase sort_cases[] = {
    // Without definitions: '-' or '/' first makes an option, anything else a file.
    {"nothing", {}, none(), {}, {}, {}},
    {"interleaved", {"-255", "a.ps", "b.ps", "pps", "-D"}, none(),
     {"a.ps", "b.ps", "pps"}, {{"255", ""}, {"D", ""}}, {}},
    {"dash_and_slash", {"-D", "/D", "x"}, none(), {"x"}, {{"D", ""}, {"D", ""}}, {}},
    {"lone_switch_characters", {"-", "/"}, none(), {}, {{"", ""}, {"", ""}}, {}},
    {"empty_argument_is_a_file", {"", "a"}, none(), {"", "a"}, {}, {}},
    {"leading_slash_path_is_an_option", {"/ps/a.ps", "c:/ps/b.ps"}, none(),
     {"c:/ps/b.ps"}, {{"ps/a.ps", ""}}, {}},
    {"no_clusters_without_definitions", {"-abc", "--x", "-a", "v"}, none(),
     {"v"}, {{"abc", ""}, {"-x", ""}, {"a", ""}}, {}},
    {"definition_count_without_names", {"-a", "x"}, {true, {}, {1}}, {"x"}, {{"a", ""}}, {}},

    // Single letters, clusters and attached values.
    {"cluster_of_defined_letters", {"-abc"}, defs({"a", "b", "c"}),
     {}, {{"a", ""}, {"b", ""}, {"c", ""}}, {}},
    {"cluster_with_undefined_letter", {"-abx"}, defs({"a", "b", "c"}), {}, {}, {"abx"}},
    {"cluster_wins_over_attached_value", {"-ab"}, defs({"a", "b"}, {1, 0}),
     {}, {{"a", ""}, {"b", ""}}, {}},
    {"cluster_takes_no_following_value", {"-ab", "f"}, defs({"a", "b"}, {1, 1}),
     {"f"}, {{"a", ""}, {"b", ""}}, {}},
    {"attached_value", {"-ax"}, defs({"a", "b"}, {1, 0}), {}, {{"a", "x"}}, {}},
    {"attached_value_with_defined_letters", {"-abz"}, defs({"a", "b"}, {1, 0}),
     {}, {{"a", "bz"}}, {}},
    {"attached_text_without_value", {"-bx"}, defs({"a", "b"}, {1, 0}), {}, {}, {"bx"}},
    {"value_in_next_argument", {"-a", "x", "y"}, defs({"a", "b"}, {1, 0}),
     {"y"}, {{"a", "x"}}, {}},
    {"next_option_is_no_value", {"-a", "-b"}, defs({"a", "b"}, {1, 0}),
     {}, {{"a", ""}, {"b", ""}}, {}},
    {"next_slash_option_is_no_value", {"-a", "/b", "f"}, defs({"a", "b"}, {1, 0}),
     {"f"}, {{"a", ""}, {"b", ""}}, {}},
    {"value_missing_at_the_end", {"f", "-a"}, defs({"a", "b"}, {1, 0}), {"f"}, {{"a", ""}}, {}},
    {"empty_next_argument_is_the_value", {"-a", "", "f"}, defs({"a"}, {1}),
     {"f"}, {{"a", ""}}, {}},
    {"any_next_argument_is_the_value", {"-a", "%odd value!", "-a", "c:x"}, defs({"a"}, {1}),
     {}, {{"a", "%odd value!"}, {"a", "c:x"}}, {}},
    {"letter_without_value_leaves_next_argument", {"-b", "x"}, defs({"a", "b"}, {1, 0}),
     {"x"}, {{"b", ""}}, {}},
    {"no_takes_value_array", {"-a", "x"}, defs({"a", "b"}), {"x"}, {{"a", ""}}, {}},

    // Whole names, and the first letter deciding before them.
    {"word_definition", {"-name", "f"}, defs({"name", "x"}), {"f"}, {{"name", ""}}, {}},
    {"word_definition_with_value", {"/name", "f", "g"}, defs({"x", "name"}, {0, 1}),
     {"g"}, {{"name", "f"}}, {}},
    {"first_letter_hides_word", {"-name"}, defs({"n", "name"}, {0, 1}), {}, {}, {"name"}},
    {"first_letter_takes_the_rest", {"-name"}, defs({"n", "name"}, {1, 0}),
     {}, {{"n", "ame"}}, {}},
    {"first_letter_starts_a_cluster", {"-name"}, defs({"n", "name", "a", "m", "e"}),
     {}, {{"n", ""}, {"a", ""}, {"m", ""}, {"e", ""}}, {}},
    {"first_matching_definition_counts", {"-a", "x"}, defs({"a", "a"}, {0, 1}),
     {"x"}, {{"a", ""}}, {}},
    {"case_sensitive", {"-X", "-x"}, defs({"x"}), {}, {{"x", ""}}, {"X"}},
    {"unknown_words", {"-zz", "/help", "f"}, defs({"a"}), {"f"}, {}, {"zz", "help"}},
    {"lone_switch_is_undefined", {"-", "/"}, defs({"a"}), {}, {}, {"", ""}},
    {"lone_switch_with_empty_definition", {"-", "v"}, defs({"a", ""}, {0, 1}),
     {}, {{"", "v"}}, {}},
    {"mixed_order_kept", {"a.ps", "-a", "v", "b.ps", "-q", "-b", "c.ps"},
     defs({"a", "b"}, {1, 0}), {"a.ps", "b.ps", "c.ps"}, {{"a", "v"}, {"b", ""}}, {"q"}},
};

// Holds no state of its own; it only gives the parameterized tests a row as their parameter.
class Sorting : public ::testing::TestWithParam<SortCase> {};

TEST_P(Sorting, FilesOptionsValuesAndUndefined)
{
    const SortCase& c = GetParam();
    CommandLine line(c.args);
    const Definitions& d = c.definitions;
    int16_t def_count = d.given ? static_cast<int16_t>(d.names.size()) : 0;
    // One claimed definition with a null array must read as no definitions, since the constructor
    // wants both a positive count and an array. If it trusted the count alone, it would read names
    // through null.
    if (d.given && d.names.empty()) def_count = 1;  // a count with no names behind it
    // An empty vector's data() need not be null, so null is passed explicitly. The same holds for
    // takes.
    const char* const* names = d.names.empty() ? nullptr : d.names.data();
    const int16_t* takes = d.takes.empty() ? nullptr : d.takes.data();

    // In place before the list is built, so messages from the constructor are caught as well as
    // those from the hand-out.
    StreamCapture err(std::cerr);
    ArgList list(line.argc(), line.argv.data(), def_count, names, takes);
    Sorted got = hand_out(list);
    std::string said = err.str();

    EXPECT_EQ(got.files, c.files);
    EXPECT_EQ(got.options, c.options);
    EXPECT_EQ(got.undefined, c.undefined);
    // Also guards the pairing of options and values: with definitions, an option whose entry in
    // values is missing could send option_value past the end of that list, and List1 would print
    // its warning.
    EXPECT_EQ(said, "");
}

// A case shows as its name, in a failure's report too.
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(ArgList, Sorting, ::testing::ValuesIn(sort_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The Unix reading, as the driver asks for it: a '/' argument is an option
// only when the rule says so, a lone "-" is a file argument, and "--" ends
// the options.
bool slash_d_or_number(const char* s)
{
    // An exact match in case and length: /D is an option, while /d falls through to the digit
    // check and stays a file.
    if (std::string(s) == "D") return true;
    // Without this, the text after a lone / would pass the digit loop without a single test and
    // count as a number.
    if (*s == '\0') return false;
    for (; *s; ++s) {
        // One other character makes it a path: 2024/x.ps fails at the slash and 80x at the x,
        // while 255 passes.
        if (*s < '0' || *s > '9') return false;
    }
    return true;
}

// Has no field for undefined options because these rows are sorted without definitions, where each
// option is accepted.
struct RulesCase {
    const char* name;
    Strings args;
    Strings files;
    Pairs options;  // each option with the argument it was typed as
};

const RulesCase rules_cases[] = {
    {"absolute_paths_are_files", {"/home/me/x.ps", "/ps/*.ps", "out"},
     {"/home/me/x.ps", "/ps/*.ps", "out"}, {}},
    {"known_slash_options", {"/D", "/255", "a", "/d", "b"}, {"a", "/d", "b"},
     {{"D", "/D"}, {"255", "/255"}}},
    {"a_number_with_more_is_a_path", {"/2024/x.ps", "/80x"}, {"/2024/x.ps", "/80x"}, {}},
    {"lone_slash_is_a_file", {"/", "out"}, {"/", "out"}, {}},
    {"lone_dash_is_a_file", {"-D", "-", "-"}, {"-", "-"}, {{"D", "-D"}}},
    {"dashes_end_the_options", {"-D", "--", "-80", "/D", "--", "x"}, {"-80", "/D", "--", "x"},
     {{"D", "-D"}}},
    {"typed_as_given", {"-x", "--Help", "-255x"}, {},
     {{"x", "-x"}, {"-Help", "--Help"}, {"255x", "-255x"}}},
};

class UnixRules : public ::testing::TestWithParam<RulesCase> {};

TEST_P(UnixRules, FilesAndOptionsAsTyped)
{
    const RulesCase& c = GetParam();
    CommandLine line(c.args);
    // Filled by position: slash_option first, then unix_dashes.
    const ArgList::Rules rules{slash_d_or_number, true};
    ArgList list(line.argc(), line.argv.data(), 0, nullptr, nullptr, rules);
    // Position 0 is handled before the list is indexed, unlike in option_value, so this returns an
    // empty String without a warning.
    EXPECT_EQ(text(list.typed_option()), "") << "nothing handed out yet";
    Pairs options;
    while (list.more_options()) {
        // Fetched before typed_option() is called, which looks up the option handed out last.
        String option = list.next_option();
        options.emplace_back(text(option), text(list.typed_option()));
    }
    Strings files;
    while (list.more_files()) files.push_back(text(list.next_file()));
    EXPECT_EQ(files, c.files);
    EXPECT_EQ(options, c.options);
}

// A case shows as its name, in a failure's report too.
void PrintTo(const RulesCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(ArgList, UnixRules, ::testing::ValuesIn(rules_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The typed form goes with every option an argument gives, a cluster's
// letters too, and the Unix reading applies to values.
TEST(ArgList, TypedFormsWithDefinitions)
{
    // The cluster gives a and b, both typed as -ab. The first -o takes the lone dash as its value,
    // since under these rules that is no option. The double dash then ends the options, so the
    // last -o is a file.
    CommandLine line({"-ab", "-o", "-", "--", "-o"});
    const char* names[] = {"a", "b", "o"};
    const int16_t takes[] = {0, 0, 1};
    // With a null slash_option, arguments that begin with / are still options; only the handling
    // of the dashes changes.
    const ArgList::Rules rules{nullptr, true};
    ArgList list(line.argc(), line.argv.data(), 3, names, takes, rules);
    Pairs got;
    while (list.more_options()) {
        String option = list.next_option();
        got.emplace_back(text(option) + "=" + text(list.option_value()), text(list.typed_option()));
    }
    EXPECT_EQ(got, (Pairs{{"a=", "-ab"}, {"b=", "-ab"}, {"o=-", "-o"}}));
    EXPECT_EQ(text(list.next_file()), "-o");
}

// The complete text that List1 writes for an index at or past its count, compared as a whole, so a
// change of wording there must be repeated here.
const char* const out_of_range = "\nWARNING:  Index out of range in List1::operator []\n";

// The driver's own sequence, with a vector of plain char pointers.
TEST(ArgList, DriverSequence)
{
    CommandLine line({"-d", "in.ps", "/255", "pps"});
    ArgList list(line.argc(), line.argv.data(), 0, nullptr, nullptr);
    ASSERT_EQ(list.num_files(), 2);
    // Converts the options only; the lower-case file names read below must come out unchanged.
    list.upcase_options();
    Strings options;
    while (list.more_options()) options.push_back(text(list.next_option()));
    EXPECT_EQ(options, (Strings{"D", "255"}));
    EXPECT_EQ(text(list.next_file()), "in.ps");
    EXPECT_EQ(text(list.next_file()), "pps");
}

// A file argument longer than a String holds ends nothing: it is kept cut
// to the longest String, still too long for any path, and the arguments
// around it are as typed.
TEST(ArgList, AFileArgumentTooLongForAStringIsKeptCut)
{
    // 70003 characters, more than any 16-bit length can express, so the argument has to be cut.
    const std::string huge = std::string(70000, 'x') + ".ps";
    // Exactly the limit, which kept_argument must store whole: its test is "at most", not "less
    // than".
    const std::string longest(String::longest, 'y');
    CommandLine line({"a.ps", huge, longest, "pps"});
    ArgList list(line.argc(), line.argv.data(), 0, nullptr, nullptr);
    ASSERT_EQ(list.num_files(), 4);
    EXPECT_EQ(text(list.next_file()), "a.ps");
    EXPECT_EQ(text(list.next_file()), huge.substr(0, String::longest));
    EXPECT_EQ(text(list.next_file()), longest);
    EXPECT_EQ(text(list.next_file()), "pps");
}

// An option or an option's value longer than a String holds ends nothing
// either (it ended the run with an allocation failure): each is kept cut,
// and the option is then unknown or its value wrong where the driver
// reads it, with a message of its own.
TEST(ArgList, AnOptionOrValueTooLongForAStringIsKeptCut)
{
    const std::string word = "-" + std::string(70000, 'w');
    const std::string value(70000, 'v');
    CommandLine line({word, "-o", value, "a.ps", "pps"});
    const char* names[] = {"o"};
    const int16_t takes[] = {1};
    ArgList list(line.argc(), line.argv.data(), 1, names, takes);
    // The switch character is skipped before the cut, so the kept text is the first
    // String::longest characters after the dash.
    EXPECT_EQ(text(list.next_undefined()), word.substr(1, String::longest));
    ASSERT_EQ(list.more_options(), 1);
    EXPECT_EQ(text(list.next_option()), "o");
    // A value from the next argument is cut in the same way, and it counts as used up: the next
    // file is a.ps, not the rest of the value.
    EXPECT_EQ(text(list.option_value()), value.substr(0, String::longest));
    EXPECT_EQ(text(list.next_file()), "a.ps");
    EXPECT_EQ(text(list.next_file()), "pps");
}

TEST(ArgList, HandOutEndsWithEmptyStringsAndClearedFlags)
{
    // With o taking a value and 1 not a defined letter, -o1 is no cluster but the option o with
    // the value 1. The letter q is not defined.
    CommandLine line({"f1", "-o1", "f2", "-q"});
    const char* names[] = {"o", "x"};
    const int16_t takes[] = {1, 0};
    ArgList list(line.argc(), line.argv.data(), 2, names, takes);

    EXPECT_EQ(text(list.next_file()), "f1");
    EXPECT_EQ(list.more_files(), 1);
    EXPECT_EQ(text(list.next_file()), "f2");
    EXPECT_EQ(list.more_files(), 0);
    EXPECT_EQ(text(list.next_option()), "o");
    EXPECT_EQ(list.more_options(), 0);
    EXPECT_EQ(text(list.next_undefined()), "q");
    EXPECT_EQ(list.more_undefined(), 0);

    StreamCapture err(std::cerr);
    // Asking repeatedly shows that a call past the end leaves the position alone. Were it to move
    // on, option_value below would look beyond the last option.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(text(list.next_file()), "");
        EXPECT_EQ(text(list.next_option()), "");
        EXPECT_EQ(text(list.next_undefined()), "");
    }
    // The value of the last option handed out stays readable.
    EXPECT_EQ(text(list.option_value()), "1");
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(list.more_files(), 0);
    EXPECT_EQ(list.more_options(), 0);
    EXPECT_EQ(list.more_undefined(), 0);
}

TEST(ArgList, EmptyCommandLines)
{
    CommandLine line({});
    const char* names[] = {"a"};
    // 1 is a command line with the program name alone; 0 and -5 must also leave the loop over the
    // arguments unentered.
    for (int16_t argc : {int16_t{1}, int16_t{0}, int16_t{-5}}) {
        ArgList list(argc, line.argv.data(), 0, nullptr, nullptr);
        EXPECT_EQ(list.num_files(), 0);
        EXPECT_EQ(list.num_options(), 0);
        EXPECT_EQ(list.num_undefined(), 0);
        EXPECT_EQ(list.more_files(), 0);
        EXPECT_EQ(list.more_options(), 0);
        EXPECT_EQ(text(list.next_file()), "");
        EXPECT_EQ(text(list.next_option()), "");
    }
    // Claims three arguments but has no vector: the constructor then treats argc as 0. Definitions
    // are given here, so they are read even though there is nothing to sort.
    ArgList no_vector(3, nullptr, 1, names, nullptr);
    EXPECT_EQ(no_vector.num_files(), 0);
    EXPECT_EQ(no_vector.num_options(), 0);
}

// A negative definition count reads as no definitions at all.
TEST(ArgList, NegativeDefinitionCountMeansNone)
{
    // Were the definition read, a would take x as its value; as it is not, x stays a file.
    CommandLine line({"-a", "x"});
    const char* names[] = {"a"};
    const int16_t takes[] = {1};
    ArgList list(line.argc(), line.argv.data(), -1, names, takes);
    Sorted got = hand_out(list);
    EXPECT_EQ(got.files, (Strings{"x"}));
    EXPECT_EQ(got.options, (Pairs{{"a", ""}}));
}

TEST(ArgList, OptionValueBeforeAnyOption)
{
    CommandLine line({"-a", "-b"});
    {
        // Without definitions no values are stored, and List1 answers from an empty list before it
        // checks the index, hence no warning.
        ArgList list(line.argc(), line.argv.data(), 0, nullptr, nullptr);
        StreamCapture err(std::cerr);
        EXPECT_EQ(text(list.option_value()), "");
        EXPECT_EQ(err.str(), "");
    }
    {
        const char* names[] = {"a", "b"};
        // Now values holds two entries. Position 0 minus 1 becomes 65535 as an unsigned 16-bit
        // index, which is past the end, so List1 warns and returns an empty String.
        ArgList list(line.argc(), line.argv.data(), 2, names, nullptr);
        StreamCapture err(std::cerr);
        EXPECT_EQ(text(list.option_value()), "");
        EXPECT_EQ(err.str(), out_of_range);
    }
}

TEST(ArgList, DefinitionLookups)
{
    CommandLine line({});
    // The order matters: ab must not match the letter a, the second a must lose to the first, and
    // the empty name has its own index. So a is found at 1, b at 3, and a failed lookup gives 5,
    // the number of names.
    const char* names[] = {"ab", "a", "", "b", "a"};
    ArgList list(line.argc(), line.argv.data(), 5, names, nullptr);
    EXPECT_EQ(list.is_letter_def('a'), 1);
    EXPECT_EQ(list.letter_def_index('a'), 1);
    EXPECT_EQ(list.letter_def_index('b'), 3);
    EXPECT_EQ(list.is_letter_def('c'), 0);
    EXPECT_EQ(list.letter_def_index('c'), 5);
    // The empty definition has length 0, and a letter definition needs length 1, so the terminator
    // of an empty option does not match it.
    EXPECT_EQ(list.is_letter_def('\0'), 0);
    EXPECT_EQ(list.is_word_def(String("ab")), 1);
    EXPECT_EQ(list.word_def_index(String("ab")), 0);
    EXPECT_EQ(list.word_def_index(String("a")), 1);
    EXPECT_EQ(list.word_def_index(String("")), 2);
    EXPECT_EQ(list.is_word_def(String("AB")), 0);
    EXPECT_EQ(list.word_def_index(String("abc")), 5);
}

TEST(ArgList, CaseConversionOfOptions)
{
    // The bytes 0xe9 and 0x80 lie outside ASCII and must survive both conversions unchanged.
    CommandLine line({"-d", "-255", "/mIx\xe9\x80", "f"});
    ArgList list(line.argc(), line.argv.data(), 0, nullptr, nullptr);
    list.upcase_options();
    EXPECT_EQ(text(list.next_option()), "D");
    // Options are handed out by index, so the conversion can't disturb their order. It changes all
    // stored options, those already handed out included, which is why the third one comes out in
    // lower case.
    list.lowcase_options();  // between hand-outs: the sequence goes on
    EXPECT_EQ(text(list.next_option()), "255");
    EXPECT_EQ(text(list.next_option()), "mix\xe9\x80");
    list.upcase_options();
    // Converting after the end must not set the flag again.
    EXPECT_EQ(list.more_options(), 0);
    EXPECT_EQ(text(list.next_file()), "f");  // files untouched
}

// next_file reads through the list's cursor; a conversion must not move it.
TEST(ArgList, CaseConversionOfFilesKeepsTheFileSequence)
{
    // Walking the list for a conversion moves its cursor, and List1::apply puts it back. Without
    // that, the second next_file would return an empty String although a file is left.
    CommandLine line({"One.PS", "two.ps", "-x", "Three"});
    ArgList list(line.argc(), line.argv.data(), 0, nullptr, nullptr);
    list.upcase_files();
    EXPECT_EQ(text(list.next_file()), "ONE.PS");
    list.lowcase_files();
    EXPECT_EQ(text(list.next_file()), "two.ps");
    list.upcase_files();
    EXPECT_EQ(text(list.next_file()), "THREE");
    list.lowcase_files();
    EXPECT_EQ(text(list.next_file()), "");
    EXPECT_EQ(text(list.next_option()), "x");
}

TEST(ArgListDeathTest, TableAllocationFailureEndsTheProgram)
{
    CommandLine line({"-a"});
    const char* names[] = {"a"};
    // GoogleTest runs the statement in a child process, so neither the forced failure nor the exit
    // reaches the other tests. The pattern is anchored at both ends: the message must be all that
    // is printed.
    EXPECT_EXIT(
        {
            test_alloc::fail_array_new_after(0);
            ArgList list(line.argc(), line.argv.data(), 1, names, nullptr);
        },
        ::testing::ExitedWithCode(1), "^\nMemory allocation failure in ArgList ctor!\n$");
}

// Clusters can give more options than the 16-bit signed count can hold; they
// must not turn into a negative count that hands out nothing.
TEST(ArgListDeathTest, TooManyOptionsEndTheProgram)
{
    // Together 40001 options, which would turn into -25535 in a signed 16-bit count.
    CommandLine line({std::string(20001, 'a').insert(0, "-"), std::string(20000, 'a').insert(0, "-")});
    const char* names[] = {"a"};
    EXPECT_EXIT(
        {
            ArgList list(line.argc(), line.argv.data(), 1, names, nullptr);
        },
        ::testing::ExitedWithCode(1), "^\nMemory allocation failure in ArgList ctor!\n$");
}

TEST(ArgList, OptionsUpToTheCountLimitAreHandedOut)
{
    // 16000 and 16767 letters make 32767, the largest signed 16-bit value. The limit check refuses
    // only what is greater, so this count must still pass.
    CommandLine line({std::string(16000, 'a').insert(0, "-"), std::string(16767, 'a').insert(0, "-")});
    const char* names[] = {"a"};
    ArgList list(line.argc(), line.argv.data(), 1, names, nullptr);
    EXPECT_EQ(list.num_options(), 32767);
    EXPECT_EQ(list.more_options(), 1);
    EXPECT_EQ(text(list.next_option()), "a");
    EXPECT_EQ(text(list.option_value()), "");
}

}  // namespace
