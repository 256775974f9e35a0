// Test support for the args tests: makes a chosen non-throwing allocation
// fail, so that the allocation-failure paths can be run.
#pragma once

namespace test_alloc {

// The next `skip` calls of new (std::nothrow) for a single object succeed,
// the one after them returns null; later calls succeed again.
void fail_object_new_after(int skip);

// The same for new (std::nothrow) of an array.
void fail_array_new_after(int skip);

}  // namespace test_alloc
