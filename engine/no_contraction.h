// Included first by every file of the engine: the network's arithmetic must never be fused
// into multiply-adds, or the weights would depend on the compiler and its options instead of
// being the same bits on every x86-64 machine. The build turns contraction off for the whole
// program (-ffp-contract=off); this keeps it off in the engine even where a build drops that
// option (a packager's or an IDE's flags). GCC honours it in every mode; clang honours it in
// its default mode (-ffp-contract=on), while an explicit -ffp-contract=fast there overrides
// every pragma.
#pragma once

#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif
