#pragma once

#include "engine/loudness_meter.h"
#include "engine/stereo_pair_analyser.h"
#include "model/adm_data.h"
#include "model/parsed_adm.h"
#include "model/track_table.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillon
{
/** Levels of one channel over the whole file; -1000 where there is no value. */
struct ChannelLevels
{
    float truePeakDb = -1000.0f;   ///< dBTP.
    float samplePeakDb = -1000.0f; ///< dBFS.
    float rmsDb = -1000.0f;        ///< dBFS.
};

/** One point of a loudness series. The audio analysis fills the bed pair, the render measurement the full-mix
    pair; the other pair holds -1000. */
struct LoudnessPoint
{
    double timeSeconds = 0.0; ///< End of the block.
    float bedMomentaryLufs = -1000.0f;
    float bedShortTermLufs = -1000.0f;
    float fullMixMomentaryLufs = -1000.0f;
    float fullMixShortTermLufs = -1000.0f;
};

/** The spectral content of one LFE track: its level and the energy above 120 Hz, 250 Hz and 1 kHz relative to
    its total energy, over the whole track and (above 120 Hz and 1 kHz) per block. */
struct LfeContent
{
    int32_t track = -1;
    float levelDb = -1000.0f; ///< dBFS RMS of the whole track.
    float above120Db = -1000.0f;
    float above250Db = -1000.0f;
    float above1kDb = -1000.0f;
    std::vector<float> above120Series;
    std::vector<float> above1kSeries;
};

/** The result of one whole-file audio analysis; built once, never changed afterwards. Levels without a value
    are -1000. */
struct AudioAnalysis
{
    /** The analysis ran to the end. */
    bool ok = false;
    /** Failure text, empty on success. */
    std::string error;
    double sampleRate = 0.0;
    int32_t bitsPerSample = 0;
    int32_t channels = 0;
    /** Frames analysed: the header's count, limited by what the file holds. */
    uint64_t frames = 0;
    double durationSeconds = 0.0;
    /** The file holds fewer frames than its header declares. */
    bool truncated = false;
    /** The header's frame count when truncated, else 0. */
    uint64_t declaredFrames = 0;
    /** One row per channel, in channel order. */
    std::vector<TrackRow> tracks;
    /** At least one row is a speaker. */
    bool hasBed = false;
    /** Loudness over the speaker tracks; its peaks are the largest of the speaker and LFE channels. */
    LoudnessResults bedLoudness;
    /** Loudness over every track with its row weight. */
    LoudnessResults allTracksLoudness;
    /** One per channel. */
    std::vector<ChannelLevels> channelLevels;
    /** One per analysis block. */
    std::vector<LoudnessPoint> loudnessSeries;
    /** Frames per envelope point. */
    int32_t samplesPerPoint = 1;
    /** Per channel, the lowest and highest sample of each envelope point (a point's minimum is at most 0 and its
        maximum at least 0). */
    std::vector<std::vector<float>> envelopeMin;
    std::vector<std::vector<float>> envelopeMax;
    /** Per channel, the dBFS mean-square level of each block. */
    std::vector<std::vector<float>> levelSeries;
    /** Duration of one block in seconds. */
    double seriesHopSeconds = 0.1;
    /** Per channel, the K-weighted mean-square level of each block in dB (no -0.691 offset: not LUFS). */
    std::vector<std::vector<float>> perceptualSeries;
    /** Per channel, the dBFS level below 250 Hz and above 4 kHz of each block. */
    std::vector<std::vector<float>> lowBandSeries;
    std::vector<std::vector<float>> highBandSeries;
    /** One per LFE track, in row order. */
    std::vector<LfeContent> lfeContent;
    /** One per left / right track pair. */
    std::vector<PairSummary> pairs;
    /** The 5.1 downmix mode code of the file's `dbmd` chunk; 0 when absent. */
    int32_t downmixMode = 0;
};

/** Receives the fraction done (0 to 1); returns false to cancel. */
using AnalysisProgress = std::function<bool(float)>;

/** Gives the track table of a file once its channel count is known. */
using TrackTableFor = std::function<std::vector<TrackRow>(int32_t channels)>;

/** Frames per envelope point of a file: at least 64, and enough for at most 400000 points per channel and,
    above 20000 points per channel, about 16000000 points over all channels. */
int32_t envelopeSamplesPerPoint(uint64_t frames, int32_t channels);

/** Analyses every audio frame of a loaded BW64 file once, on the calling thread (with helper threads): its
    track table comes from admData and the already parsed document (or, when parsedAdm is null, the document
    parsed from admData), its downmix mode from the `dbmd` payload of admData. Never throws: failures come
    back as `ok` false with their `error` text ("cancelled" when progress returned false). */
AudioAnalysis analyseAudio(const std::string& path, const AdmData& admData, const ParsedAdm* parsedAdm,
                           const AnalysisProgress& progress);

/** The analysis of analyseAudio with a track table of the caller's (given the file's channel count) and a
    downmix mode, so that a programme can be analysed without its ADM.

    Analyses every audio frame of a BW64 / RF64 / RIFF WAVE file once, on the calling thread (with helper
    threads), with the track table that trackTable gives for its channel count and the downmix mode of its
    `dbmd` chunk. Never throws: failures come back as `ok` false with their `error` text ("cancelled" when
    progress returned false). The results do not depend on how the work is shared among the threads. */
AudioAnalysis analyseAudioWithTracks(const std::string& path, const TrackTableFor& trackTable, int32_t downmixMode,
                                     const AnalysisProgress& progress);
} // namespace quillon
