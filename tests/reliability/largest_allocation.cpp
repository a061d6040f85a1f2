// Replaces the global operator new of the test program to note the largest request while a
// probe runs. Everything else goes to malloc and free as usual.
#include "largest_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> probing{false};
std::atomic<std::size_t> largest{0};
}  // namespace

void* operator new(std::size_t size) {
    if (probing.load(std::memory_order_relaxed)) {
        std::size_t seen = largest.load(std::memory_order_relaxed);
        while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
        }
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

std::size_t LargestAllocationDuring(const std::function<void()>& work) {
    largest = 0;
    probing = true;
    try {
        work();
    } catch (...) {
        probing = false;
        throw;
    }
    probing = false;
    return largest;
}
