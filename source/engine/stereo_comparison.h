#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio_analysis.h"
#include "engine/hrtf_set.h"
#include "engine/level_match.h"
#include "engine/loudness_meter.h"
#include "engine/solo_mute_state.h"
#include "engine/speaker_layouts.h"
#include "engine/spectral_analyser.h"
#include "engine/spectral_notes.h"
#include "engine/stereo_track.h"

namespace quillon
{
struct SpatialAnalysis;

/** The time offset between the immersive render and the stereo version, and the two points measured early
    and late in the programme from which the speed drift is computed. All zero / false by default. */
struct OffsetDriftEstimate
{
    double offsetSeconds = 0.0;      ///< how much later the stereo version plays the same material
    float confidence = 0.0f;         ///< the best envelope correlation, at least 0
    bool found = false;              ///< that correlation is at least 0.5
    bool polarityInverted = false;   ///< found, and the signals match best with one of them inverted
    double firstOffsetSeconds = 0.0; ///< offset measured in the first third of the programme
    double lastOffsetSeconds = 0.0;  ///< offset measured in the last third
    double firstTimeSeconds = 0.0;   ///< centre of the 1 s window of the first measurement
    double lastTimeSeconds = 0.0;    ///< centre of the 1 s window of the last measurement
    float firstConfidence = 0.0f;    ///< magnitude of the correlation of the first measurement
    float lastConfidence = 0.0f;     ///< magnitude of the correlation of the last measurement
    bool driftValid = false;         ///< both confidences reach 0.3 and the windows lie 20 s or more apart
};

/** The immersive programme and its stereo version compared as the listener hears them. */
struct StereoComparison
{
    bool ok = false;                         ///< the comparison was made
    std::string error;                       ///< why not
    std::string stereoName;                  ///< the stereo file's name
    double stereoDurationSeconds = 0.0;      ///< common length of the stereo channels at `sampleRate`
    double immersiveDurationSeconds = 0.0;   ///< the immersive file's duration
    double stereoFileRate = 0.0;             ///< the stereo file's own rate, Hz
    double sampleRate = 0.0;                 ///< the rate both are compared at, Hz
    std::string renderOutput;                ///< the output the immersive render was made for ("7.1.4")
    LoudnessResults stereoLoudness;          ///< of the stereo version
    LoudnessResults renderLoudness;          ///< of the immersive render
    OffsetDriftEstimate alignment;           ///< time offset and drift
    LevelMatch levelMatch;                   ///< A/B gains (A the immersive render, B the stereo version)
    bool spectralCompared = false;           ///< the spectral notes were computed
    std::vector<SpectralNote> spectralNotes; ///< passages where one version carries clearly more, at most six
};

/** What the comparison keeps of the immersive render of the output in use: its loudness and the signal its
    alignment is measured on. */
struct FoldDownMeasurement
{
    bool ok = false;                    ///< the render succeeded
    std::string error;                  ///< render failure text
    std::string outputName;             ///< label of the output rendered
    double sampleRate = 0.0;            ///< the file's rate, as the render reported it
    LoudnessResults loudness;           ///< of the render, with the output's BS.1770 weights
    std::vector<float> monoSum;         ///< mean of the positively weighted channels' sum over each decimation
    std::int32_t monoSumDecimation = 4; ///< render frames per `monoSum` value
    SpectralFrames frames;              ///< band levels of the render
};

/** What the processor holds of the stereo version: the track (also given to the playback engine), the last
    successful comparison and the A/B listening settings. Written by the editor on the message thread. */
struct StereoComparisonState
{
    std::shared_ptr<const StereoTrack> track; ///< the loaded stereo version
    StereoComparison comparison;              ///< copy of the last successful comparison
    bool levelMatched = true;                 ///< A/B gains taken from the level match
    bool listenToStereo = false;              ///< the A/B switch: listen to the stereo version
    double offsetSeconds = 0.0;               ///< time offset applied to the stereo version during playback
    float trimDb = 0.0f;                      ///< immersive level trim
};

/** Renders the file to the output (through `renderFile`, the job's progress cancelling) and measures the
    render while it streams: loudness with the output's weights, band levels and the mono sum decimated by 4.
    Never throws:
    a failure comes back as `ok` false with its text. */
FoldDownMeasurement renderStereoFoldDown(const std::string& path, const AudioAnalysis& analysis,
                                         const std::shared_ptr<const SpatialAnalysis>& spatialAnalysis,
                                         const OutputChoice& output, const AnalysisProgress& progress,
                                         float binauralGainDb, const std::shared_ptr<const HrtfSet>& hrtfSet,
                                         const SoloMuteState* soloMute = nullptr);

/** Measures the stereo version and compares it with the measured render: durations, loudness, time offset and
    drift, the level match under a -1 dBTP ceiling and, once aligned, the passages where one version carries
    clearly more than the other. Not `ok` ("empty stereo file", or the render's error)
    when either side has nothing to compare. Never throws (a standard exception's text becomes `error`). */
StereoComparison buildStereoComparison(const StereoTrack& track, const FoldDownMeasurement& measurement,
                                       double immersiveDurationSeconds);

/** The BS.1770 readings of the stereo version, both channels weighing 1. */
LoudnessResults measureStereoLoudness(const StereoTrack& track);

/** The band levels of the stereo version (both channels), as one SpectralAnalyser pass over it gives them;
    runs of frames are analysed side by side on the machine's cores. */
SpectralFrames stereoSpectralFrames(const StereoTrack& track);

/** The stereo version as the render's mono sum is made: left + right averaged over each run of `decimation`
    samples (at least 1); a last incomplete run is dropped. */
std::vector<float> decimatedMonoSum(const StereoTrack& track, std::int32_t decimation);
} // namespace quillon
