/*
 * Turns equaliser bands into biquads, measures the response of whole profiles and derives the
 * automatic preamps from it. Responses are taken from the biquads that designEqBiquad gives, so a
 * curve and a filter made from the same band at the same rate agree. Profiles run in series, so
 * their gains in dB simply add. The peak search and the weighted mean both scan that sum on a
 * logarithmic frequency grid, and computeEqPreamps sets one against the other.
 */
#include "engine/eq_design.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>

namespace quillon
{
namespace
{
// The two stages of the ITU-R BS.1770 K-weighting filter with their published
// coefficients for 48 kHz: the pre-filter high shelf and the RLB high-pass.
constexpr Biquad kWeightingShelf48k{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
                                    0.73248077421585};
constexpr Biquad kWeightingHighPass48k{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
constexpr double kWeightingRate = 48000.0;

constexpr int peakPointCount = 201;
constexpr int meanPointCount = 241;

double validRate(double sampleRate)
{
    return sampleRate > 0.0 && std::isfinite(sampleRate) ? sampleRate : 48000.0;
}

/** Point k of n logarithmic points from 20 Hz to 20 kHz. */
double curveFrequency(int k, int n)
{
    // Both ends are reached: k = 0 gives 20 Hz and k = n - 1 gives 20 kHz; with n = 201, k = 100
    // gives about 632 Hz. n must be at least 2, or the division is by zero.
    return 20.0 * std::pow(1000.0, static_cast<double>(k) / (n - 1));
}

double summedResponseDb(const std::vector<const HeadphoneProfile*>& profiles, double frequencyHz, double sampleRate)
{
    double sum = 0.0;
    for (const HeadphoneProfile* profile : profiles)
        if (profile != nullptr)
            sum += profileResponseDb(*profile, frequencyHz, sampleRate);
    return sum;
}

Biquad normalised(double b0, double b1, double b2, double a0, double a1, double a2)
{
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

/** The K-weighting power weight of each point of the weighted mean; the same
    whatever the equaliser's rate. */
const std::array<double, meanPointCount>& kWeightingPoints()
{
    // Initialised once on the first call, even when threads race for it; later calls only read.
    static const auto weights = []
    {
        std::array<double, meanPointCount> w{};
        for (int i = 0; i < meanPointCount; ++i)
        {
            const double f = curveFrequency(i, meanPointCount);
            const double kDb = biquadResponseAt(kWeightingShelf48k, f, kWeightingRate) +
                               biquadResponseAt(kWeightingHighPass48k, f, kWeightingRate);
            w[static_cast<std::size_t>(i)] = std::pow(10.0, kDb / 10.0);
        }
        return w;
    }();
    return weights;
}
} // namespace

bool isValidEqBand(const EqBand& band)
{
    return band.enabled && std::isfinite(band.frequencyHz) && std::isfinite(band.gainDb) && std::isfinite(band.q);
}

Biquad designEqBiquad(const EqBand& band, double sampleRate)
{
    // A disabled band is still designed here; forEachUsedEqBand is what leaves it out.
    if (!std::isfinite(band.frequencyHz) || !std::isfinite(band.gainDb) || !std::isfinite(band.q))
        return {};
    const double rate = validRate(sampleRate);
    const double gainDb = std::clamp(band.gainDb, -30.0, 30.0);
    // Staying under half the rate keeps sin(w0), and so alpha, above zero, which the stability of
    // the poles needs; at 48000 Hz the limit is 23520 Hz.
    const double frequency = std::clamp(band.frequencyHz, 10.0, 0.49 * rate);
    const double q = std::clamp(band.q, 0.05, 40.0);

    // A is the square root of the linear gain, hence 40: at +6 dB A is about 1.41 and a peak
    // reaches A squared, about 2, at its centre.
    const double A = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * std::numbers::pi * frequency / rate;
    const double alpha = std::sin(w0) / (2.0 * q);
    const double c = std::cos(w0);
    const double sqrtAAlpha2 = 2.0 * std::sqrt(A) * alpha;

    switch (band.type)
    {
    case EqBandType::PK:
        return normalised(1.0 + alpha * A, -2.0 * c, 1.0 - alpha * A, 1.0 + alpha / A, -2.0 * c, 1.0 - alpha / A);
    case EqBandType::LSC:
        return normalised(A * ((A + 1.0) - (A - 1.0) * c + sqrtAAlpha2), 2.0 * A * ((A - 1.0) - (A + 1.0) * c),
                          A * ((A + 1.0) - (A - 1.0) * c - sqrtAAlpha2), (A + 1.0) + (A - 1.0) * c + sqrtAAlpha2,
                          -2.0 * ((A - 1.0) + (A + 1.0) * c), (A + 1.0) + (A - 1.0) * c - sqrtAAlpha2);
    case EqBandType::HSC:
        return normalised(A * ((A + 1.0) + (A - 1.0) * c + sqrtAAlpha2), -2.0 * A * ((A - 1.0) + (A + 1.0) * c),
                          A * ((A + 1.0) + (A - 1.0) * c - sqrtAAlpha2), (A + 1.0) - (A - 1.0) * c + sqrtAAlpha2,
                          2.0 * ((A - 1.0) - (A + 1.0) * c), (A + 1.0) - (A - 1.0) * c - sqrtAAlpha2);
    // The low-pass and high-pass ignore the gain; their response at the corner equals Q, so Q =
    // 0.5 gives about -6 dB.
    case EqBandType::LP:
        return normalised((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
    case EqBandType::HP:
        return normalised((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
    }
    return {};
}

double biquadResponseAt(const Biquad& biquad, double frequencyHz, double sampleRate)
{
    const double rate = validRate(sampleRate);
    const double frequency = std::min(std::max(frequencyHz, 1.0), rate / 2.0);
    const double w = 2.0 * std::numbers::pi * frequency / rate;
    const std::complex<double> z1 = std::polar(1.0, -w); // z^-1 on the unit circle
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> h =
        (biquad.b0 + biquad.b1 * z1 + biquad.b2 * z2) / (1.0 + biquad.a1 * z1 + biquad.a2 * z2);
    return 20.0 * std::log10(std::max(std::abs(h), 1e-9));
}

double profileResponseDb(const HeadphoneProfile& profile, double frequencyHz, double sampleRate)
{
    double db = profile.preampDb;
    forEachUsedEqBand(profile, [&](const EqBand& band)
                      { db += biquadResponseAt(designEqBiquad(band, sampleRate), frequencyHz, sampleRate); });
    return db;
}

double eqCurvePeakDb(const std::vector<const HeadphoneProfile*>& profiles, double sampleRate)
{
    // Starting at 0 counts a curve that only cuts as peaking at 0 dB, which keeps the automatic
    // preamps from rising above 0 dB.
    double peak = 0.0;
    for (int k = 0; k < peakPointCount; ++k)
        peak = std::max(peak, summedResponseDb(profiles, curveFrequency(k, peakPointCount), sampleRate));
    return peak;
}

double eqCurveWeightedMeanDb(const std::vector<const HeadphoneProfile*>& profiles, double sampleRate)
{
    const auto& weights = kWeightingPoints();
    double weightedPower = 0.0;
    double weightSum = 0.0;
    for (int i = 0; i < meanPointCount; ++i)
    {
        const double w = weights[static_cast<std::size_t>(i)];
        const double r = summedResponseDb(profiles, curveFrequency(i, meanPointCount), sampleRate);
        // Power is averaged, not dB, so boosts count more than cuts of the same size; a flat curve
        // of r dB still gives r.
        weightedPower += w * std::pow(10.0, r / 10.0);
        weightSum += w;
    }
    if (weightSum <= 0.0)
        return 0.0;
    return 10.0 * std::log10(weightedPower / weightSum);
}

EqPreamps computeEqPreamps(const HeadphoneProfile& correction, const HeadphoneProfile& simulation, double sampleRate)
{
    // Both chains are measured whether or not the simulation is on, so switching it does not
    // change the weighted level.
    const std::vector<const HeadphoneProfile*> alone{&correction};
    const std::vector<const HeadphoneProfile*> both{&correction, &simulation};
    const double a = eqCurveWeightedMeanDb(alone, sampleRate);
    const double pa = eqCurvePeakDb(alone, sampleRate);
    const double b = eqCurveWeightedMeanDb(both, sampleRate);
    const double pb = eqCurvePeakDb(both, sampleRate);
    // Both chains are brought to the one level at which neither exceeds 0 dB.
    const double level = std::min(a - pa, b - pb);
    // Example: a = 2, pa = 5 and b = 1, pb = 6 allow levels of -3 and -5; the lower, -5, gives
    // preamps of -7 and -6, and the peaks land at -2 and 0 dB.
    return {level - a, level - b};
}
} // namespace quillon
