/*
 * Holds fftRadix2, which works in place on a vector of complex numbers, to two references: its own
 * round trip and a sum taken straight from the definition of the transform. Both tests draw their
 * input from a seeded generator, so a failing run can be repeated with the same data.
 */
#include "engine/fft.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace quillon
{
namespace
{
std::vector<std::complex<double>> randomVector(size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<std::complex<double>> data(size);
    for (auto& x : data)
        x = {value(generator), value(generator)};
    return data;
}

TEST(FftRadix2, ForwardThenInverseDividedByTheLengthGivesTheInputBack)
{
    // Covers the powers of two from 1 to 4096, so the one-element transform is included.
    for (size_t size = 1; size <= 4096; size *= 2)
    {
        const auto input = randomVector(size, static_cast<unsigned>(size));
        auto data = input;
        fftRadix2(data, false);
        fftRadix2(data, true);
        for (size_t i = 0; i < size; ++i)
        {
            // Neither direction scales its result, so the round trip returns size times the input.
            EXPECT_NEAR(data[i].real() / static_cast<double>(size), input[i].real(), 1e-12) << size << " " << i;
            EXPECT_NEAR(data[i].imag() / static_cast<double>(size), input[i].imag(), 1e-12) << size << " " << i;
        }
    }
}

TEST(FftRadix2, MatchesTheDirectTransformWithANegativeExponentForward)
{
    for (bool inverse : {false, true})
    {
        const size_t size = 64;
        const auto input = randomVector(size, 7);
        auto data = input;
        fftRadix2(data, inverse);
        const double sign = inverse ? 1.0 : -1.0;
        for (size_t k = 0; k < size; ++k)
        {
            std::complex<double> expected;
            // The direct sum carries no factor either, which pins the unscaled result for both
            // directions.
            for (size_t n = 0; n < size; ++n)
                expected += input[n] * std::polar(1.0, sign * 2.0 * std::numbers::pi * double(k * n) / double(size));
            EXPECT_NEAR(std::abs(data[k] - expected), 0.0, 1e-10) << "inverse " << inverse << " bin " << k;
        }
    }
}
} // namespace
} // namespace quillon
