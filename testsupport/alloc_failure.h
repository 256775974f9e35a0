// For the tests: makes a chosen non-throwing allocation fail, so that the
// allocation-failure paths can be run. A program that calls these gets the
// replaced allocation functions; others keep the ordinary ones.
#pragma once

namespace test_alloc {

// The next `skip` calls of new (std::nothrow) for a single object succeed,
// the one after them returns null; later calls succeed again.
void fail_object_new_after(int skip);

// The same for new (std::nothrow) of an array.
void fail_array_new_after(int skip);

// Takes back a failure that is still to come.
void disarm();

}  // namespace test_alloc
