// For the tests: a fresh directory under /tmp, with helpers to fill it,
// to work inside it, and removal of everything in it at the end.
#pragma once

#include <functional>
#include <string>

class ScratchDir {
public:
    ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    // Leaves the directory first when enter() was called.
    ~ScratchDir();

    const std::string& path() const { return path_; }
    // path() + "/" + relative.
    std::string at(const std::string& relative) const;

    void make_file(const std::string& relative, const std::string& contents = "") const;
    void make_dir(const std::string& relative) const;
    std::string contents(const std::string& relative) const;
    bool exists(const std::string& relative) const;

    // Makes it the current directory until destruction.
    void enter();

    // Runs body in a child process without root's right to write anything
    // (as "nobody" when run as root) and returns what it returns, or -1
    // when the child could not be made so or ended otherwise. The
    // directory is opened to everyone for it, and the child works in it.
    int run_unprivileged(const std::function<int()>& body) const;

private:
    std::string path_;
    std::string old_cwd_;
};
