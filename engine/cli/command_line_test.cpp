// The command line read: each option's forms into the settings and the
// run's options, the words said of options ignored or read otherwise, the
// refusals, the requests, and the file arguments checked against the
// options. The driver that says these words is tested end to end.
#include "engine/cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts a program name in front of args and hands the whole to read_command_line. The name has to
// be there because option joining starts at index 1: without it the first argument of a case would
// never be joined to its value.
CommandLine read(const std::vector<std::string>& args)
{
    std::vector<const char*> argv{"norvo"};
    // The loop takes each string by reference so that the pointers lead into args itself, which
    // outlives the call. A copy made per turn would leave them dangling.
    for (const std::string& a : args) argv.push_back(a.c_str());
    return read_command_line(static_cast<int>(argv.size()), argv.data());
}

// What a setup holds beside the defaults, one item after another.
std::string digest(const RunSetup& s)
{
    // Items come out in the order of the checks below, not in the order the options were given:
    // "-D -40" gives "length 40; keep ctrl-d". Expected strings have to follow this order.
    std::string d;
    // The separator goes in front of an item only when something is already there, so a setup that
    // differs in nothing stays the empty string.
    auto item = [&d](const std::string& what) { d += (d.empty() ? "" : "; ") + what; };
    const Settings defaults;
    // A length equal to the default leaves no mark, which is why the row for "-80x" expects its
    // note alone while "-81f" expects "length 81" as well.
    if (s.settings.line_length != defaults.line_length)
        item("length " + std::to_string(s.settings.line_length));
    if (s.settings.strip_ctrl_d == 0) item("keep ctrl-d");
    if (s.settings.replace == Replace::always) item("force");
    if (s.settings.replace == Replace::never) item("no-clobber");
    if (s.settings.check) item("check");
    // Shown only when it differs from the default, so -V alone would be invisible here. The rows
    // that try -V therefore put --no-verify before it and expect the mark to be gone.
    if (s.settings.verify != defaults.verify) item(s.settings.verify ? "verify" : "no-verify");
    if (s.settings.keep_dsc) item("keep dsc");
    if (s.settings.seven_bit) item("seven-bit");
    if (!s.run.output_dir.empty()) item("dir " + s.run.output_dir);
    if (!s.run.files_from.empty()) item("list " + s.run.files_from);
    if (s.run.null_separated) item("null");
    if (s.run.stream) item("stream");
    if (s.run.jobs != 1) item("jobs " + std::to_string(s.run.jobs));
    // Most rows end in "out", which run_setup turns into ".out"; leaving that one unsaid keeps
    // their digests short. For "- -" and for a refused run, run_setup returns before it sets an
    // extension.
    if (s.settings.out_ext.length() > 0 && !(s.settings.out_ext == ".out"))
        item("ext " + std::string(s.settings.out_ext.str()));
    // Notes, then the refusal, then the usage error. Settings applied before a refusal are still
    // in the setup, so they appear in front of it.
    for (const std::string& note : s.notes) item("note: " + note);
    if (!s.refusal.empty()) item("refused: " + s.refusal);
    if (!s.usage_error.empty()) item("usage: " + s.usage_error);
    return d;
}

// One row of a table: the arguments without the program's name, which read() adds.
struct Case {
    std::vector<std::string> args;
    std::string setup;  // its digest
};

}  // namespace

TEST(RunSetup, EachOptionInEachOfItsForms)
{
    // The value of an option is joined to it before a "--" is looked for, so "--Output-Dir -- a.ps
    // out" becomes "--Output-Dir=--" with two file arguments. Values are taken from the text as
    // typed, so "Out Dir" keeps its case although option names match in either case. In "-- -D
    // pps" the -D is a file name, and no "keep ctrl-d" shows.
    const std::vector<Case> cases = {
        {{"a.ps", "out"}, ""},
        {{"-D", "a.ps", "out"}, "keep ctrl-d"},
        {{"a.ps", "/d", "out"}, "keep ctrl-d"},
        {{"--keep-ctrl-d", "a.ps", "out"}, "keep ctrl-d"},
        {{"-f", "a.ps", "out"}, "force"},
        {{"--FORCE", "a.ps", "out"}, "force"},
        {{"-N", "a.ps", "out"}, "no-clobber"},
        {{"-f", "--no-clobber", "a.ps", "out"}, "no-clobber"},
        {{"-n", "-F", "a.ps", "out"}, "force"},
        {{"--no-verify", "a.ps", "out"}, "no-verify"},
        {{"--NO-VERIFY", "a.ps", "out"}, "no-verify"},
        {{"--no-verify", "-v", "a.ps", "out"}, ""},
        {{"-V", "--no-verify", "a.ps", "out"}, "no-verify"},
        {{"--verify", "--check", "a.ps", "out"}, "check"},
        {{"--no-verify", "--check", "a.ps", "out"}, "check; no-verify"},
        {{"-255", "a.ps", "out"}, "length 255"},
        {{"/40", "a.ps", "out"}, "length 40"},
        {{"--line-length=7", "a.ps", "out"}, "length 7"},
        {{"-32767", "a.ps", "out"}, "length 32767"},
        {{"-o", "Out Dir", "a.ps", "out"}, "dir Out Dir"},
        {{"-O", "d", "a.ps", "out"}, "dir d"},
        {{"--output-dir=D/", "a.ps", "out"}, "dir D/"},
        {{"-j", "4", "a.ps", "out"}, "jobs 4"},
        {{"-j16", "a.ps", "out"}, "jobs 16"},
        {{"--jobs=128", "a.ps", "out"}, "jobs 128"},
        {{"--files-from=List", "--null", "out"}, "list List; null"},
        {{"--files-from=-", "out"}, "list -"},
        {{"a.ps", "pps"}, "ext .pps"},
        {{"a.ps", ".PS"}, "ext .PS"},
        {{"--", "-D", "pps"}, "ext .pps"},
        {{"-", "-"}, ""},
        {{"-D", "-40", "-", "-"}, "length 40; keep ctrl-d"},
        {{"--stream", "-", "-"}, "stream"},
        // Single letters bundle, as GNU tools read them; of -f and -n the
        // last counts there too. (-V after --no-verify: the check on again.)
        {{"--no-verify", "-fV", "a.ps", "out"}, "force"},
        {{"--no-verify", "-nV", "a.ps", "out"}, "no-clobber"},
        {{"--no-verify", "-Vf", "a.ps", "out"}, "force"},
        {{"-fV", "--no-verify", "a.ps", "out"}, "force; no-verify"},
        {{"-fn", "a.ps", "out"}, "no-clobber"},
        {{"-nf", "a.ps", "out"}, "force"},
        {{"-DD", "a.ps", "out"}, "keep ctrl-d"},
        {{"--no-verify", "-dNv", "a.ps", "out"}, "keep ctrl-d; no-clobber"},
        // A value in the same word or the next, behind a bundle too; the
        // letter that takes it takes the rest of its word.
        {{"-oDIR", "a.ps", "out"}, "dir DIR"},
        {{"-ox", "a.ps", "out"}, "dir x"},
        {{"-oV", "a.ps", "out"}, "dir V"},
        {{"-fo", "Out", "a.ps", "out"}, "force; dir Out"},
        {{"-foOut", "a.ps", "out"}, "force; dir Out"},
        {{"-o", "-D", "a.ps", "out"}, "dir -D"},
        {{"-j8", "a.ps", "out"}, "jobs 8"},
        {{"-Dj", "4", "a.ps", "out"}, "keep ctrl-d; jobs 4"},
        // Every long option with a value takes it after '=' or as the next
        // argument.
        {{"--jobs", "2", "a.ps", "out"}, "jobs 2"},
        {{"--output-dir", "out dir", "a.ps", "out"}, "dir out dir"},
        {{"--Output-Dir", "--", "a.ps", "out"}, "dir --"},
        {{"--line-length", "40", "a.ps", "out"}, "length 40"},
        {{"--files-from", "list", "out"}, "list list"},
        {{"--files-from", "-", "--null", "out"}, "list -; null"},
        {{"--keep-dsc", "a.ps", "out"}, "keep dsc"},
        {{"--Seven-Bit", "--keep-dsc", "-", "-"}, "keep dsc; seven-bit"},
    };
    for (const Case& c : cases) {
        const CommandLine line = read(c.args);
        // The first argument labels a failing row, so a row in this table needs at least one
        // argument.
        SCOPED_TRACE(c.args.front());
        // run_setup looks at neither the refusal of the line nor its request, so the digest cannot
        // name them; both are checked on their own here.
        EXPECT_EQ(line.refusal, "");
        EXPECT_EQ(line.request(), Request::convert);
        EXPECT_EQ(digest(run_setup(line)), c.setup);
    }
}

TEST(RunSetup, WordsForOptionsIgnoredAndRefusals)
{
    // The bounds are written out instead of being built from min_line_length and max_line_length,
    // so a change of either constant shows up here.
    const std::string range = " It must be 7 to 32767.";
    // For -99999999999 the value stops growing at 99999, the first one past 32767, while the
    // digits are still counted; so the message can quote all eleven without an overflow.
    // --jobs=00004 is refused because a job count may have at most four characters, whatever its
    // value. In "-fj0" the flag f is applied before j refuses, hence "force" in front. In the last
    // row -5 ends the reading, so neither -x nor --nothing is spoken of.
    const std::vector<Case> cases = {
        {{"-q", "a.ps", "out"}, "note: Unknown option -q ignored."},
        {{"-x", "-Dq", "-\033[2J", "a.ps", "out"},
         "note: Unknown option -x ignored.; note: Unknown option -Dq ignored.; "
         "note: Unknown option -\\033[2J ignored."},
        // A bundle with a letter that no option has is ignored as a whole,
        // and takes no value from the next argument.
        {{"-fx", "a.ps", "out"}, "note: Unknown option -fx ignored."},
        {{"-xo", "a.ps", "out"}, "note: Unknown option -xo ignored."},
        // -nnn is a line length: digits behind -n, -f or any other letter
        // make the word unknown; behind the digits they are ignored.
        {{"-n80", "a.ps", "out"}, "note: Unknown option -n80 ignored."},
        {{"-f80", "a.ps", "out"}, "note: Unknown option -f80 ignored."},
        {{"-80x", "a.ps", "out"}, "note: Option -80x read as -80."},
        {{"-81f", "a.ps", "out"}, "length 81; note: Option -81f read as -81."},
        {{"-6", "a.ps", "out"}, "refused: Line length 6 is too small!" + range},
        {{"-0", "a.ps", "out"}, "refused: Line length 0 is too small!" + range},
        {{"-99999999999", "a.ps", "out"}, "refused: Line length 99999999999 is too large!" + range},
        {{"--line-length=4x", "a.ps", "out"}, "refused: Option --line-length=4x needs a number!"},
        {{"--line-length", "a.ps", "out"}, "refused: Option --line-length=a.ps needs a number!"},
        {{"--line-length=", "a.ps", "out"},
         "refused: Option --line-length= needs a value: --line-length=...!"},
        {{"--output-dir=", "a.ps", "out"},
         "refused: Option --output-dir= needs a value: --output-dir=...!"},
        {{"-o", "", "a.ps", "out"}, "refused: Option -o needs a directory: -o DIR!"},
        {{"-j", "0", "a.ps", "out"}, "refused: Option -j0 needs a number of jobs from 1 to 128!"},
        {{"--jobs", "0", "a.ps", "out"},
         "refused: Option --jobs=0 needs a number of jobs from 1 to 128!"},
        {{"-fj0", "a.ps", "out"}, "force; refused: Option -fj0 needs a number of jobs from 1 to 128!"},
        {{"-j4D", "a.ps", "out"}, "refused: Option -j4D needs a number of jobs from 1 to 128!"},
        {{"-j129", "a.ps", "out"}, "refused: Option -j129 needs a number of jobs from 1 to 128!"},
        {{"-jx", "a.ps", "out"}, "refused: Option -jx needs a number of jobs from 1 to 128!"},
        {{"--jobs=00004", "a.ps", "out"},
         "refused: Option --jobs=00004 needs a number of jobs from 1 to 128!"},
        {{"--frobnicate", "a.ps", "out"},
         "refused: Unknown option --frobnicate (norvo --help lists them)!"},
        {{"-D", "--seven-bit", "a.ps", "out"},
         "keep ctrl-d; seven-bit; refused: -D keeps Control-D characters, which --seven-bit "
         "leaves out: choose one!"},
        {{"--force=yes", "a.ps", "out"},
         "refused: Unknown option --force=yes (norvo --help lists them)!"},
        {{"--force", "-", "-"}, "force"},
        {{"--line-lengthy=9", "a.ps", "out"},
         "refused: Unknown option --line-lengthy=9 (norvo --help lists them)!"},
        {{"-q", "-5", "-x", "--nothing", "a.ps", "out"},
         "note: Unknown option -q ignored.; refused: Line length 5 is too small!" + range},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        // The line's own refusal is not compared here, but it would not pass unseen: a refused
        // line has no options and no files, and its digest would be the usage error for an empty
        // command line.
        EXPECT_EQ(digest(run_setup(read(c.args))), c.setup);
    }
}

TEST(RunSetup, FileArgumentsAgainstTheOptions)
{
    // The order of the checks decides which words a row gets. --null without a list comes first,
    // even with "- -"; then the count of file arguments, so a single "-" lacks an extension before
    // it is a misplaced "-". With --files-from one file argument is enough, otherwise two are
    // needed. "- -" is looked at before a lone "-", and --stream before the rule that only the
    // extension follows a list.
    const std::vector<Case> cases = {
        {{}, "usage: norvo: no filelist and no output extension"},
        {{"-D"}, "keep ctrl-d; usage: norvo: no filelist and no output extension"},
        {{"a.ps"}, "usage: norvo: no output extension"},
        {{"-D", "a.ps"}, "keep ctrl-d; usage: norvo: no output extension"},
        {{"--files-from=l"}, "list l; usage: norvo: no output extension"},
        {{"--files-from", "l"}, "list l; usage: norvo: no output extension"},
        {{"-"}, "usage: norvo: no output extension"},
        {{"--null", "pps"}, "null; usage: norvo: --null needs --files-from"},
        {{"--null", "a.ps", "pps"}, "null; usage: norvo: --null needs --files-from"},
        {{"--null", "-", "-"}, "null; usage: norvo: --null needs --files-from"},
        {{"-o", "d", "-", "-"}, "dir d; refused: -o, --check and --files-from work on files, not with - -!"},
        {{"--check", "-", "-"}, "check; refused: -o, --check and --files-from work on files, not with - -!"},
        {{"--files-from=l", "-", "-"},
         "list l; refused: -o, --check and --files-from work on files, not with - -!"},
        {{"a.ps", "-", "out"},
         "refused: A lone - works only as norvo [options] - - (standard input to output)!"},
        {{"-", "out"}, "refused: A lone - works only as norvo [options] - - (standard input to output)!"},
        {{"--files-from=l", "a.ps", "out"},
         "list l; refused: With --files-from the list names the files: only the extension follows!"},
        {{"--stream", "a.ps", "out"},
         "stream; refused: --stream works with - - only (standard input to output)!"},
        {{"--stream", "--files-from=l", "out"},
         "list l; stream; refused: --stream works with - - only (standard input to output)!"},
    };
    for (const Case& c : cases) {
        // The label is the expected digest, since the first row has no arguments and front() on an
        // empty vector is undefined.
        SCOPED_TRACE(c.setup);
        EXPECT_EQ(digest(run_setup(read(c.args))), c.setup);
    }
}

TEST(ReadCommandLine, RequestsDecideWhereverTheyStand)
{
    // A type of its own, because these rows expect a Request and never go through run_setup.
    struct RequestCase {
        std::vector<std::string> args;
        Request request;
    };
    // request() passes over what it does not look for: in "-0 -x -h --version" the length 0, which
    // run_setup would refuse, and the unknown -x do not keep -h from deciding. "--help=x" is no
    // request because the whole text must match. In "-oh" the reading of letters stops at o, so
    // the h is a directory name and not a flag.
    const std::vector<RequestCase> cases = {
        {{"--help"}, Request::help},
        {{"-h"}, Request::help},
        {{"-H"}, Request::help},
        {{"-?"}, Request::help},
        {{"/?"}, Request::help},
        {{"a.ps", "out", "--help"}, Request::help},
        {{"-0", "-x", "-h", "--version"}, Request::help},
        {{"--version"}, Request::version},
        {{"a.ps", "out", "--VERSION", "-h"}, Request::version},
        {{"--help=x", "a.ps", "out"}, Request::convert},
        {{"--", "-h", "out"}, Request::convert},
        // -h and -? in a bundle are asked for too; not in one with an
        // unknown letter, nor as the value of a letter that takes one.
        {{"-fh", "a.ps", "out"}, Request::help},
        {{"-V?"}, Request::help},
        {{"-xh", "a.ps", "out"}, Request::convert},
        {{"-oh", "a.ps", "out"}, Request::convert},
        {{"-o", "-h", "a.ps", "out"}, Request::convert},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.args.front());
        EXPECT_EQ(read(c.args).request(), c.request);
    }
}

TEST(ReadCommandLine, OptionValuesAndFileArguments)
{
    // Joining makes "-o-D" of the first two arguments. The "--" then ends the options, so -j does
    // not take "/D" as its value and "/D" is not read as an option, though it would be one in
    // front of "--".
    const CommandLine line = read({"-o", "-D", "b.ps", "--", "-j", "/D", "-", "out"});
    EXPECT_EQ(line.refusal, "");
    // ASSERT rather than EXPECT: the next check indexes options[0], which must not be reached with
    // an empty vector.
    ASSERT_EQ(line.options.size(), 1u) << "-o takes the argument behind it as its value";
    EXPECT_TRUE(line.options[0].typed == "-o-D");
    std::vector<std::string> files;
    for (const String& f : line.files) files.push_back(f.str());
    EXPECT_EQ(files, (std::vector<std::string>{"b.ps", "-j", "/D", "-", "out"}))
        << "behind -- every argument is a file argument";
    // A filter needs exactly two file arguments, both "-". Here one "-" stands among five, and in
    // the last check a third argument follows the pair.
    EXPECT_FALSE(line.filter());
    EXPECT_TRUE(read({"-D", "-", "-"}).filter());
    EXPECT_FALSE(read({"-", "-", "out"}).filter());
}

TEST(ReadCommandLine, RefusedBeforeAnythingIsRead)
{
    // These refusals come from the joining of values, before the arguments are split into options
    // and files. The option is quoted as typed, but the hint after it comes from the option's
    // rule: "-J" is told "-j N", and "--Files-From" is told "--files-from=...".
    EXPECT_EQ(read({"a.ps", "out", "-o"}).refusal, "Option -o needs a directory: -o DIR!");
    EXPECT_EQ(read({"-h", "-J"}).refusal, "Option -J needs a number: -j N!")
        << "a value missing is refused before help is looked for";
    EXPECT_EQ(read({"--", "a.ps", "-o"}).refusal, "") << "behind -- -o is a file argument";
    EXPECT_EQ(read({"a.ps", "out", "-fo"}).refusal, "Option -fo needs a directory: -o DIR!");
    EXPECT_EQ(read({"a.ps", "out", "--jobs"}).refusal, "Option --jobs needs a value: --jobs=...!");
    EXPECT_EQ(read({"a.ps", "out", "--Files-From"}).refusal,
              "Option --Files-From needs a value: --files-from=...!");
    EXPECT_EQ(read({"a.ps", "out", "-xo"}).refusal, "") << "an unknown bundle takes no value";

    // With the program's name these make 32767, the largest count a signed 16-bit number holds.
    // One more is refused, and the message leaves the name out of both its numbers.
    std::vector<std::string> many(32766, "a.ps");
    EXPECT_EQ(read(many).refusal, "");
    many.push_back("out");
    EXPECT_EQ(read(many).refusal, "Too many arguments: 32767 given, at most 32766 allowed!");
}

TEST(ReadCommandLine, TheUsageTextIsOneOfTheProgramsOwn)
{
    const std::string usage = usage_text;
    EXPECT_EQ(usage.find("\n----"), 0u);
    EXPECT_NE(usage.find(" Use:     norvo [options] filelist outext\n"), std::string::npos);
    // This list is kept by hand and not drawn from the option table, so a new option is checked
    // for its usage line only once it is added here too.
    for (const char* option : {"-D", "--keep-ctrl-d", "--line-length=nnn", "-f, --force",
                               "-n, --no-clobber", "-o DIR, --output-dir=DIR", "--check",
                               "--no-verify", "-V, --verify", "-j N, --jobs=N", "--files-from=FILE", "--null", "--stream",
                               "--keep-dsc", "--seven-bit",
                               "-h, --help", "--version"})
        EXPECT_NE(usage.find(option), std::string::npos) << option << " is in the usage";
    EXPECT_NE(usage.back(), '\n') << "the one who shows it ends its line";
}
