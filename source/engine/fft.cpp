/*
 * Computes the transform in place: samples are first put in bit-reversed order, then butterfly
 * passes of doubling span combine them.
 */
#include "engine/fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace quillon
{
void fftRadix2(std::vector<std::complex<double>>& data, bool inverse)
{
    const size_t n = data.size();
    if (n < 2)
        return;

    for (size_t i = 1, j = 0; i < n; ++i)
    {
        // j is i with its bits reversed, stepped by carrying from the top bit down: for n = 8, j
        // runs 4, 2, 6, 1, 5, 3, 7.
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j |= bit;
        // Swapping only when i < j keeps a pair from being swapped back.
        if (i < j)
            std::swap(data[i], data[j]);
    }

    for (size_t span = 2; span <= n; span <<= 1)
    {
        const double angle = (inverse ? 2.0 : -2.0) * std::numbers::pi / static_cast<double>(span);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        const size_t half = span / 2;
        for (size_t block = 0; block < n; block += span)
        {
            std::complex<double> twiddle(1.0, 0.0);
            for (size_t k = 0; k < half; ++k)
            {
                const std::complex<double> even = data[block + k];
                const std::complex<double> odd = data[block + k + half] * twiddle;
                data[block + k] = even + odd;
                data[block + k + half] = even - odd;
                twiddle *= step;
            }
        }
    }
}
} // namespace quillon
