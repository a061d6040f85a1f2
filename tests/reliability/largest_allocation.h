// The largest single request to operator new made while a function runs, so that a test
// can tell memory taken for what a picture needs from memory taken for what a text asks.
#pragma once

#include <cstddef>
#include <functional>

std::size_t LargestAllocationDuring(const std::function<void()>& work);
