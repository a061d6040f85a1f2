// What the tests of the engine's kernel sets share: the sets this processor has, their
// names, a fixed sequence of unit values, and a fixture that restores the engine's set.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/kavo_kernels.h"
#include "engine/kavo_network.h"

inline std::vector<KAVO_KERNELS> AvailableKernels() {
    std::vector<KAVO_KERNELS> sets = {KAVO_KERNELS::Portable};
    for (KAVO_KERNELS kernels : {KAVO_KERNELS::Avx2, KAVO_KERNELS::Avx512})
        if (KernelsAvailable(kernels)) sets.push_back(kernels);
    return sets;
}

inline const char* KernelsName(KAVO_KERNELS kernels) {
    return kernels == KAVO_KERNELS::Avx512 ? "avx512" : kernels == KAVO_KERNELS::Avx2 ? "avx2" : "portable";
}

// Values in [0, 1] (the picture's unit values), from a fixed sequence.
class Values {
public:
    explicit Values(std::uint64_t seed) : State(seed) {}
    double Next() {
        State = State * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(State >> 11) / 9007199254740992.0;
    }
    void FillVector(KAVO_DATA& data) {
        for (int i = 0; i < data.Count; ++i)
            data.Set(i, Next());
    }

private:
    std::uint64_t State;
};

// Restores the kernel set the engine chose when a test ends.
class KernelsTest : public ::testing::Test {
protected:
    void TearDown() override { SelectKernels(Before); }
    KAVO_KERNELS Before = ActiveKernels();
};
