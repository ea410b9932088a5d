#pragma once

#include <cstddef>
#include <vector>

#include "engine/biquad.h"
#include "engine/headphone_profile.h"

namespace quillon
{
/** The equaliser uses at most this many valid bands of each profile. */
inline constexpr std::size_t maxEqBandsPerProfile = 32;

/** A band takes part in the equaliser when it is enabled and its frequency,
    gain and Q are all finite. */
bool isValidEqBand(const EqBand& band);

/** Calls `visit` with each band of the profile that the equaliser uses: the
    first `maxEqBandsPerProfile` valid bands, in order. */
template <typename Visit> void forEachUsedEqBand(const HeadphoneProfile& profile, Visit&& visit)
{
    std::size_t used = 0;
    for (const EqBand& band : profile.bands)
    {
        if (used == maxEqBandsPerProfile)
            return;
        if (!isValidEqBand(band))
            continue;
        ++used;
        visit(band);
    }
}

/** The biquad of one band after the Audio EQ Cookbook formulas, at the given
    rate (48000 Hz when the rate is not a positive finite number). The design
    holds gain to -30..+30 dB, frequency to 10 Hz..0.49 x rate and Q to
    0.05..40; an unknown type or a non-finite parameter gives the identity. */
Biquad designEqBiquad(const EqBand& band, double sampleRate);

/** Magnitude response of a biquad in dB at a frequency (held to 1 Hz..rate / 2),
    never below -180 dB. */
double biquadResponseAt(const Biquad& biquad, double frequencyHz, double sampleRate);

/** Response of a profile in dB at a frequency: its preamp plus the responses of
    the bands the equaliser uses. The headphone page draws its curves with it. */
double profileResponseDb(const HeadphoneProfile& profile, double frequencyHz, double sampleRate);

/** Highest summed response of the profiles (null entries skipped) over 201
    logarithmic points from 20 Hz to 20 kHz; never below 0 dB. */
double eqCurvePeakDb(const std::vector<const HeadphoneProfile*>& profiles, double sampleRate);

/** Mean gain in dB of the summed response of the profiles (null entries
    skipped) over 241 logarithmic points from 20 Hz to 20 kHz, each point
    weighted by the power response of the BS.1770 K-weighting filter. */
double eqCurveWeightedMeanDb(const std::vector<const HeadphoneProfile*>& profiles, double sampleRate);

/** The automatic preamps of the headphone chain. */
struct EqPreamps
{
    /** For the correction profile alone (simulation off). */
    double correctionDb = 0.0;
    /** For the correction followed by the simulation profile (simulation on). */
    double withSimulationDb = 0.0;
};

/** Preamps that give both chains (correction alone, correction plus
    simulation) the same K-weighted level while neither rises above 0 dB at any
    point of the peak search. */
EqPreamps computeEqPreamps(const HeadphoneProfile& correction, const HeadphoneProfile& simulation, double sampleRate);
} // namespace quillon
