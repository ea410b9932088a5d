#pragma once

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#define QUILLON_FLUSHES_DENORMALS 1
#endif

namespace quillon
{
/** While it lives, the calling thread treats subnormal floats as zero (x86-64: the FTZ and DAZ bits of MXCSR;
    elsewhere nothing). The recursive filters of the renderers would otherwise decay into subnormal numbers
    after a sound stops and stay there, at many times the normal cost per sample. */
class DenormalGuard
{
  public:
    DenormalGuard() noexcept
    {
#if defined(QUILLON_FLUSHES_DENORMALS)
        saved = _mm_getcsr();
        _mm_setcsr(saved | flushBits);
#endif
    }
    ~DenormalGuard()
    {
#if defined(QUILLON_FLUSHES_DENORMALS)
        _mm_setcsr(saved);
#endif
    }
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

  private:
#if defined(QUILLON_FLUSHES_DENORMALS)
    static constexpr unsigned int flushBits = 0x8040; // flush to zero (bit 15), denormals are zero (bit 6)
    unsigned int saved = 0;
#endif
};
} // namespace quillon
