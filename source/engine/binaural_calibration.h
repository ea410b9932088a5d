#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio_analysis.h"
#include "engine/hrtf_set.h"
#include "engine/loudness_meter.h"
#include "engine/speaker_layouts.h"
#include "engine/stereo_pair_analyser.h"

namespace quillon
{
struct SpatialAnalysis;

/** The measurements of the program's own speaker render of the whole mix; the editor keeps it as a record of
    its own for the delivery checks, the findings and the reports. Readings of -1000 have no value. */
struct MixRender
{
    /** The render succeeded. */
    bool ok = false;
    /** Label of the rendered layout. */
    std::string layout = "7.1.4";
    /** Full-mix readings of the 7.1.4 render (top speakers weigh 0.6025). */
    LoudnessResults loudness;
    /** Full-mix momentary and short-term loudness every 100 ms; the bed pair of each point is -1000. */
    std::vector<LoudnessPoint> loudnessSeries;
    /** The speaker pairs of the render that are reported (those the file's own tracks do not already show
        opposed). */
    std::vector<PairSummary> speakerPairs;
    /** Integrated loudness of L + R + C and of Ls + Rs of the 5.1 render, LUFS. */
    float frontLoudness = -1000.0f;
    float backLoudness = -1000.0f;
};

/** The result of the render job: the loudness of the speaker and binaural renders, the binaural output gain that
    matches the headphones to the speakers under a true-peak ceiling, the phase behaviour of the ears and of the
    Lo/Ro fold-down, and the full-mix section. Readings of -1000 have no value. */
struct BinauralCalibration
{
    /** The measurement ran to the end. */
    bool ok = false;
    /** Failure text, empty on success. */
    std::string error;
    /** Integrated loudness of the 7.1.4 render with the weights of its output (top speakers 1.0), LUFS. */
    float speakerIntegrated = -1000.0f;
    /** Integrated loudness of the binaural render (both ears weigh 1.0), LUFS. */
    float binauralIntegrated = -1000.0f;
    /** True peak of the binaural render, dBTP. */
    float binauralTruePeak = -1000.0f;
    /** Binaural output gain to use, dB. */
    float gainDb = -1.5f;
    /** The gain was lowered by the true-peak ceiling. */
    bool limited = false;
    /** binauralIntegrated + gainDb, and binauralTruePeak + gainDb. */
    float calibratedIntegrated = -1000.0f;
    float calibratedTruePeak = -1000.0f;
    /** The two ears ("Binaural L", "Binaural R") and the fold-down ("Lo", "Ro"). */
    PairSummary binauralPair;
    PairSummary foldDownPair;
    MixRender mixRender;
};

/** The binaural output gain of a measurement: s - b held to -24..+6 dB, lowered when the binaural true peak p plus
    that gain would pass the ceiling, then held to -40..+6 dB; -1.5 dB when either loudness has no value. Fills
    gainDb, limited and the calibrated readings from the three readings already in the record. */
void applyBinauralGain(BinauralCalibration& calibration, float ceilingDb);

/** The Lo/Ro fold-down of the speaker feeds of a layout, frame by frame: Lo = L + k (C + Lss + Lrs + Ltf + Ltr),
    Ro = R + k (C + Rss + Rrs + Rtf + Rtr) with k = 0.70710677; a speaker the layout or the block lacks is left out
    and the LFE is never used. Returns false, writing nothing, when L or R is missing. */
bool foldDownToLoRo(const SpeakerLayout& layout, const float* const* feeds, int channelCount, int frames, float* lo,
                    float* ro);

/** Renders the file once to 7.1.4 (with 5.1 beside it), renders the 12 feeds to binaural through hrtf (null: the
    spherical-head model) and folds them down to Lo/Ro, and measures everything into one record; the binaural
    gain keeps the calibrated true peak at most at ceilingDb. progress (may be empty) gets the fraction done and
    cancels by returning false. The measurements of a block run side by side on helper threads while the next
    block is read and rendered; each measures its blocks in order, so the result does not depend on how the work
    is shared. Never throws: failures come back as `ok` false with their error text ("no 7.1.4 layout", "cannot
    open audio", "no audio", "cancelled" or the reader's). */
BinauralCalibration buildBinauralCalibration(const std::string& path, const AudioAnalysis& analysis,
                                             const std::shared_ptr<const SpatialAnalysis>& spatial,
                                             const AnalysisProgress& progress, float ceilingDb,
                                             const std::shared_ptr<const HrtfSet>& hrtf);
} // namespace quillon
