// Runs the built norvo in a temporary directory of its own and collects
// what it wrote: standard output, standard error, the exit code, the files.
#pragma once

#include <string>
#include <vector>

struct RunResult {
    int exit_code = -1;   // -1 when norvo did not exit normally
    std::string out;      // standard output
    std::string err;      // standard error
    std::string merged;   // both, when they were sent into one file
};

class NorvoRunner {
public:
    NorvoRunner();
    ~NorvoRunner();
    NorvoRunner(const NorvoRunner&) = delete;
    NorvoRunner& operator=(const NorvoRunner&) = delete;

    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    void make_dir(const std::string& name) const;
    // The names in the directory (dir() itself for ""), sorted; the log of
    // a merged run left out.
    std::vector<std::string> list(const std::string& name) const;

    // Runs norvo with args in dir() (or in dir()/cwd), feeding input on
    // standard input. With merged, standard output and standard error go
    // into one file, as `norvo ... >log 2>&1` would send them.
    RunResult run(const std::vector<std::string>& args, const std::string& input = "",
                  bool merged = false, const std::string& cwd = "") const;
    // Runs norvo with standard output on the file name in dir(), as
    // `norvo ... >name` (or >>name with append) would; out stays empty,
    // standard error is collected.
    RunResult run_into(const std::string& name, bool append, const std::vector<std::string>& args,
                       const std::string& input = "") const;

private:
    // Where standard output and standard error go: pipes, one file for both
    // (merged), or standard output on a file of its own.
    struct Redirect {
        bool merged = false;
        std::string out_file;
        bool append = false;
    };
    RunResult run_redirected(const std::vector<std::string>& args, const std::string& input,
                             const Redirect& redirect, const std::string& cwd) const;

    std::string dir_;
};

// text quoted for the shell: the clone's path may hold a blank or a quote.
std::string shell_quoted(const std::string& text);

// Runs a shell command in dir's directory; its exit status (-1 when it did
// not exit).
int sh(const NorvoRunner& dir, const std::string& command);

// The line norvo writes to standard output, when that is no terminal, for
// one file it converted.
std::string end_line(const std::string& in, const std::string& out, unsigned lines);
