// ParallelWalk against the files' road one after another, on threads: the
// same console, the same outputs, the same outcomes, with questions, given
// up files, outputs written earlier in the run and a run that ends early;
// inputs that lead through links to outputs of the run; no thread to be
// had; descriptors that run out.
#include "engine/road/parallel_walk.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/road/process_file.h"
#include "host/descriptor_room.h"
#include "testsupport/directory_listing.h"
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

// A scene: files made alike in two directories, each run once one file
// after another, as one job runs them (with its free names), and once side
// by side; the console, the outcomes and what each directory holds after
// must be the same.
struct Scene {
    const char* what;
    std::function<void()> make;  // in the scene's directory
    std::vector<std::string> names;
    std::string keys = "";
    std::string output_dir = "";
    Replace replace = Replace::ask;
};

// The scene made in dir and run with jobs (1: one file after another, as
// the driver does); what it said and left. before_run, where given, comes
// after the walk is made and before the first name; workers, where given,
// gets how many the walk has.
std::string run_scene(const Scene& scene, const std::string& dir, unsigned jobs,
                      const std::function<void()>& before_run = {}, size_t* workers = nullptr)
{
    std::filesystem::create_directories(dir);
    const std::filesystem::path old_dir = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    scene.make();
    Settings settings;
    settings.out_ext = String(".out");
    settings.console_lines = ConsoleLines::end_only;
    settings.replace = scene.replace;
    settings.output_dir = scene.output_dir;
    std::ostringstream console;
    RecordingReporter reporter(console, console);
    reporter.answer(scene.keys);
    RunOutputs written;
    std::string outcomes;
    if (jobs == 1) {
        FreeNames free_names;
        for (const std::string& name : scene.names) {
            String path(name.c_str());
            outcomes += std::to_string(static_cast<int>(
                process_file(&path, Named::literally, settings, reporter, written, &free_names)));
        }
    } else {
        ParallelWalk walk(settings, reporter, written, jobs, [&outcomes](Outcome o) {
            outcomes += std::to_string(static_cast<int>(o));
            return true;
        });
        if (workers != nullptr) *workers = walk.workers();
        if (before_run) before_run();
        for (const std::string& name : scene.names) {
            if (!walk.add(name.c_str(), Named::literally)) break;
        }
        walk.finish();
    }
    const std::string seen = outcomes + "\n" + console.str() + "--\n" + directory_listing();
    std::filesystem::current_path(old_dir);
    return seen;
}

// Lines of a few hundred KB: a file that a worker takes a while to convert.
std::string slow_file()
{
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "/abc 12 def (some text here) show 1 2 moveto\n";
    return text;
}

void write_file(const std::string& name, const std::string& bytes)
{
    std::ofstream(name, std::ios::binary) << bytes;
}

// Seven slow files, then the names given: each later file's output is made
// while the workers are still at the slow ones.
std::vector<std::string> after_slow_files(std::vector<std::string> names)
{
    std::vector<std::string> all = {"f0.ps", "f1.ps", "f2.ps", "f3.ps", "f4.ps", "f5.ps", "f6.ps"};
    all.insert(all.end(), names.begin(), names.end());
    return all;
}

void make_slow_files()
{
    for (int i = 0; i < 7; ++i) write_file("f" + std::to_string(i) + ".ps", slow_file());
}

// An input that is, through a link, an output of the same run sees what
// one file after another would: the earlier output once it is committed,
// a later one not yet.
TEST(WalkAsOne, InputsThatLeadToOutputsOfTheRun)
{
    const std::vector<Scene> scenes = {
        {"a link to an earlier output, which the answer replaces",
         [] {
             write_file("a.ps", "/a 1 def\n");
             write_file("a.out", "OLD\n");
             std::filesystem::create_symlink("a.out", "l.ps");
         },
         {"a.ps", "l.ps"}, "y\n"},
        {"a link to a later output, in the list's order",
         [] {
             make_slow_files();
             write_file("z.ps", "/z 1 def\n");
             std::filesystem::create_symlink("z.out", "l.ps");
         },
         after_slow_files({"l.ps", "z.ps"})},
        {"a chain of links to a later output",
         [] {
             make_slow_files();
             write_file("z.ps", "/z 1 def\n");
             std::filesystem::create_symlink("z.out", "m.ps");
             std::filesystem::create_symlink("m.ps", "l.ps");
         },
         after_slow_files({"l.ps", "z.ps"})},
        {"a hard link to an earlier output, which -f replaces",
         [] {
             write_file("a.ps", "/a 1 def\n");
             write_file("a.out", "OLD\n");
             std::filesystem::create_hard_link("a.out", "l.ps");
         },
         {"a.ps", "l.ps"}, "", "", Replace::always},
        {"-o: a link into the output directory, to a later output",
         [] {
             make_slow_files();
             std::filesystem::create_directory("o");
             write_file("z.ps", "/z 1 def\n");
             std::filesystem::create_symlink("o/z.out", "l.ps");
         },
         after_slow_files({"l.ps", "z.ps"}), "", "o/"},
        {"-o: the output directory by another name, an earlier output and a later one",
         [] {
             make_slow_files();
             std::filesystem::create_directory("o");
             std::filesystem::create_directory_symlink("o", "p");
             write_file("a.ps", "/a 1 def\n");
             write_file("z.ps", "/z 1 def\n");
         },
         after_slow_files({"a.ps", "p/a.out", "./o/z.out", "z.ps"}), "", "o/"},
    };
    ScratchDir scratch;
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.what);
        const std::string dir = scratch.at(std::to_string(&scene - scenes.data()));
        const std::string one = run_scene(scene, dir + "/one", 1);
        const std::string many = run_scene(scene, dir + "/many", 8);
        EXPECT_EQ(many, one);
    }
}

// Where the system starts no thread, the walk converts each file itself.
TEST(WalkAsOne, WithoutAThreadTheCallerConvertsEachFile)
{
    ScratchDir scratch;
    const Scene scene{"files with questions and a file given up",
                      [] {
                          for (int i = 0; i < 12; ++i) write_file("f" + std::to_string(10 + i) + ".ps", "/x 1 def\n");
                          write_file("f13.out", "old");
                          write_file("f14.out", "old");
                          write_file("f15.ps", std::string(200, 'x') + "\n");
                      },
                      {"f10.ps", "f11.ps", "f12.ps", "f13.ps", "f14.ps", "f15.ps", "f16.ps"}, "y\nn\n"};
    const int code = scratch.run_unprivileged([&] {
        const std::string one = run_scene(scene, scratch.at("one"), 1);
        // No more processes for this user than the one running: no thread.
        rlimit processes{1, 1};
        if (::setrlimit(RLIMIT_NPROC, &processes) != 0) return 10;
        size_t workers = 0;
        const std::string many = run_scene(scene, scratch.at("many"), 8, {}, &workers);
        if (workers != 0) return 11;
        if (many != one) {
            std::cerr << "one job:\n" << one << "\nwithout threads:\n" << many << "\n";
            return 12;
        }
        return 0;
    });
    ASSERT_NE(code, -1) << "the child could not become an ordinary user";
    EXPECT_EQ(code, 0);
}

// Descriptors that run out in the middle of a run (the limit lowered after
// the walk took its measure): files wait for those that others give back,
// and every file is converted as one after another.
TEST(WalkAsOne, DescriptorsThatRunOutAreWaitedFor)
{
    ScratchDir scratch;
    const Scene scene{"replacements, each holding its temporary file until its turn",
                      [] {
                          for (int i = 0; i < 40; ++i) {
                              const std::string base = "f" + std::to_string(100 + i);
                              write_file(base + ".ps", i == 0 ? slow_file() : "/x 1 def\n");
                              write_file(base + ".out", "old");
                          }
                      },
                      {}, "", "", Replace::always};
    Scene with_names = scene;
    for (int i = 0; i < 40; ++i) with_names.names.push_back("f" + std::to_string(100 + i) + ".ps");
    const std::string one = run_scene(with_names, scratch.at("one"), 1);
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string many = run_scene(with_names, scratch.at("many"), 8, [] {
            // Room for six descriptors more than are open now: the files
            // beyond the first few meet EMFILE.
            rlimit few{};
            ::getrlimit(RLIMIT_NOFILE, &few);
            few.rlim_cur = std::min<rlim_t>(few.rlim_cur, 1024);
            ::setrlimit(RLIMIT_NOFILE, &few);
            few.rlim_cur = few.rlim_cur - descriptors_left() + 6;
            ::setrlimit(RLIMIT_NOFILE, &few);
        });
        if (many != one) {
            std::cerr << "one job:\n" << one.substr(0, 2000) << "\nside by side:\n" << many.substr(0, 2000) << "\n";
            ::_exit(12);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
