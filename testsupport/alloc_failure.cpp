// Replaces the non-throwing forms of operator new for the test program. Unless
// a failure is armed they hand the request to the ordinary operator new, so
// every block still goes back through the ordinary operator delete.
#include "testsupport/alloc_failure.h"

#include <cstddef>
#include <new>

namespace {

int object_countdown = -1;
int array_countdown = -1;

// True when this call is the armed one; disarms afterwards.
bool due(int& countdown)
{
    if (countdown < 0) return false;
    if (countdown-- > 0) return false;
    return true;
}

}  // namespace

namespace test_alloc {

void fail_object_new_after(int skip) { object_countdown = skip; }
void fail_array_new_after(int skip) { array_countdown = skip; }

void disarm()
{
    object_countdown = -1;
    array_countdown = -1;
}

}  // namespace test_alloc

void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    if (due(object_countdown)) return nullptr;
    try {
        return ::operator new(n);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    if (due(array_countdown)) return nullptr;
    try {
        return ::operator new[](n);
    } catch (...) {
        return nullptr;
    }
}
