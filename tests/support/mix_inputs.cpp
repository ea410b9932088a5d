/*
 * Builds inputs for mix-analysis tests directly in memory and looks up entries in the resulting
 * reports. Rows from trackRow or bedRows714 go into analysisOfTracks, which derives the channel
 * count, the duration and one level series per row. addWeightedSeries works from those level
 * series, so it has to come after them. The lookups scan in report order and return pointers into
 * the report itself.
 */
#include "support/mix_inputs.h"

#include "engine/speaker_layouts.h"

#include <utility>

namespace quillon::testing
{
TrackRow trackRow(int index, TrackKind kind, std::string name, std::string objectId)
{
    return TrackRow{index, kind, std::move(name), std::move(objectId), 1.0f};
}

std::vector<TrackRow> bedRows714()
{
    std::vector<TrackRow> rows;
    for (const Speaker& speaker : findSpeakerLayout("7.1.4").speakers)
        rows.push_back(
            trackRow(static_cast<int>(rows.size()), speaker.isLfe ? TrackKind::lfe : TrackKind::speaker, speaker.name));
    return rows;
}

AudioAnalysis analysisOfTracks(std::vector<TrackRow> rows, std::size_t blocks, float levelDb)
{
    AudioAnalysis audio;
    audio.ok = true;
    audio.sampleRate = 48000.0;
    audio.channels = static_cast<int32_t>(rows.size());
    // 50 blocks make 5 seconds.
    audio.durationSeconds = static_cast<double>(blocks) * 0.1;
    audio.seriesHopSeconds = 0.1;
    // Only a row of kind speaker makes a bed; an LFE row alone does not. This has to run before
    // the rows are moved away below, after which sizes are taken from audio.tracks.
    for (const auto& row : rows)
        audio.hasBed = audio.hasBed || row.kind == TrackKind::speaker;
    audio.tracks = std::move(rows);
    audio.channelLevels.assign(audio.tracks.size(), ChannelLevels{});
    audio.levelSeries.assign(audio.tracks.size(), std::vector<float>(blocks, levelDb));
    return audio;
}

void addWeightedSeries(AudioAnalysis& audio, float perceptualOffsetDb, float lowOffsetDb, float highOffsetDb)
{
    const auto offset = [&](float by)
    {
        // Works on a copy, so the three series are each offset from the unchanged levels.
        auto series = audio.levelSeries;
        for (auto& track : series)
            for (auto& level : track)
                level = level <= -999.0f ? level : level - by;
        return series;
    };
    audio.perceptualSeries = offset(perceptualOffsetDb);
    audio.lowBandSeries = offset(lowOffsetDb);
    audio.highBandSeries = offset(highOffsetDb);
}

ObjectTrack objectAt(std::string id, float x, float y, float z, double time)
{
    ObjectTrack track;
    track.id = std::move(id);
    // Read from the track, because the parameter has just been moved from.
    track.name = track.id;
    ObjectKeyframe keyframe;
    keyframe.time = time;
    keyframe.x = x;
    keyframe.y = y;
    keyframe.z = z;
    track.keyframes.push_back(keyframe);
    return track;
}

const MixMetric* metricWithKey(const MixAnalysisReport& report, const std::string& key)
{
    for (const auto& metric : report.metrics)
        if (metric.key == key)
            return &metric;
    return nullptr;
}

MixAnalysisReport validMixReport()
{
    MixAnalysisReport report;
    report.valid = true;
    return report;
}

std::vector<std::string> observationKeys(const MixAnalysisReport& report)
{
    std::vector<std::string> keys;
    for (const auto& observation : report.observations)
        keys.push_back(observation.key);
    return keys;
}

const MixObservation* observationWithKey(const MixAnalysisReport& report, const std::string& key)
{
    for (const auto& observation : report.observations)
        if (observation.key == key)
            return &observation;
    return nullptr;
}
} // namespace quillon::testing
