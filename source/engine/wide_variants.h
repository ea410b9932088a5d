#pragma once

#include <cstring>

/** Marks a hot numeric function to be compiled twice, for the baseline processor and for one with wide
    (AVX2) vector registers, the variant being chosen once at load time. No fused multiply-add is enabled,
    so both variants give the same results, sample for sample. Only where the toolchain supports it (GCC or
    Clang on x86-64 ELF); elsewhere the baseline alone. Not under ThreadSanitizer: the load-time choice runs
    before the sanitizer's runtime is set up, and the program would crash before main. */
#if defined(__GNUC__) && defined(__x86_64__) && defined(__ELF__) && !defined(__SANITIZE_THREAD__)
#define QUILLON_WIDE_VARIANTS __attribute__((target_clones("avx2", "default")))
#else
#define QUILLON_WIDE_VARIANTS
#endif

#if defined(__GNUC__)
/** Eight floats in vector registers (two halves where the processor has only 16-byte registers): the hot loops
    of the renderers are written with them. */
#define QUILLON_HAS_LANES 1

namespace quillon::lanes
{
// Internal and inlined helpers: how they pass vectors concerns no interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

typedef float Lanes __attribute__((vector_size(32)));

// Vectors pass by reference only: Clang refuses a 32-byte vector argument or result in a function compiled
// without AVX (the baseline variant), as its calling convention would differ from the wide variant's.
// Always inlined: a wide variant that called an out-of-line copy (unoptimised builds) would hand the vectors
// to a baseline copy compiled for other registers.
#define QUILLON_LANE_HELPER inline __attribute__((always_inline))
inline constexpr int laneCount = 8;

/** Sets v to the eight floats from p (no alignment needed). */
QUILLON_LANE_HELPER void load(Lanes& v, const float* p) noexcept
{
    std::memcpy(&v, p, sizeof v);
}

/** Stores eight floats at p (no alignment needed). */
QUILLON_LANE_HELPER void store(float* p, const Lanes& v) noexcept
{
    std::memcpy(p, &v, sizeof v);
}

/** Adds eight floats to those at p. */
QUILLON_LANE_HELPER void addTo(float* p, const Lanes& v) noexcept
{
    Lanes sum;
    load(sum, p);
    sum += v;
    store(p, sum);
}

#pragma GCC diagnostic pop
} // namespace quillon::lanes
#endif
