// The names of File's codes for GoogleTest's messages.
#include "testsupport/file_codes.h"

#include <ostream>

namespace {

// A value outside the named ones shows its number.
void print(const char* name, int value, std::ostream* os)
{
    // A null name means that no case of the caller's switch matched.
    if (name != nullptr)
        *os << name;
    else
        *os << value;
}

}  // namespace

// GoogleTest finds this overload through the namespace of its argument's type, so it has to stand
// in the same namespace as File and not in the unnamed one above.
void PrintTo(File::Kind kind, std::ostream* os)
{
    using K = File::Kind;
    const char* name = nullptr;
    // Without a default, a value cast from some other number leaves name null and is printed as
    // that number.
    switch (kind) {
    case K::READ: name = "READ"; break;
    case K::WRITE: name = "WRITE"; break;
    case K::APPEND: name = "APPEND"; break;
    case K::READ_WRITE: name = "READ_WRITE"; break;
    }
    print(name, static_cast<int>(kind), os);
}

void PrintTo(File::Existence existence, std::ostream* os)
{
    using E = File::Existence;
    const char* name = nullptr;
    switch (existence) {
    case E::MUST_EXIST: name = "MUST_EXIST"; break;
    case E::MUST_BE_NEW: name = "MUST_BE_NEW"; break;
    case E::EITHER: name = "EITHER"; break;
    }
    print(name, static_cast<int>(existence), os);
}

void PrintTo(File::Status status, std::ostream* os)
{
    using S = File::Status;
    const char* name = nullptr;
    // Each case has to set name and break; falling through would show the name of the next code
    // instead.
    switch (status) {
    case S::CLOSED: name = "CLOSED"; break;
    case S::OPEN: name = "OPEN"; break;
    case S::ERROR: name = "ERROR"; break;
    case S::FAILED: name = "FAILED"; break;
    case S::NONAME: name = "NONAME"; break;
    case S::NOFILE: name = "NOFILE"; break;
    case S::EXISTS: name = "EXISTS"; break;
    case S::EOF_STATUS: name = "EOF_STATUS"; break;
    case S::UNDEFINED: name = "UNDEFINED"; break;
    }
    print(name, static_cast<int>(status), os);
}
