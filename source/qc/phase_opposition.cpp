/*
 * Converts a pair's window statistics into a share of the programme, tests that share against a
 * limit, and holds two fixed bilingual texts. The test goes through the share function, so a
 * duration or measurement that yields 0 there also fails the test.
 */
#include "qc/phase_opposition.h"

#include <algorithm>

namespace quillon
{
namespace
{
constexpr double windowSeconds = 0.4;
constexpr float coverageLimit = 0.3f;
} // namespace

float coverageRatio(const PairSummary& pair, double durationSeconds)
{
    // Written as a negation so that NaN is caught too; `durationSeconds <= 0.0` would let it
    // through.
    if (!(durationSeconds > 0.0))
        return 0.0f;
    // For example, a fraction of 0.25 over 480 windows is 120 windows, or 48 s; in a 160 s
    // programme the ratio is 0.3, which hasCoverage rejects because its comparison is strict.
    const double covered = static_cast<double>(pair.markedNegativeFraction) * pair.windowCount * windowSeconds;
    const float ratio = static_cast<float>(covered / durationSeconds);
    // Also keeps a share that is no number (or negative) from reading as a coverage.
    if (!(ratio > 0.0f))
        return 0.0f;
    return std::min(ratio, 1.0f);
}

bool hasCoverage(const PairSummary& pair, double durationSeconds)
{
    return coverageRatio(pair, durationSeconds) > coverageLimit;
}

const BilingualText& channelSumCancellationNote()
{
    // Initialised on the first call and kept until the program ends, so callers may hold the
    // reference.
    static const BilingualText text{
        "Adding these channels can cause attenuation or partial cancellation, notably in mono or when the channel "
        "count is reduced. Possible causes: excessive stereo widening, phase processing, a poor-quality upmix or a "
        "polarity inversion.",
        "Leur addition peut provoquer une atténuation ou une annulation partielle, notamment lors d'un passage en "
        "mono ou d'une réduction du nombre de canaux. Causes possibles : élargissement stéréo excessif, traitement "
        "de phase, upmix de mauvaise qualité ou inversion de polarité."};
    return text;
}

const BilingualText& widthPolarityAdvice()
{
    static const BilingualText text{
        "Check the width processing, try another upmixer, other settings or another approach if needed and check "
        "the polarity.",
        "Contrôler les traitements de largeur, essayer un autre upmixer, d'autres réglages ou une autre approche si "
        "nécessaire et vérifier la polarité."};
    return text;
}
} // namespace quillon
