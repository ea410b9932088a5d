#pragma once

#include <cstdint>
#include <vector>

#include "engine/spectral_analyser.h"

namespace quillon
{
/** A passage where one version of a title clearly carries more than the other in a frequency range, beyond the
    usual tonal difference of the two. */
struct SpectralNote
{
    double startSeconds = 0.0;
    double endSeconds = 0.0;
    float lowHz = 0.0f;         ///< Lower edge of the note's lowest band.
    float highHz = 0.0f;        ///< Upper edge of its highest band.
    float meanDb = 0.0f;        ///< Mean excess, dB.
    bool stereoHasMore = false; ///< The stereo version carries more (else the immersive render does).
};

/** The limits of spectralDifferenceNotes; the defaults are the system's. */
struct SpectralNoteParams
{
    /** Smallest smoothed excess beyond the usual difference of the band for the band to count, dB. */
    float minDifferenceDb = 5.0f;
    /** Fewest adjacent counting bands that make a run in a frame. */
    std::int32_t minBands = 2;
    /** Shortest passage reported, seconds. */
    double minDurationSeconds = 3.0;
    /** Longest stretch without a run that a passage bridges, seconds. */
    double maxGapSeconds = 2.0;
    /** Smallest share of frames with a run inside a passage. */
    double minCoverage = 0.4;
    /** Length of the moving average over frames, seconds. */
    double smoothingSeconds = 1.0;
    /** Frames more than this below the loudest frame of their version are not compared, dB. */
    float frameGateDb = 45.0f;
    /** Bands more than this below the loudest band of their frame are not active, dB. */
    float bandGateDb = 30.0f;
    /** Most notes kept. */
    std::int32_t maxNotes = 6;
};

/** The value of rank trunc(fraction x (n - 1)), the fraction held to 0..1, among the values in ascending order
    (no interpolation: 0.5 gives the median of an odd count and the lower median of an even one); 0 when empty. */
float percentile(std::vector<float> values, double fraction);

/** Where the stereo version (stereo) differs from the immersive render (render), render frame k set against
    stereo frame k + round(offsetSeconds / hop): per band the usual difference (the histogram mode) is taken away
    and a broadband change cancels; passages where at least minBands adjacent active bands stay minDifferenceDb
    beyond it (smoothed) long and densely enough become notes, at most maxNotes, the largest excess first (equal
    excesses in time order). Frames that were not compared (gated, or outside the other series) have no smoothed
    value and belong to no run. Empty when the series do not match (bands, hop) or fewer than 20 frames compare. */
std::vector<SpectralNote> spectralDifferenceNotes(const SpectralFrames& render, const SpectralFrames& stereo,
                                                  double offsetSeconds, const SpectralNoteParams& params = {});
} // namespace quillon
