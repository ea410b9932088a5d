#pragma once

#include <complex>
#include <vector>

namespace quillon
{
/** In-place iterative radix-2 FFT of a vector whose length is a power of two (a length of 0 or 1 is left
    as it is). The forward transform uses e^(-i 2 pi k n / N); the inverse uses the opposite sign and is not
    scaled: divide by the length to get the input back. */
void fftRadix2(std::vector<std::complex<double>>& data, bool inverse);
} // namespace quillon
