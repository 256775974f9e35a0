// Norvo's temporary names and the open file description locks on them.
#include "host/own_temporaries.h"

#include <fcntl.h>

#include <chrono>
#include <cstdint>
#include <cstring>

namespace {

const char prefix[] = ".norvo-";
const size_t prefix_length = sizeof prefix - 1;
const size_t letters = 10;
const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

bool is_name_letter(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }

// A lock on the whole file, of the kind given, through fd's open file
// description.
int lock_whole(int fd, short kind)
{
    struct flock lock {};
    lock.l_type = kind;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock);
}

}  // namespace

// A name nobody guesses ahead of time is not needed, O_EXCL refuses any
// that exists; names that differ from run to run and call to call only
// keep retries rare.
std::string temporary_name(const std::string& dir, int attempt)
{
    uint64_t x = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    x ^= reinterpret_cast<uintptr_t>(&attempt) << 16;
    x += static_cast<uint64_t>(attempt) * 0x9E3779B97F4A7C15u;
    // splitmix64's finish
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    x ^= x >> 31;
    std::string name = dir + prefix;
    for (size_t i = 0; i < letters; ++i, x /= 36) name += digits[x % 36];
    return name;
}

bool is_temporary_name(const char* name)
{
    if (std::strncmp(name, prefix, prefix_length) != 0) return false;
    const char* rest = name + prefix_length;
    for (size_t i = 0; i < letters; ++i) {
        if (!is_name_letter(rest[i])) return false;
    }
    return rest[letters] == '\0';
}

bool hold_as_in_use(int fd) { return lock_whole(fd, F_WRLCK) == 0; }

// A read lock that can be had means that no write lock stands; it goes
// again at once.
bool held_in_use(int fd)
{
    if (lock_whole(fd, F_RDLCK) != 0) return true;
    lock_whole(fd, F_UNLCK);
    return false;
}
