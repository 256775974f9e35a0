// ScratchDir: temporary test directories.
#include "testsupport/scratch_dir.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

ScratchDir::ScratchDir()
{
    std::string templ = "/tmp/norvo-files-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable buffer ending in NUL.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

ScratchDir::~ScratchDir()
{
    // Leaves the directory before removing it; old_cwd_ is empty unless enter() was called.
    if (!old_cwd_.empty() && ::chdir(old_cwd_.c_str()) != 0) std::abort();
    std::error_code ignored;
    // Directories a test made unwritable must be writable to be emptied.
    for (const auto& e : std::filesystem::recursive_directory_iterator(path_, ignored)) {
        // is_directory follows links, so without the second test a link's target outside the tree
        // would have its permissions changed.
        if (e.is_directory(ignored) && !e.is_symlink(ignored))
            std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::at(const std::string& relative) const { return path_ + "/" + relative; }

void ScratchDir::make_file(const std::string& relative, const std::string& contents) const
{
    std::ofstream out(at(relative), std::ios::binary);
    out << contents;
    if (!out) throw std::runtime_error("cannot write " + relative);
}

void ScratchDir::make_dir(const std::string& relative) const
{
    if (::mkdir(at(relative).c_str(), 0777) != 0) throw std::runtime_error("cannot make " + relative);
}

// A file that cannot be opened reads as an empty string; exists() tells the two apart.
std::string ScratchDir::contents(const std::string& relative) const
{
    std::ifstream in(at(relative), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool ScratchDir::exists(const std::string& relative) const
{
    // lstat looks at the link itself, so a dangling link counts as existing.
    struct stat st {};
    return ::lstat(at(relative).c_str(), &st) == 0;
}

void ScratchDir::enter()
{
    char* cwd = ::getcwd(nullptr, 0);
    if (cwd == nullptr) throw std::runtime_error("getcwd failed");
    old_cwd_ = cwd;
    std::free(cwd);
    if (::chdir(path_.c_str()) != 0) throw std::runtime_error("chdir failed");
}

// Runs body in a forked child, so only its exit status comes back, not its changes to memory. The
// status keeps 8 bits: 256 arrives as 0, and 255 is reserved for a failed setup, reported as -1.
int ScratchDir::run_unprivileged(const std::function<int()>& body) const
{
    const uid_t nobody = 65534;
    // mkdtemp gives access to the owner alone; the child's other user must get in too.
    if (::chmod(path_.c_str(), 0777) != 0) return -1;
    pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        // Groups go before the user id, because after setuid the process may no longer change
        // them. A caller that is not root keeps its own user.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(255);
        // The test's own directory may be closed to an ordinary user (a
        // checkout under a private mktemp directory): the child works here.
        if (::chdir(path_.c_str()) != 0) ::_exit(255);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status);
}
