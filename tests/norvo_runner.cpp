/*
 * Gives tests a scratch directory and runs the program at NORVO_BIN in it as a child process. Both
 * public run methods fill a Redirect and go through run_redirected, which makes the pipes, forks,
 * sets up the child's descriptors and lets pump move the data before it reaps the child and reads
 * its status. The only state an object keeps is its directory's path, so files written before a
 * run are there for norvo, and what norvo leaves can be read until the destructor deletes the
 * tree.
 */
#include "tests/norvo_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::string slurp_fd(int fd) {
    std::string bytes;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(n));
    return bytes;
}

// Feeds input and drains both output pipes together, so that neither side
// can block the other: the input goes in as much as the pipe takes at a
// time, for norvo may be writing out what it read before it reads on. The
// input goes in whole even where neither output is a pipe (merged, or
// standard output on a file), until norvo stops reading it.
void pump(int in_fd, const std::string& input, int out_fd, int err_fd, RunResult& result) {
    size_t written = 0;
    if (input.empty()) { ::close(in_fd); in_fd = -1; }
    // A blocking write of a large input would stall here while norvo stalls on a full output pipe
    // that nobody drains.
    if (in_fd >= 0) ::fcntl(in_fd, F_SETFL, ::fcntl(in_fd, F_GETFL) | O_NONBLOCK);
    char chunk[4096];
    while (out_fd >= 0 || err_fd >= 0 || in_fd >= 0) {
        pollfd fds[3];
        int n = 0;
        if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
        if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
        if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
        if (::poll(fds, static_cast<nfds_t>(n), 20000) <= 0) break;
        for (int i = 0; i < n; ++i) {
            // Any event counts, not just POLLIN: a hang-up must reach the read below, whose 0
            // marks the end of that pipe.
            if (!fds[i].revents) continue;
            if (fds[i].fd == in_fd) {
                ssize_t w = ::write(in_fd, input.data() + written, input.size() - written);
                if (w > 0) written += static_cast<size_t>(w);
                if (w < 0 && (errno == EAGAIN || errno == EINTR)) continue;
                // Closing is what gives norvo end of file. It also happens when norvo has closed
                // its end: SIGPIPE is ignored by run_redirected, so the write fails with an error
                // instead of killing the test.
                if (w <= 0 || written == input.size()) { ::close(in_fd); in_fd = -1; }
                continue;
            }
            ssize_t r = ::read(fds[i].fd, chunk, sizeof chunk);
            std::string& sink = fds[i].fd == out_fd ? result.out : result.err;
            if (r > 0) { sink.append(chunk, static_cast<size_t>(r)); continue; }
            ::close(fds[i].fd);
            (fds[i].fd == out_fd ? out_fd : err_fd) = -1;
        }
    }
    if (in_fd >= 0) ::close(in_fd);
}

}  // namespace

NorvoRunner::NorvoRunner() {
    // An array, not a pointer to a literal, because mkdtemp writes the final name over the X's.
    char tmpl[] = "/tmp/norvo-e2e-XXXXXX";
    if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
}

NorvoRunner::~NorvoRunner() {
    // With an error code remove_all reports a failure instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void NorvoRunner::write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
}

// A missing file reads as an empty string, the same as an empty one; exists() tells them apart.
std::string NorvoRunner::read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool NorvoRunner::exists(const std::string& name) const {
    // lstat does not follow links, so a dangling symbolic link exists too.
    struct stat st;
    return ::lstat(path(name).c_str(), &st) == 0;
}

void NorvoRunner::make_dir(const std::string& name) const { std::filesystem::create_directories(path(name)); }

std::vector<std::string> NorvoRunner::list(const std::string& name) const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(name.empty() ? dir_ : path(name))) {
        std::string n = e.path().filename().string();
        if (n != ".merged.log") names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
}

RunResult NorvoRunner::run(const std::vector<std::string>& args, const std::string& input,
                           bool merged, const std::string& cwd) const {
    Redirect redirect;
    redirect.merged = merged;
    return run_redirected(args, input, redirect, cwd);
}

RunResult NorvoRunner::run_into(const std::string& name, bool append,
                                const std::vector<std::string>& args, const std::string& input) const {
    Redirect redirect;
    // The path is absolute, so it still holds after the child has changed directory.
    redirect.out_file = path(name);
    redirect.append = append;
    return run_redirected(args, input, redirect, "");
}

RunResult NorvoRunner::run_redirected(const std::vector<std::string>& args, const std::string& input,
                                      const Redirect& redirect, const std::string& cwd) const {
    const bool merged = redirect.merged;
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (::pipe(in_pipe) || ::pipe(out_pipe) || ::pipe(err_pipe)) throw std::runtime_error("pipe");
    std::string log = path(".merged.log");
    std::string where = cwd.empty() ? dir_ : path(cwd);

    std::vector<char*> argv;
    static char program[] = NORVO_BIN;
    argv.push_back(program);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    ::signal(SIGPIPE, SIG_IGN);
    pid_t pid = ::fork();
    if (pid == 0) {
        // A failed chdir shows up as exit code 126 and a failed execv as 127. _exit keeps the
        // child from flushing stdio buffers copied from the test.
        if (::chdir(where.c_str()) != 0) ::_exit(126);
        ::dup2(in_pipe[0], 0);
        if (merged) {
            // One open file behind both descriptors means one shared offset, so the two streams
            // land in the order written and do not overwrite each other.
            int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        } else if (!redirect.out_file.empty()) {
            const int flags = O_WRONLY | O_CREAT | (redirect.append ? O_APPEND : O_TRUNC);
            int fd = ::open(redirect.out_file.c_str(), flags, 0644);
            ::dup2(fd, 1);
            if (fd > 2) ::close(fd);
            ::dup2(err_pipe[1], 2);
        } else {
            ::dup2(out_pipe[1], 1);
            ::dup2(err_pipe[1], 2);
        }
        // If the child kept its copy of in_pipe[1], its standard input would never reach end of
        // file.
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            ::close(fd);
        ::execv(program, argv.data());
        ::_exit(127);
    }
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    RunResult result;
    // Pumping comes before waitpid, since norvo could not exit while blocked on a full pipe. In a
    // merged run both output pipes end at once, and out and err stay empty.
    pump(in_pipe[1], input, out_pipe[0], err_pipe[0], result);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (merged) {
        int fd = ::open(log.c_str(), O_RDONLY);
        result.merged = slurp_fd(fd);
        ::close(fd);
        ::unlink(log.c_str());
    }
    return result;
}

// A single quote cannot be escaped inside single quotes, so each one closes the string, adds an
// escaped quote and reopens it: it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

int sh(const NorvoRunner& dir, const std::string& command) {
    // Only the directory is quoted; the command reaches the shell as it is, so redirections and
    // pipes in it work.
    const std::string line = "cd " + shell_quoted(dir.dir()) + " && " + command;
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string end_line(const std::string& in, const std::string& out, unsigned lines) {
    return in + " ==> " + out + " (line " + std::to_string(lines) + ") (done)\n";
}
