// The kernel's share of a run over many files, as a bound for what -j can
// gain: every file of a directory opened and read, its bytes written as
// they are into an unnamed temporary file (O_TMPFILE) in the output
// directory, the file linked in under the input's name with .out, by
// THREADS threads taking the files in turn; no conversion, no console
// line. With --own-dirs each thread links into a directory of its own
// (made in the current one), which shows what the one output directory's
// lock costs. bench/run.sh times it as it times norvo, the whole process.
//   road_bound THREADS SOURCE_DIR [--own-dirs]   (in the output directory)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> names_in(const char* dir)
{
    std::vector<std::string> names;
    DIR* d = ::opendir(dir);
    if (d == nullptr) return names;
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    }
    ::closedir(d);
    return names;
}

// One file's road; false when a call failed.
bool copy_and_link(const std::string& from, int dir_fd, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (in < 0) return false;
    struct stat st {};
    const int out = ::fstat(in, &st) == 0 ? ::openat(dir_fd, ".", O_RDWR | O_TMPFILE | O_CLOEXEC, 0644) : -1;
    bool ok = out >= 0;
    char block[64 * 1024];
    for (ssize_t got; ok && (got = ::read(in, block, sizeof block)) > 0;)
        ok = ::write(out, block, static_cast<size_t>(got)) == got;
    ::close(in);
    ok = ok && ::linkat(out, "", dir_fd, to.c_str(), AT_EMPTY_PATH) == 0;
    if (out >= 0) ::close(out);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "use: road_bound THREADS SOURCE_DIR [--own-dirs]\n");
        return 2;
    }
    const int threads = std::atoi(argv[1]);
    const std::string source = argv[2];
    const bool own_dirs = argc > 3 && std::strcmp(argv[3], "--own-dirs") == 0;
    const std::vector<std::string> names = names_in(source.c_str());
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            const std::string dir = own_dirs ? "d" + std::to_string(t) : ".";
            if (own_dirs) ::mkdir(dir.c_str(), 0755);
            const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            for (size_t i; (i = next++) < names.size();) {
                if (!copy_and_link(source + "/" + names[i], dir_fd, names[i] + ".out")) failed = true;
            }
            if (dir_fd >= 0) ::close(dir_fd);
        });
    }
    for (std::thread& w : workers) w.join();
    if (!failed) return 0;
    std::fprintf(stderr, "road_bound: a file's road failed\n");
    return 1;
}
