// ParallelWalk against the files' road one after another, on threads: the
// same console, the same outputs, the same outcomes, with questions, given
// up files, outputs written earlier in the run and a run that ends early.
#include "engine/road/parallel_walk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/road/process_file.h"
#include "testsupport/recording_reporter.h"
#include "testsupport/scratch_dir.h"

namespace {

struct WalkRun {
    std::string console;
    std::vector<Outcome> outcomes;
    std::string outputs;
};

class Walk : public testing::Test {
protected:
    void SetUp() override
    {
        scratch.enter();
        settings.out_ext = String(".out");
        settings.console_lines = ConsoleLines::end_only;
        for (int i = 0; i < 60; ++i) {
            std::string text;
            for (int line = 0; line < i * 7; ++line)
                text += "/l" + std::to_string(line) + " { " + std::to_string(i) + " } def % note\n";
            if (i % 9 == 4) text += std::string(200, 'x') + "\n";  // no place to break it
            if (i % 11 == 3) text += "(open\n";
            names.push_back("f" + std::to_string(100 + i) + ".ps");
            scratch.make_file(names.back(), text);
        }
        names.push_back("f103.ps");  // its output written earlier in the run
        names.push_back("missing.ps");
        for (int i : {5, 6, 20, 21, 40}) scratch.make_file("f" + std::to_string(100 + i) + ".out", "old");
    }

    std::string outputs() const
    {
        std::string all;
        for (int i = 0; i < 60; ++i) {
            const std::string name = "f" + std::to_string(100 + i) + ".out";
            all += name + ":" + (scratch.exists(name) ? scratch.contents(name) : "-") + "\n";
        }
        return all;
    }

    // The names one after another, until an outcome ends the run at stop_at.
    WalkRun serial(const std::string& keys, size_t stop_at)
    {
        std::ostringstream console;
        RecordingReporter reporter(console, console);
        reporter.answer(keys);
        RunOutputs written;
        WalkRun run;
        for (const std::string& name : names) {
            String path(name.c_str());
            run.outcomes.push_back(process_file(&path, Named::literally, settings, reporter, written));
            if (run.outcomes.size() == stop_at) break;
        }
        run.console = console.str();
        run.outputs = outputs();
        return run;
    }

    WalkRun parallel(const std::string& keys, size_t stop_at, unsigned jobs)
    {
        std::ostringstream console;
        RecordingReporter reporter(console, console);
        reporter.answer(keys);
        RunOutputs written;
        WalkRun run;
        {
            ParallelWalk walk(settings, reporter, written, jobs, [&](Outcome o) {
                run.outcomes.push_back(o);
                return run.outcomes.size() != stop_at;
            });
            for (const std::string& name : names) {
                if (!walk.add(name.c_str(), Named::literally)) break;
            }
            walk.finish();
        }
        run.console = console.str();
        run.outputs = outputs();
        return run;
    }

    void clean_outputs()
    {
        for (int i = 0; i < 60; ++i) {
            const std::string name = scratch.at("f" + std::to_string(100 + i) + ".out");
            std::remove(name.c_str());
        }
        for (int i : {5, 6, 20, 21, 40}) scratch.make_file("f" + std::to_string(100 + i) + ".out", "old");
    }

    ScratchDir scratch;
    Settings settings;
    std::vector<std::string> names;
};

TEST_F(Walk, ConvertsAsOneAfterAnother)
{
    const std::string keys = "y\nn\n\nY\n";  // the fifth question finds no answer
    const WalkRun one = serial(keys, 0);
    for (unsigned jobs : {2u, 4u, 16u}) {
        SCOPED_TRACE(jobs);
        clean_outputs();
        const WalkRun many = parallel(keys, 0, jobs);
        EXPECT_EQ(many.console, one.console);
        EXPECT_EQ(many.outcomes, one.outcomes);
        EXPECT_EQ(many.outputs, one.outputs);
    }
    EXPECT_NE(one.console.find("Unable to split"), std::string::npos);
    EXPECT_NE(one.console.find("was written from"), std::string::npos);
    EXPECT_NE(one.console.find("No answer"), std::string::npos);
}

// A run that ends at a file: nothing after it is converted or shown, the
// files before it are, and no temporary file is left.
TEST_F(Walk, ARunEndedAtAFileConvertsNothingAfterIt)
{
    settings.replace = Replace::always;
    const WalkRun one = serial("", 30);
    clean_outputs();
    const WalkRun many = parallel("", 30, 8);
    EXPECT_EQ(many.console, one.console);
    EXPECT_EQ(many.outcomes, one.outcomes);
    EXPECT_EQ(many.outputs, one.outputs);
    EXPECT_NE(many.outputs.find("f140.out:old"), std::string::npos) << "f140 comes after the end";
}

TEST_F(Walk, CheckAndNoClobber)
{
    for (Replace r : {Replace::never, Replace::always}) {
        settings.replace = r;
        settings.check = r == Replace::always;
        const WalkRun one = serial("", 0);
        clean_outputs();
        const WalkRun many = parallel("", 0, 5);
        EXPECT_EQ(many.console, one.console);
        EXPECT_EQ(many.outcomes, one.outcomes);
        EXPECT_EQ(many.outputs, one.outputs);
        clean_outputs();
    }
}

}  // namespace
