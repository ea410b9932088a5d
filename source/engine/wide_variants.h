#pragma once

/** Marks a hot numeric function to be compiled twice, for the baseline processor and for one with wide
    (AVX2) vector registers, the variant being chosen once at load time. No fused multiply-add is enabled,
    so both variants give the same results, sample for sample. Only where the toolchain supports it (GCC or
    Clang on x86-64 ELF); elsewhere the baseline alone. */
#if defined(__GNUC__) && defined(__x86_64__) && defined(__ELF__)
#define QUILLON_WIDE_VARIANTS __attribute__((target_clones("avx2", "default")))
#else
#define QUILLON_WIDE_VARIANTS
#endif
