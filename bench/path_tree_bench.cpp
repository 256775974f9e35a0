// Times the expansion of "*.*" in a directory of many ordinary files, for
// each listing order the file systems at hand can be made to give, and
// prints the seconds. Usage: path_tree_bench [files] [directory...]
// With --typed first: every name inserted one by one instead, as written
// and in another case, with the directory reads and the peak memory.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/dir_index.h"
#include "files/file.h"
#include "files/path_tree.h"

namespace {

uint32_t walked = 0;
uint32_t opened = 0;

int16_t count_name(String*)
{
    ++walked;
    return 1;
}

// The names are stored in lower case and the files are not, so every open
// finds its file without regard to case.
int16_t open_name(String* name)
{
    File f(name->str(), File::Kind::READ, File::Existence::MUST_EXIST);
    if (f.status() == File::Status::OPEN) ++opened;
    return 1;
}

std::string file_name(unsigned i)
{
    char name[32];
    std::snprintf(name, sizeof name, "Page%06u.PS", i);
    return name;
}

bool make_files(const std::string& dir, unsigned n, bool ascending)
{
    for (unsigned k = 0; k < n; ++k) {
        unsigned i = ascending ? k : n - 1 - k;
        int fd = ::open((dir + "/" + file_name(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) return false;
        ::close(fd);
    }
    return true;
}

void remove_files(const std::string& dir, unsigned n)
{
    for (unsigned i = 0; i < n; ++i) ::unlink((dir + "/" + file_name(i)).c_str());
    ::rmdir(dir.c_str());
}

// How the directory lists its names: the share of neighbours in ascending
// and in descending order.
void listing_order(const std::string& dir, double& up, double& down)
{
    DIR* d = ::opendir(dir.c_str());
    std::string last;
    unsigned pairs = 0, ups = 0, downs = 0;
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        if (!last.empty()) {
            ++pairs;
            int c = std::strcmp(last.c_str(), e->d_name);
            if (c < 0) ++ups;
            if (c > 0) ++downs;
        }
        last = e->d_name;
    }
    ::closedir(d);
    up = pairs ? 100.0 * ups / pairs : 0;
    down = pairs ? 100.0 * downs / pairs : 0;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void run(const std::string& base, unsigned n, bool ascending)
{
    std::string dir = base + "/norvo-bench-XXXXXX";
    std::vector<char> templ(dir.begin(), dir.end());
    templ.push_back('\0');
    if (::mkdtemp(templ.data()) == nullptr) {
        std::printf("%-10s cannot make a directory there\n", base.c_str());
        return;
    }
    dir = templ.data();
    if (!make_files(dir, n, ascending)) {
        std::printf("%-10s cannot create the files\n", base.c_str());
        remove_files(dir, n);
        return;
    }
    double up = 0, down = 0;
    listing_order(dir, up, down);

    std::string pattern = "c:" + dir + "\\*.*";
    walked = 0;
    opened = 0;
    auto start = std::chrono::steady_clock::now();
    double insert_seconds = 0;
    double open_seconds = 0;
    {
        PathTree tree(0x21);
        tree.insert(pattern.c_str());
        insert_seconds = seconds_since(start);
        tree.walk(count_name);
        auto open_start = std::chrono::steady_clock::now();
        tree.walk(open_name);
        open_seconds = seconds_since(open_start);
    }
    double total_seconds = seconds_since(start);
    std::printf("%-10s created %-10s listed %5.1f%% ascending %5.1f%% descending: "
                "%u names, insert %.3f s, opening each %.3f s (%u opened), all with clear %.3f s\n",
                base.c_str(), ascending ? "ascending" : "descending", up, down, walked,
                insert_seconds, open_seconds, opened, total_seconds);
    remove_files(dir, n);
}

long peak_kb()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Inserts each of the n names typed alone, in the given case.
double insert_typed(const std::string& dir, unsigned n, bool other_case, unsigned& stored)
{
    auto start = std::chrono::steady_clock::now();
    PathTree tree(0x21);
    for (unsigned i = 0; i < n; ++i) {
        std::string name = dir + "/" + file_name(i);
        if (other_case) {
            for (size_t k = dir.size() + 1; k < name.size(); ++k) name[k] = static_cast<char>(std::tolower(name[k]));
        }
        if (tree.insert(name.c_str()) == Match::stored) ++stored;
    }
    return seconds_since(start);
}

void run_typed(const std::string& base, unsigned n)
{
    std::string dir = base + "/norvo-bench-XXXXXX";
    std::vector<char> templ(dir.begin(), dir.end());
    templ.push_back('\0');
    if (::mkdtemp(templ.data()) == nullptr || !make_files(templ.data(), n, true)) {
        std::printf("%-10s cannot make the files there\n", base.c_str());
        return;
    }
    dir = templ.data();
    const long before_kb = peak_kb();
    unsigned as_written = 0;
    unsigned folded = 0;
    const unsigned long reads_before = DirIndex::reads();
    const double written_seconds = insert_typed(dir, n, false, as_written);
    const unsigned long reads_written = DirIndex::reads() - reads_before;
    const double folded_seconds = insert_typed(dir, n, true, folded);
    const unsigned long reads_folded = DirIndex::reads() - reads_before - reads_written;
    std::printf("%-10s %u names typed one by one: as written %.3f s (%u stored, %lu directory "
                "reads), in lower case %.3f s (%u stored, %lu directory reads); peak memory "
                "%ld KB (%ld KB before)\n",
                base.c_str(), n, written_seconds, as_written, reads_written, folded_seconds,
                folded, reads_folded, peak_kb(), before_kb);
    DirIndex::forget();
    remove_files(dir, n);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--typed") == 0) {
        unsigned n = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 100000;
        for (int i = 3; i < argc; ++i) run_typed(argv[i], n);
        if (argc <= 3) run_typed("/tmp", n);
        return 0;
    }
    unsigned n = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 100000;
    std::vector<std::string> bases;
    for (int i = 2; i < argc; ++i) bases.emplace_back(argv[i]);
    if (bases.empty()) {
        bases.emplace_back("/tmp");
        // tmpfs lists names in the order of their creation (or its
        // reverse), where most disk file systems list them hashed.
        struct stat st {};
        if (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode)) bases.emplace_back("/dev/shm");
    }
    for (const std::string& base : bases) {
        run(base, n, true);
        run(base, n, false);
    }
    return 0;
}
