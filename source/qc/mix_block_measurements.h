#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio_analysis.h"
#include "model/spatial_analysis.h"
#include "qc/mix_numbers.h"
#include "qc/mix_report.h"
#include "qc/mix_thresholds.h"

namespace quillon
{
/** Where the energy of one file track goes on the 7.1.4 layout the mix analysis estimates with. */
struct MixTrackMapping
{
    std::int32_t speaker = -1; ///< index of a 7.1.4 speaker the track feeds alone; -1 = panned
    std::int32_t object = -1;  ///< index into `SpatialAnalysis::objects`; -1 = none
    bool estimated = false;    ///< its energy is placed by panning, not read from a bed channel
    float x = 0.0f;            ///< position panned from when neither speaker nor object applies
    float y = 1.0f;            ///< (the front centre by default)
    float z = 0.0f;
    bool isLfe = false; ///< the track feeds the LFE
};

/** The zone / band figures the rules read. Bands: low (< 250 Hz), mid, high (> 4 kHz). */
using ZoneBands = std::array<std::array<double, 3>, 4>;

/** What the blocks that carry sound say about the objects and the heights. */
struct MixBlockSummary
{
    std::size_t activeBlocks = 0;   ///< blocks with any energy above the gate
    double heightActiveShare = 0.0; ///< part of them whose heights carry more than 1 % of the block
    double objectsMean = 0.0;       ///< objects sounding per active block, on average
    std::int32_t objectsMax = 0;    ///< the most objects sounding in one active block
};

/** The energies of one file spread over the zones, bands and sides of the 7.1.4 layout, block by block, from
    the track levels of the whole-file analysis. Every sum is a plain power sum (linear, not dB). */
struct MixMeasurements
{
    /** One per file track, index = track index. */
    std::vector<MixTrackMapping> mappings;
    /** Per track, the sum of its block powers above the gate. */
    std::vector<double> trackEnergy;

    /** Per zone (`enumIndex` of `SpeakerZone`): from the energy envelope and from the K-weighted one. */
    std::array<double, 4> zoneEnergy{};
    std::array<double, 4> zonePerceptual{};
    /** Per zone, the energy below 250 Hz, between 250 Hz and 4 kHz and above 4 kHz. */
    ZoneBands zoneBands{};

    double leftEnergy = 0.0;  ///< speakers left of x -0.1
    double rightEnergy = 0.0; ///< speakers right of x 0.1
    double leftPerceptual = 0.0;
    double rightPerceptual = 0.0;
    double centreEnergy = 0.0; ///< the C speaker alone

    double measuredEnergy = 0.0;  ///< tracks read straight from bed channels (and the LFE)
    double estimatedEnergy = 0.0; ///< panned tracks (objects, unknown positions, unrecognised tracks)

    /** Per block: some energy above the gate; the heights carry more than 1 % of it; objects above the gate
        (muted ones included). */
    std::vector<bool> blockActive;
    std::vector<bool> heightActive;
    std::vector<std::int32_t> objectsSounding;

    std::int32_t bedTrackCount = 0;
    std::int32_t lfeTrackCount = 0;
    std::int32_t objectTrackCount = 0;
    std::int32_t otherTrackCount = 0;

    bool perceptualAvailable = false; ///< one K-weighted series per track
    bool bandsAvailable = false;      ///< one low-band and one high-band series per track

    double totalEnergy() const;
    double totalPerceptual() const;
    /** The share of a zone the rules judge: perceptual when the series exist, else raw. */
    double zoneShare(SpeakerZone zone) const;
    /** The raw envelope share of a zone. */
    double rawZoneShare(SpeakerZone zone) const;
    /** Per zone, its three band energies as parts of their sum; all 0 without band series or energy. */
    ZoneBands bandShares() const;
    /** `Estimated` when any panned track carried energy, else `Measured`: the kind of every item that rests
        on the zone energies. */
    MeasurementKind estimatedKind() const;
    MixBlockSummary blockSummary() const;
};

/** The name of the file track at a position of the track table: its row's name, or "Track N" (as the table
    names an undescribed track) when the table has no row there. */
std::string mixTrackName(const AudioAnalysis& audio, std::size_t track);

/** The audio is something to measure: the analysis succeeded, has tracks and one level series per track. */
bool mixAudioUsable(const AudioAnalysis& audio);

/** Maps the file's tracks onto the 7.1.4 layout and runs one pass over the analysis blocks: each track's
    block power above `energyGateDb` goes to its speaker, or is spread by the renderers' distance panning
    (12 dB per doubling, blur 0.12) from its bed position or its object's position at the block's middle;
    sources at or below ear level feed no height speaker. Expects `mixAudioUsable` audio. */
MixMeasurements measureMixBlocks(const SpatialAnalysis& spatial, const AudioAnalysis& audio,
                                 const MixAnalysisThresholds& thresholds);
} // namespace quillon
