// End-to-end tests of what a run leaves behind when things go wrong: the
// built norvo interrupted by signals in the middle of a large file, a file
// swapped for a link or a FIFO while the question waits, closed standard
// descriptors, a file-size limit, a directory it may not write to, two
// inputs with one output name, a read error, an output made by another
// program while the file is converted, two runs at once over one spool,
// threads the system will not start, a run killed with SIGKILL; with the
// exit status of each.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/stale_temporaries.h"
#include "tests/norvo_runner.h"

namespace {

const std::string banner = "Norvo 3.01";
const uid_t nobody = 65534;

struct Launch {
    Launch(std::vector<std::string> arguments, std::vector<int> closed_fds = {})
        : args(std::move(arguments)), closed(std::move(closed_fds))
    {
    }

    std::vector<std::string> args;
    std::vector<int> closed;  // standard descriptors the program starts without
    rlim_t file_size_limit = RLIM_INFINITY;
    struct Limit {
        decltype(RLIMIT_NPROC) resource;
        rlim_t value;
    };
    std::vector<Limit> limits;  // more limits of the program's own
    bool unprivileged = false;  // as nobody when the tests run as root
    std::string program;        // the program to run, NORVO_BIN when empty
    std::string cwd;            // below the runner's directory
    bool out_terminal = false;  // standard output a pseudo-terminal, which gets progress lines
};

// The built norvo running in the runner's directory while the test watches
// its console and feeds its standard input.
class LiveNorvo {
public:
    LiveNorvo(const NorvoRunner& dir, const Launch& launch)
    {
        int in[2], out[2], err[2];
        if (::pipe(in) || ::pipe(err)) return;
        if (launch.out_terminal ? ::openpty(&out[0], &out[1], nullptr, nullptr, nullptr) != 0
                                : ::pipe(out) != 0)
            return;
        std::vector<char*> argv;
        const std::string program = launch.program.empty() ? NORVO_BIN : launch.program;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : launch.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const std::string where = launch.cwd.empty() ? dir.dir() : dir.path(launch.cwd);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
            for (int fd : launch.closed) ::close(fd);
            ::signal(SIGPIPE, SIG_DFL);
            rlimit size{launch.file_size_limit, launch.file_size_limit};
            ::setrlimit(RLIMIT_FSIZE, &size);
            for (const Launch::Limit& limit : launch.limits) {
                const rlimit value{limit.value, limit.value};
                if (::setrlimit(limit.resource, &value) != 0) ::_exit(124);
            }
            if (launch.unprivileged && ::geteuid() == 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
                ::_exit(125);
            if (::chdir(where.c_str()) != 0) ::_exit(126);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        // A program that has already ended must not take the test down
        // when the test still types to it.
        ::signal(SIGPIPE, SIG_IGN);
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
    }
    ~LiveNorvo()
    {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (int fd : {in_, out_, err_})
            if (fd >= 0) ::close(fd);
    }
    LiveNorvo(const LiveNorvo&) = delete;
    LiveNorvo& operator=(const LiveNorvo&) = delete;

    bool started() const { return pid_ > 0 && in_ >= 0; }
    pid_t pid() const { return pid_; }
    const std::string& out() const { return out_text_; }
    const std::string& err() const { return err_text_; }

    bool wait_for_err(const std::string& text) { return pump_until(err_text_, text); }
    bool wait_for_out(const std::string& text) { return pump_until(out_text_, text); }
    void type(const std::string& keys) { (void)!::write(in_, keys.data(), keys.size()); }
    void end_input() { close_fd(in_); }
    // From now on standard output is not read: once its pipe is full, the
    // program waits in the middle of its work.
    void stop_reading_out() { reading_out_ = false; }

    // Reads what is left and reaps the program: its wait status. One that
    // has not ended within the time is killed (and the test fails on it).
    int wait()
    {
        end_input();
        reading_out_ = true;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((out_ >= 0 || err_ >= 0) && std::chrono::steady_clock::now() < end) pump(100);
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) ::kill(pid_, SIGKILL);
            ::usleep(10 * 1000);
        }
        reaped_ = true;
        return status;
    }

private:
    static void close_fd(int& fd)
    {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    bool pump_until(const std::string& text, const std::string& wanted)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (text.find(wanted) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end || (out_ < 0 && err_ < 0)) return false;
            pump(100);
        }
        return true;
    }
    void pump(int ms)
    {
        pollfd fds[2];
        int n = 0;
        if (out_ >= 0 && reading_out_) fds[n++] = {out_, POLLIN, 0};
        if (err_ >= 0) fds[n++] = {err_, POLLIN, 0};
        if (n == 0 || ::poll(fds, static_cast<nfds_t>(n), ms) <= 0) return;
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            int& fd = fds[i].fd == out_ ? out_ : err_;
            std::string& text = fds[i].fd == out_ ? out_text_ : err_text_;
            char chunk[4096];
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got > 0)
                text.append(chunk, static_cast<size_t>(got));
            else
                close_fd(fd);
        }
    }

    pid_t pid_ = -1;
    bool reaped_ = false;
    int in_ = -1, out_ = -1, err_ = -1;
    bool reading_out_ = true;
    std::string out_text_, err_text_;
};

bool exited_with(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

// A copy of the built program that user nobody can run: the build's own
// may lie below a directory only its owner can enter (a clone in root's
// home, or in any mktemp -d). It lives in a directory of its own in /tmp.
class ProgramForNobody {
public:
    ProgramForNobody()
    {
        char tmpl[] = "/tmp/norvo-nobody-XXXXXX";
        if (!::mkdtemp(tmpl)) {
            problem_ = "cannot make a directory in /tmp: " + std::string(std::strerror(errno));
            return;
        }
        dir_ = tmpl;
        path_ = dir_ + "/norvo";
        std::error_code error;
        std::filesystem::copy_file(NORVO_BIN, path_, error);
        if (error || ::chmod(dir_.c_str(), 0755) != 0 || ::chmod(path_.c_str(), 0755) != 0)
            problem_ = "cannot copy " + std::string(NORVO_BIN) + " to " + path_ + ": " +
                       (error ? error.message() : std::strerror(errno));
    }
    ~ProgramForNobody()
    {
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    ProgramForNobody(const ProgramForNobody&) = delete;
    ProgramForNobody& operator=(const ProgramForNobody&) = delete;

    const std::string& path() const { return path_; }
    const std::string& problem() const { return problem_; }  // empty when the copy is there

private:
    std::string dir_, path_, problem_;
};

// Why the launched child never became the program: the codes LiveNorvo's
// child ends with before execv, or "" when the program ran.
std::string launch_failure(int status)
{
    if (exited_with(status, 124)) return "the child could not set its limits";
    if (exited_with(status, 125)) return "the child could not become user nobody";
    if (exited_with(status, 126)) return "the child could not enter its directory";
    if (exited_with(status, 127)) return "the child could not start the program";
    return "";
}
bool killed_by(int status, int sig) { return WIFSIGNALED(status) && WTERMSIG(status) == sig; }

class FileSafety : public testing::Test {
protected:
    // The hidden entries of a directory of the runner: what a conversion
    // would leave of a temporary file.
    std::vector<std::string> leftovers(const std::string& sub = "") const
    {
        std::vector<std::string> names;
        DIR* d = ::opendir(sub.empty() ? norvo.dir().c_str() : norvo.path(sub).c_str());
        while (const dirent* e = d ? ::readdir(d) : nullptr) {
            const std::string name = e->d_name;
            if (name[0] == '.' && name != "." && name != "..") names.push_back(name);
        }
        if (d) ::closedir(d);
        return names;
    }
    bool is_symlink(const std::string& name) const
    {
        return std::filesystem::is_symlink(norvo.path(name));
    }

    NorvoRunner norvo;
};

// A PostScript file large enough that its conversion is still running when
// the test has seen its first progress lines: its progress lines alone are
// more than a terminal's buffer holds.
std::string large_file()
{
    std::string line = "0 0 moveto 100 100 lineto stroke % a comment\n";
    std::string text = "%!PS\n";
    text.reserve(line.size() * 300000);
    for (int i = 0; i < 300000; ++i) text += line;
    return text;
}

// SIGINT, SIGTERM, SIGHUP and SIGPIPE in the middle of a conversion: the
// program ends by the signal, the temporary file is gone, and the output
// that was there (the user agreed to replace it) is as it was, or there is
// none where there was none. Standard output is a terminal, whose progress
// lines hold the conversion up once the test stops reading them.
TEST_F(FileSafety, ASignalDuringAConversionLeavesTheOldOutput)
{
    norvo.write("big.ps", large_file());
    for (bool old_output : {true, false}) {
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            SCOPED_TRACE(std::to_string(sig) + (old_output ? " replacing" : " new"));
            if (old_output)
                norvo.write("big.out", "old output");
            else
                std::remove(norvo.path("big.out").c_str());
            Launch launch({"big.ps", "out"});
            launch.out_terminal = true;
            LiveNorvo run(norvo, launch);
            ASSERT_TRUE(run.started());
            if (old_output) {
                ASSERT_TRUE(run.wait_for_err("Replace big.out? [y]: "));
                run.type("y\n");
            }
            ASSERT_TRUE(run.wait_for_out("(line 1000)")) << run.out().substr(0, 200);
            // A new output has no name at all while it is written.
            EXPECT_EQ(leftovers().size(), old_output ? 1u : 0u) << "while the conversion runs";
            run.stop_reading_out();
            ::kill(run.pid(), sig);
            const int status = run.wait();
            EXPECT_TRUE(killed_by(status, sig)) << status;
            EXPECT_EQ(leftovers(), std::vector<std::string>{});
            if (old_output) {
                EXPECT_EQ(norvo.read("big.out"), "old output");
            } else {
                EXPECT_FALSE(norvo.exists("big.out"));
            }
        }
    }
}

// While the question waits, another program puts a link under the output's
// name. A link to the input is found out just before the rename and the
// input keeps its bytes; a link to some other file is replaced, never
// written through; a directory is reported.
TEST_F(FileSafety, ALinkSwappedInWhileTheQuestionWaits)
{
    struct Case {
        const char* name;
        void (*swap)(const NorvoRunner&);
        int exit_code;
        std::string err;
    };
    const std::string question = "\nReplace a.out? [y]: y";
    const std::vector<Case> cases = {
        {"a symbolic link to the input",
         [](const NorvoRunner& d) { ::symlink("a.ps", d.path("a.out").c_str()); }, 2,
         question + "\n\nCannot convert a.ps onto itself!\n"},
        {"a hard link to the input",
         [](const NorvoRunner& d) { ::link(d.path("a.ps").c_str(), d.path("a.out").c_str()); }, 2,
         question + "\n\nCannot convert a.ps onto itself!\n"},
        {"a symbolic link to another file",
         [](const NorvoRunner& d) { ::symlink("victim", d.path("a.out").c_str()); }, 0, question + "\n"},
        {"a directory",
         [](const NorvoRunner& d) { d.make_dir("a.out"); }, 2,
         question + "\n\nCannot open a.out for output!\nIs a directory\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(norvo.path("a.out"));
        norvo.write("a.ps", "%!PS\n(secret) show\n");
        norvo.write("victim", "precious");
        norvo.write("a.out", "old");
        LiveNorvo run(norvo, {{"a.ps", "out"}});
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.wait_for_err("Replace a.out? [y]: "));
        std::filesystem::remove(norvo.path("a.out"));
        c.swap(norvo);
        run.type("y\n");
        const int status = run.wait();
        EXPECT_TRUE(exited_with(status, c.exit_code)) << status;
        EXPECT_EQ(run.err(), c.err);
        EXPECT_EQ(norvo.read("a.ps"), "%!PS\n(secret) show\n");
        EXPECT_EQ(norvo.read("victim"), "precious");
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
        if (c.exit_code == 0) {
            EXPECT_FALSE(is_symlink("a.out"));
            EXPECT_EQ(norvo.read("a.out"), "%!PS\r\n(secret) show\r\n");
        }
    }
}

// An input that becomes a FIFO between the search and the open does not
// block the run: it is skipped with a message and the exit status says so.
TEST_F(FileSafety, AFifoSwappedInForAnInputIsSkipped)
{
    norvo.write("a.ps", "a\n");
    norvo.write("b.ps", "b\n");
    norvo.write("c.ps", "c\n");
    norvo.write("a.out", "old");
    LiveNorvo run(norvo, {{"*.ps", "out"}});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_for_err("Replace a.out? [y]: "));
    std::filesystem::remove(norvo.path("b.ps"));
    ASSERT_EQ(::mkfifo(norvo.path("b.ps").c_str(), 0644), 0);
    run.type("y\n");
    const int status = run.wait();
    EXPECT_TRUE(exited_with(status, 2)) << status;
    EXPECT_EQ(run.err(),
              "\nReplace a.out? [y]: y\n\nCannot open b.ps for input!\nNot a regular file\n"
              "2 converted, 1 not converted, 0 skipped.\n");
    EXPECT_EQ(norvo.read("a.out"), "a\r\n");
    EXPECT_FALSE(norvo.exists("b.out"));
    EXPECT_EQ(norvo.read("c.out"), "c\r\n") << "the next file follows";
}

// With standard input closed the question reads the end of the input, not
// the first byte of a file opened in its place; with standard output and
// error closed no message goes into an output.
TEST_F(FileSafety, ClosedStandardDescriptors)
{
    struct Case { const char* name; std::vector<int> closed; };
    const std::vector<Case> cases = {
        {"standard input", {0}}, {"standard output and error", {1, 2}}, {"all three", {0, 1, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        norvo.write("a.ps", "yes (open\n");
        norvo.write("a.out", "old");
        norvo.write("b.ps", std::string(100, 'x') + "\n");
        std::remove(norvo.path("b.out").c_str());
        norvo.write("c.ps", "(c\n");
        std::remove(norvo.path("c.out").c_str());
        LiveNorvo run(norvo, {{"*.ps", "out"}, c.closed});
        ASSERT_TRUE(run.started());
        const int status = run.wait();
        EXPECT_TRUE(exited_with(status, 2)) << "b.ps is given up: " << status;
        EXPECT_EQ(norvo.read("a.out"), "old") << "no answer, no replacement";
        EXPECT_FALSE(norvo.exists("b.out"));
        EXPECT_EQ(norvo.read("c.out"), "(c\r\n") << "the nesting report is not in the output";
        EXPECT_EQ(norvo.read("a.ps"), "yes (open\n");
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
}

// A write that fails (here at the file-size limit) ends the run with exit
// code 1 and the reason; the output that was there stays, the temporary
// file goes, and no later file is touched.
TEST_F(FileSafety, AWriteErrorAtTheFileSizeLimit)
{
    norvo.write("a.ps", large_file().substr(0, 200000));
    norvo.write("a.out", "old");
    norvo.write("b.ps", "b\n");
    Launch launch{{"*.ps", "out"}};
    launch.file_size_limit = 64 * 1024;
    LiveNorvo run(norvo, launch);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_for_err("Replace a.out? [y]: "));
    run.type("y\n");
    const int status = run.wait();
    EXPECT_TRUE(exited_with(status, 1)) << status;
    EXPECT_EQ(run.err(), "\nReplace a.out? [y]: y\n\nOh Oh!  Write error!!\na.out: File too large\n");
    EXPECT_EQ(norvo.read("a.out"), "old");
    EXPECT_FALSE(norvo.exists("b.out"));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// A directory the user may not write to: every output is reported at once
// with the system's reason, without a question, and the run goes on.
TEST_F(FileSafety, AnUnwritableDirectory)
{
    ASSERT_EQ(::chmod(norvo.dir().c_str(), 0755), 0);
    norvo.make_dir("ro");
    norvo.write("ro/a.ps", "a\n");
    norvo.write("ro/b.ps", "b\n");
    norvo.write("ro/b.out", "old");
    Launch launch{{"*.ps", "out"}};
    // Root may write anywhere: the program runs as nobody, from a copy
    // that nobody can reach.
    std::optional<ProgramForNobody> copy;
    if (::geteuid() == 0) {
        for (const char* name : {"ro/a.ps", "ro/b.ps", "ro/b.out"})
            ASSERT_EQ(::chown(norvo.path(name).c_str(), nobody, nobody), 0);
        copy.emplace();
        if (!copy->problem().empty())
            GTEST_SKIP() << "SKIPPED: user nobody has no program to run: " << copy->problem();
        launch.program = copy->path();
    }
    ASSERT_EQ(::chmod(norvo.path("ro").c_str(), 0555), 0);
    launch.unprivileged = true;
    launch.cwd = "ro";
    LiveNorvo run(norvo, launch);
    ASSERT_TRUE(run.started());
    run.type("y\n");
    const int status = run.wait();
    ::chmod(norvo.path("ro").c_str(), 0755);
    // Not Norvo's failure: it never ran.
    if (const std::string why = launch_failure(status); !why.empty())
        GTEST_SKIP() << "SKIPPED: " << why << " (" << (copy ? copy->path() : NORVO_BIN)
                     << ", as user " << (copy ? "nobody" : "the test's own") << ")";
    EXPECT_TRUE(exited_with(status, 2)) << status << run.err();
    EXPECT_EQ(run.err(), "\nCannot open a.out for output!\nPermission denied\n"
                         "\nCannot open b.out for output!\nPermission denied\n"
                         "0 converted, 2 not converted, 0 skipped.\n");
    EXPECT_EQ(run.out(), "");
    EXPECT_FALSE(norvo.exists("ro/a.out"));
    EXPECT_EQ(norvo.read("ro/b.out"), "old");
}

// Two inputs whose names give one output: the second is refused with both
// names, no question is asked, and the first one's output stands.
TEST_F(FileSafety, TwoInputsForOneOutput)
{
    norvo.write("report.eps", "one\n");
    norvo.write("report.ps", "two\n");
    RunResult r = norvo.run({"report.*", "pps"}, "yy");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "\nCannot convert report.ps: its output report.pps was written from "
                     "report.eps in this run!\n1 converted, 1 not converted, 0 skipped.\n");
    EXPECT_EQ(norvo.read("report.pps"), "one\r\n");
    EXPECT_EQ(r.out, end_line("report.eps", "report.pps", 1));
}

// A read that the system refuses gives the file up with its reason and the
// line; the next file follows, and no exception ends the program.
TEST_F(FileSafety, AReadErrorGivesTheFileUp)
{
    norvo.write("z.ps", "z\n");
    RunResult r = norvo.run({"c:/proc/self/mem", "z.ps", "out"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "\nOh my!  Read error!!\n"
                     "\nCannot convert /proc/self/mem: Input/output error (line 1)!\n"
                     "1 converted, 1 not converted, 0 skipped.\n");
    EXPECT_EQ(r.out, end_line("z.ps", "z.out", 1));
    EXPECT_FALSE(norvo.exists("mem.out"));
    EXPECT_EQ(norvo.read("z.out"), "z\r\n");
}

// The exit status: 0 when every file was converted or skipped by the
// answer, 2 when one was not converted, 1 for a fatal end.
TEST_F(FileSafety, ExitStatus)
{
    norvo.write("a.ps", "a\n");
    norvo.write("b.ps", "(b\n");
    EXPECT_EQ(norvo.run({"*.ps", "out"}).exit_code, 0) << "converted, one with a nesting report";
    EXPECT_EQ(norvo.run({"*.ps", "out"}, "n\nn\n").exit_code, 0) << "skipped by the answers";
    EXPECT_EQ(norvo.run({"*.ps", "out"}, "y\nn\n").exit_code, 0);
    EXPECT_EQ(norvo.run({"a.ps", "none.ps", "out"}, "y").exit_code, 2) << "a specification misses";
    EXPECT_EQ(norvo.run({"*.ps", "out"}).exit_code, 2) << "the questions got no answer";
    EXPECT_EQ(norvo.run({"-n", "*.ps", "out"}).exit_code, 0) << "kept by -n";
    norvo.write("c.ps", std::string("c\0", 2));
    EXPECT_EQ(norvo.run({"c.ps", "out"}).exit_code, 2) << "given up";
    EXPECT_EQ(norvo.run({"-40000", "a.ps", "out"}).exit_code, 1) << "a fatal end";
}

// Sets a file's times to two hours ago, so that it counts as a leftover.
void make_old(const std::string& path)
{
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - 7200;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Another program makes the output while the file is converted (its name
// was free at the look): -n keeps that file and the file counts as
// skipped, -f replaces it, and otherwise the question is asked for it as
// for any output that exists; nothing is left behind. Standard output is
// a terminal, whose progress lines hold the conversion up while the test
// makes the file.
TEST_F(FileSafety, AnOutputMadeWhileTheFileIsConverted)
{
    norvo.write("big.ps", large_file());
    norvo.make_dir("ref");
    ASSERT_EQ(norvo.run({"-o", "ref", "big.ps", "out"}).exit_code, 0);
    const std::string converted = norvo.read("ref/big.out");
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string keys;
        int exit_code;
        bool replaced;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"-n", {"-n"}, "", 0, false, "\nSkipping big.ps: big.out exists (-n)....\n"},
        {"-f", {"-f"}, "", 0, true, ""},
        {"answered yes", {}, "y\n", 0, true, "\nReplace big.out? [y]: y\n"},
        {"answered no", {}, "n\n", 0, false, "\nReplace big.out? [y]: n\n\nSkipping big.ps ==> big.out....\n"},
        {"no answer", {}, "", 2, false,
         "\nReplace big.out? [y]: \nNo answer (end of input): big.ps not converted, big.out kept. "
         "Choose with -f (replace) or -n (keep).\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(norvo.path("big.out").c_str());
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"big.ps", "out"});
        Launch launch(args);
        launch.out_terminal = true;
        LiveNorvo run(norvo, launch);
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.wait_for_out("(line 1000)")) << run.out().substr(0, 200);
        run.stop_reading_out();
        norvo.write("big.out", "made meanwhile");
        run.type(c.keys);
        const int status = run.wait();
        EXPECT_TRUE(exited_with(status, c.exit_code)) << status;
        EXPECT_EQ(run.err(), c.err);
        EXPECT_TRUE(norvo.read("big.out") == (c.replaced ? converted : "made meanwhile"))
            << norvo.read("big.out").substr(0, 100);
        EXPECT_EQ(run.out().find("(done)") != std::string::npos, c.replaced);
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
}

// Off a terminal an output is made without a look at its name first; where
// the name turns out taken, the question follows the conversion, and the
// answer decides what becomes of that same conversion: the input,
// rewritten while the question waits, is not read again, and a "no" leaves
// the old output. On a terminal the question comes before the conversion,
// which reads the input as it is after the answer.
TEST_F(FileSafety, TheConversionWaitsForTheAnswer)
{
    for (bool terminal : {false, true}) {
        for (const char* answer : {"y", "n"}) {
            SCOPED_TRACE(std::string(terminal ? "on a terminal, " : "off a terminal, ") + answer);
            norvo.write("a.ps", "%!PS\n(first) show\n");
            norvo.write("a.out", "old");
            Launch launch({"a.ps", "out"});
            launch.out_terminal = terminal;
            LiveNorvo run(norvo, launch);
            ASSERT_TRUE(run.started());
            ASSERT_TRUE(run.wait_for_err("Replace a.out? [y]: "));
            // Rewritten in place: an input already open reads the new bytes
            // unless they were read before.
            const int fd = ::open(norvo.path("a.ps").c_str(), O_WRONLY | O_TRUNC);
            ASSERT_GE(fd, 0);
            const std::string second = "%!PS\n(second) show\n";
            ASSERT_EQ(::write(fd, second.data(), second.size()), static_cast<ssize_t>(second.size()));
            ::close(fd);
            run.type(std::string(answer) + "\n");
            const int status = run.wait();
            EXPECT_TRUE(exited_with(status, 0)) << status;
            const std::string expected = answer[0] == 'n' ? "old"
                                         : terminal       ? "%!PS\r\n(second) show\r\n"
                                                          : "%!PS\r\n(first) show\r\n";
            EXPECT_EQ(norvo.read("a.out"), expected);
            EXPECT_EQ(leftovers(), std::vector<std::string>{});
        }
    }
}

// What a run's summary counts.
struct Counts {
    unsigned converted = 0, not_converted = 0, skipped = 0;
};

Counts summary_of(const std::string& err)
{
    Counts c;
    const size_t at = err.rfind('\n', err.size() >= 2 ? err.size() - 2 : 0);
    std::sscanf(err.c_str() + (at == std::string::npos ? 0 : at + 1),
                "%u converted, %u not converted, %u skipped.", &c.converted, &c.not_converted, &c.skipped);
    return c;
}

// Two runs over one spool into one directory at once, with -n, with -f,
// and asking (every answer no), each with one job and with eight: an output
// that the other run made meanwhile is kept and the file skipped (-n, the
// answer) or replaced (-f); both runs end with 0, every output is whole and
// one run's, and no temporary file is left. The runs differ in -D, so that
// each output tells which one made it.
TEST_F(FileSafety, TwoRunsAtOnce)
{
    const unsigned files = 2000;
    std::string text;
    for (int i = 0; i < 60; ++i) text += "/abc 12 def (some text here) show 1 2\x04 moveto\n";
    norvo.make_dir("sp");
    for (unsigned i = 0; i < files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "sp/f%04u.ps", i);
        norvo.write(name, text);
    }
    norvo.make_dir("ref");
    ASSERT_EQ(norvo.run({"-o", "ref", "sp/f0000.ps", "a"}).exit_code, 0);
    ASSERT_EQ(norvo.run({"-D", "-o", "ref", "sp/f0000.ps", "b"}).exit_code, 0);
    const std::string by_a = norvo.read("ref/f0000.a");
    const std::string by_b = norvo.read("ref/f0000.b");
    ASSERT_NE(by_a, by_b);
    norvo.write("no", [&] {
        std::string lines;
        for (unsigned i = 0; i < files; ++i) lines += "n\n";
        return lines;
    }());
    const std::string program = shell_quoted(NORVO_BIN);
    for (const char* mode : {"-n", "-f", ""}) {
        for (const char* jobs : {"1", "8"}) {
            SCOPED_TRACE(std::string("mode ") + mode + ", -j " + jobs);
            sh(norvo, "rm -rf o && mkdir o");
            const std::string run = program + " -j " + jobs + " " + mode + " '../sp/*.ps' out";
            const std::string input = *mode == '\0' ? " < ../no" : " < /dev/null";
            ASSERT_EQ(sh(norvo, "cd o && { " + run + input + " > ../a.out 2> ../a.err & " + run + " -D" + input +
                                    " > ../b.out 2> ../b.err; echo $? > ../b.rc; wait $!; echo $? > ../a.rc; }"),
                      0);
            EXPECT_EQ(norvo.read("a.rc"), "0\n") << norvo.read("a.err").substr(0, 300);
            EXPECT_EQ(norvo.read("b.rc"), "0\n") << norvo.read("b.err").substr(0, 300);
            const Counts a = summary_of(norvo.read("a.err"));
            const Counts b = summary_of(norvo.read("b.err"));
            EXPECT_EQ(a.not_converted + b.not_converted, 0u);
            EXPECT_EQ(norvo.read("a.err").find("Cannot"), std::string::npos);
            EXPECT_EQ(norvo.read("b.err").find("Cannot"), std::string::npos);
            unsigned from_a = 0, from_b = 0;
            const std::vector<std::string> made = norvo.list("o");
            for (const std::string& name : made) {
                const std::string bytes = norvo.read("o/" + name);
                from_a += bytes == by_a ? 1 : 0;
                from_b += bytes == by_b ? 1 : 0;
            }
            EXPECT_EQ(made.size(), files) << "no temporary file, no other file";
            EXPECT_EQ(from_a + from_b, files) << "every output whole and one run's";
            if (std::string(mode) == "-f") {
                EXPECT_EQ(a.converted, files);
                EXPECT_EQ(b.converted, files);
                continue;
            }
            EXPECT_EQ(a.converted + a.skipped, files);
            EXPECT_EQ(b.converted + b.skipped, files);
            EXPECT_EQ(a.converted, from_a) << "each output made by one run, kept by the other";
            EXPECT_EQ(b.converted, from_b);
            if (*mode == '\0') {
                const std::string a_err = norvo.read("a.err");
                unsigned asked = 0;
                for (size_t at = a_err.find("Replace "); at != std::string::npos; at = a_err.find("Replace ", at + 1))
                    ++asked;
                EXPECT_EQ(asked, a.skipped) << "a question for each output the other run made";
            }
        }
    }
}

// More jobs than the system starts threads for: the run goes on with the
// threads it has, or with none, as one job would. The stacks do not fit
// into the memory allowed (ulimit -v), or the user may have no more
// processes (ulimit -u, as nobody: root's are not counted).
TEST_F(FileSafety, ThreadsThatCannotStart)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "SKIPPED: a sanitizer's program does not run within these limits";
#endif
    ASSERT_EQ(::chmod(norvo.dir().c_str(), 0755), 0);
    norvo.make_dir("t");
    ASSERT_EQ(::chmod(norvo.path("t").c_str(), 0777), 0);
    for (int i = 0; i < 20; ++i) norvo.write("t/f" + std::to_string(10 + i) + ".ps", "/x " + std::to_string(i) + " def\n");
    std::optional<ProgramForNobody> copy;
    if (::geteuid() == 0) {
        copy.emplace();
        if (!copy->problem().empty())
            GTEST_SKIP() << "SKIPPED: user nobody has no program to run: " << copy->problem();
    }
    struct Case {
        const char* what;
        const char* jobs;
        Launch::Limit limit;
        bool unprivileged;
    };
    const Case cases[] = {
        {"ulimit -v 102400", "32", {RLIMIT_AS, 100 << 20}, false},
        {"ulimit -u 3, as an ordinary user", "8", {RLIMIT_NPROC, 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string seen[2];
        for (int k = 0; k < 2; ++k) {
            for (int i = 0; i < 20; ++i) {
                if (i != 2) std::remove(norvo.path("t/f" + std::to_string(10 + i) + ".out").c_str());
            }
            norvo.write("t/f12.out", "old");
            ASSERT_EQ(::chmod(norvo.path("t/f12.out").c_str(), 0666), 0);
            Launch launch({"-j", k == 0 ? "1" : c.jobs, "*.ps", "out"});
            launch.cwd = "t";
            launch.limits = {c.limit};
            launch.unprivileged = c.unprivileged;
            if (c.unprivileged && copy) launch.program = copy->path();
            LiveNorvo run(norvo, launch);
            ASSERT_TRUE(run.started());
            run.type("y\n");
            const int status = run.wait();
            if (const std::string why = launch_failure(status); !why.empty())
                GTEST_SKIP() << "SKIPPED: " << why;
            EXPECT_TRUE(exited_with(status, 0)) << status << run.err();
            seen[k] = run.out() + "--\n" + run.err() + "--\n";
            for (int i = 0; i < 20; ++i) seen[k] += norvo.read("t/f" + std::to_string(10 + i) + ".out");
        }
        EXPECT_EQ(seen[1], seen[0]);
        EXPECT_NE(seen[0].find("f29.ps ==> f29.out"), std::string::npos) << seen[0];
    }
}

// After SIGKILL, which no handler sees, the hidden temporary file of a
// replacement stays; the next run into that directory removes it once it
// is older than a minute (the test makes it so), and leaves the old output.
// A run that is still at work holds its own: it stays, however old, and
// that run ends well.
TEST_F(FileSafety, AKilledRunsTemporaryFileGoesWithALaterRun)
{
    if (!on_local_file_system(norvo.dir()))
        GTEST_SKIP() << "SKIPPED: " << norvo.dir() << " is on a file system not known to be local";
    norvo.write("big.ps", large_file());
    norvo.write("small.ps", "small\n");
    norvo.write("big.out", "old output");
    for (bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed" : "at work");
        Launch launch({"-f", "big.ps", "out"});
        launch.out_terminal = true;
        LiveNorvo run(norvo, launch);
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.wait_for_out("(line 1000)"));
        run.stop_reading_out();
        const std::vector<std::string> temporary = leftovers();
        ASSERT_EQ(temporary.size(), 1u);
        if (killed) {
            ::kill(run.pid(), SIGKILL);
            EXPECT_TRUE(killed_by(run.wait(), SIGKILL));
            EXPECT_EQ(leftovers(), temporary) << "nothing could remove it";
        }
        make_old(norvo.path(temporary[0]));
        const RunResult later = norvo.run({"-f", "small.ps", "out"});
        EXPECT_EQ(later.exit_code, 0) << later.err;
        if (killed) {
            EXPECT_EQ(leftovers(), std::vector<std::string>{});
            EXPECT_EQ(norvo.read("big.out"), "old output");
            continue;
        }
        EXPECT_EQ(leftovers(), temporary) << "held by the run at work";
        EXPECT_TRUE(exited_with(run.wait(), 0));
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
        EXPECT_EQ(norvo.read("big.out").substr(0, 6), "%!PS\r\n");
    }
}

// Memory that runs out where no class of Norvo's says so (a list of names
// larger than the memory allowed) ends the run with a message and exit
// status 1, as a failure of its own, not with an abort; with jobs too (no
// thread has room to start). The limit is found first: the least that
// lets the program start, and a little more.
TEST_F(FileSafety, MemoryThatRunsOutEndsTheRun)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "SKIPPED: a sanitizer's program does not run within these limits";
#endif
    std::string list;
    while (list.size() < (24u << 20)) list += "listed_name_" + std::to_string(list.size()) + ".ps\n";
    norvo.write("list", list);
    rlim_t least = 0;
    for (rlim_t mb = 4; mb <= 256 && least == 0; ++mb) {
        Launch launch({"--version"});
        launch.limits = {{RLIMIT_AS, mb << 20}};
        LiveNorvo run(norvo, launch);
        if (run.started() && exited_with(run.wait(), 0)) least = mb << 20;
    }
    ASSERT_NE(least, 0u) << "norvo --version would not start within 256 MB";
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        Launch launch({"-j", jobs, "--files-from=list", "out"});
        launch.limits = {{RLIMIT_AS, least + (4 << 20)}};
        LiveNorvo run(norvo, launch);
        ASSERT_TRUE(run.started());
        const int status = run.wait();
        EXPECT_TRUE(exited_with(status, 1)) << status << run.err().substr(0, 300);
        EXPECT_EQ(run.err(), "\nOut of memory: the run stops!\n");
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
}

}  // namespace
