/*
 * Spreads the power of each file track over the speakers of a 7.1.4 layout, block by block, and
 * sums it per zone, band and side. mapTracks first gives each track a speaker, an object or a
 * fixed position; measureMixBlocks then turns that mapping into squared gains and adds the
 * weighted block powers to one MixMeasurements. The member functions derive shares and summaries
 * from those sums, so they mean something only after that pass. The level series are required,
 * which mixAudioUsable checks, while the K-weighted and band series are optional and switched on
 * by flags.
 */
#include "qc/mix_block_measurements.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "engine/speaker_layouts.h"

namespace quillon
{
namespace
{
constexpr float kRolloffDb = 12.0f; // the renderers' distance panning
constexpr float kBlur = 0.12f;
constexpr std::size_t kHeight = enumIndex(SpeakerZone::Height);

// Series are addressed by track number, so a set counts as present only when its size equals the
// channel count: 10 series for 12 channels count as none. The lengths of the single series are not
// compared here.
bool holdsOneSeriesPerTrack(const std::vector<std::vector<float>>& series, const AudioAnalysis& audio)
{
    return series.size() == static_cast<std::size_t>(audio.channels);
}

/** The 7.1.4 layout with what the block pass needs of each speaker. */
struct LayoutFacts
{
    SpeakerLayout layout;
    // zone, left and right run parallel to layout.speakers: entry s describes speaker s.
    std::vector<std::size_t> zone;
    std::vector<bool> left;
    std::vector<bool> right;
    int centreIndex = -1;
    int lfeIndex = -1;
};

LayoutFacts layoutFacts()
{
    LayoutFacts facts;
    facts.layout = findSpeakerLayout("7.1.4");
    for (const Speaker& speaker : facts.layout.speakers)
    {
        facts.zone.push_back(enumIndex(speakerZone(speaker)));
        // The gap from -0.1 to 0.1 keeps speakers on the centre line out of both sides, so their
        // energy does not affect the left/right balance.
        facts.left.push_back(speaker.x < -0.1f);
        facts.right.push_back(speaker.x > 0.1f);
    }
    facts.centreIndex = facts.layout.indexOf("C");
    facts.lfeIndex = facts.layout.indexOf("LFE");
    return facts;
}

// Fills m.mappings and the four track counts. A channel that no row describes keeps the default
// mapping and is later panned from the front centre.
void mapTracks(const SpatialAnalysis& spatial, const AudioAnalysis& audio, const LayoutFacts& facts, MixMeasurements& m)
{
    const int speakerCount = facts.layout.speakerCount();
    m.mappings.assign(static_cast<std::size_t>(audio.channels), MixTrackMapping{});

    // The object tracks of each audioObject, in list order: the n-th row of an object takes its n-th track.
    std::unordered_map<std::string, std::vector<std::int32_t>> objectTracksById;
    for (std::size_t i = 0; i < spatial.objects.size(); ++i)
        objectTracksById[spatial.objects[i].id].push_back(static_cast<std::int32_t>(i));
    std::unordered_map<std::string, std::size_t> rowsSeenById;

    for (const TrackRow& row : audio.tracks)
    {
        // The index addresses m.mappings directly, so a row outside the file's channels is
        // dropped, and it is not counted either.
        if (row.index < 0 || row.index >= audio.channels)
            continue;
        MixTrackMapping& mapping = m.mappings[static_cast<std::size_t>(row.index)];
        switch (row.kind)
        {
        case TrackKind::speaker:
            ++m.bedTrackCount;
            mapping.speaker = facts.layout.indexOf(row.name);
            // A bed channel that 7.1.4 does not have is panned from the position the spatial
            // analysis lists for its label, or from the front centre when the label is not listed
            // there.
            if (mapping.speaker < 0)
            {
                mapping.estimated = true;
                const auto position = std::find_if(spatial.speakers.begin(), spatial.speakers.end(),
                                                   [&](const SpeakerPosition& p) { return p.label == row.name; });
                if (position != spatial.speakers.end())
                {
                    mapping.x = position->x;
                    mapping.y = position->y;
                    mapping.z = position->z;
                }
            }
            break;
        case TrackKind::lfe:
            ++m.lfeTrackCount;
            mapping.speaker = facts.lfeIndex;
            mapping.isLfe = true;
            break;
        case TrackKind::object:
        {
            ++m.objectTrackCount;
            mapping.estimated = true;
            // Hands out 0, 1, 2 per objectId. With two tracks under an id, its first two rows take
            // tracks 0 and 1; a third row gets n = 2, finds no track, keeps object at -1 and is
            // panned from the default position.
            const std::size_t n = rowsSeenById[row.objectId]++;
            const auto tracks = objectTracksById.find(row.objectId);
            if (tracks != objectTracksById.end() && n < tracks->second.size())
                mapping.object = tracks->second[n];
            break;
        }
        case TrackKind::unrecognised:
        default:
            ++m.otherTrackCount;
            mapping.estimated = true;
            // Treats the track number as a speaker number where that is possible. An index that
            // lands on the LFE or past the last speaker, such as 14 in a 12-speaker layout, goes
            // to the centre instead, so unknown material is not booked as LFE.
            mapping.speaker =
                row.index < speakerCount && !facts.layout.speakers[row.index].isLfe ? row.index : facts.centreIndex;
            break;
        }
    }
}

/** The object's position and gain at t: its first keyframe before it starts, the origin at unit gain when it
    has none. */
ObjectKeyframe objectStateAt(const ObjectTrack& track, double t)
{
    ObjectKeyframe state; // every field 0, gain 1
    if (!track.stateAt(t, state) && !track.keyframes.empty())
        state = track.keyframes.front();
    return state;
}
} // namespace

double MixMeasurements::totalEnergy() const
{
    return zoneEnergy[0] + zoneEnergy[1] + zoneEnergy[2] + zoneEnergy[3];
}

double MixMeasurements::totalPerceptual() const
{
    return zonePerceptual[0] + zonePerceptual[1] + zonePerceptual[2] + zonePerceptual[3];
}

double MixMeasurements::zoneShare(SpeakerZone zone) const
{
    // The choice depends on the whole file, not on the zone, so the shares of all zones rest on
    // the same scale and can be compared.
    if (perceptualAvailable)
        return perceptualShare(zonePerceptual[enumIndex(zone)], totalPerceptual(), true);
    return rawZoneShare(zone);
}

double MixMeasurements::rawZoneShare(SpeakerZone zone) const
{
    return rawShare(zoneEnergy[enumIndex(zone)], totalEnergy());
}

// Each zone is divided by its own sum, not by the file's total: bands of 2, 5 and 3 become 0.2,
// 0.5 and 0.3. A zone without energy keeps its zeros rather than dividing by zero.
ZoneBands MixMeasurements::bandShares() const
{
    ZoneBands shares{};
    if (!bandsAvailable)
        return shares;
    for (std::size_t z = 0; z < shares.size(); ++z)
    {
        const double sum = zoneBands[z][0] + zoneBands[z][1] + zoneBands[z][2];
        if (sum > 0.0)
            for (std::size_t k = 0; k < 3; ++k)
                shares[z][k] = zoneBands[z][k] / sum;
    }
    return shares;
}

MeasurementKind MixMeasurements::estimatedKind() const
{
    return estimatedEnergy > 0.0 ? MeasurementKind::Estimated : MeasurementKind::Measured;
}

// Averages over active blocks only, so silence does not dilute the figures. With 10 blocks of
// which 4 are active, holding 2, 2, 3 and 1 objects, the mean is 2 and the maximum 3; heights
// active in one of the four give a share of 0.25.
MixBlockSummary MixMeasurements::blockSummary() const
{
    MixBlockSummary summary;
    std::size_t withHeights = 0;
    double objects = 0.0;
    for (std::size_t b = 0; b < blockActive.size(); ++b)
    {
        if (!blockActive[b])
            continue;
        ++summary.activeBlocks;
        // A vector shorter than blockActive reads as no heights and no objects for the blocks it
        // lacks.
        if (b < heightActive.size() && heightActive[b])
            ++withHeights;
        const std::int32_t sounding = b < objectsSounding.size() ? objectsSounding[b] : 0;
        objects += sounding;
        summary.objectsMax = std::max(summary.objectsMax, sounding);
    }
    if (summary.activeBlocks > 0)
    {
        const auto active = static_cast<double>(summary.activeBlocks);
        summary.heightActiveShare = static_cast<double>(withHeights) / active;
        summary.objectsMean = objects / active;
    }
    return summary;
}

std::string mixTrackName(const AudioAnalysis& audio, std::size_t track)
{
    // Looks up by position in the table, not by the row's index field. Position 4 without a row
    // gives "Track 5".
    if (track < audio.tracks.size())
        return audio.tracks[track].name;
    return "Track " + std::to_string(track + 1);
}

bool mixAudioUsable(const AudioAnalysis& audio)
{
    return audio.ok && audio.channels > 0 && holdsOneSeriesPerTrack(audio.levelSeries, audio);
}

MixMeasurements measureMixBlocks(const SpatialAnalysis& spatial, const AudioAnalysis& audio,
                                 const MixAnalysisThresholds& thresholds)
{
    MixMeasurements m;
    if (audio.channels <= 0)
        return m;
    const LayoutFacts facts = layoutFacts();
    const auto speakerCount = static_cast<std::size_t>(facts.layout.speakerCount());
    mapTracks(spatial, audio, facts, m);

    const auto trackCount = static_cast<std::size_t>(audio.channels);
    m.perceptualAvailable = holdsOneSeriesPerTrack(audio.perceptualSeries, audio);
    m.bandsAvailable =
        holdsOneSeriesPerTrack(audio.lowBandSeries, audio) && holdsOneSeriesPerTrack(audio.highBandSeries, audio);
    m.trackEnergy.assign(trackCount, 0.0);

    // The longest series sets the number of blocks, so blockPower is also asked for blocks past
    // the end of shorter ones.
    std::size_t blockCount = 0;
    for (const auto& series : audio.levelSeries)
        blockCount = std::max(blockCount, series.size());
    m.blockActive.assign(blockCount, false);
    m.heightActive.assign(blockCount, false);
    m.objectsSounding.assign(blockCount, 0);

    // Tracks panned from a fixed position keep their gains for the whole programme.
    std::vector<std::vector<float>> fixedGains(trackCount);
    for (std::size_t i = 0; i < trackCount; ++i)
    {
        const MixTrackMapping& mapping = m.mappings[i];
        if (mapping.object >= 0 || mapping.speaker >= 0)
            continue;
        fixedGains[i].assign(speakerCount, 0.0f);
        facts.layout.distanceGains(mapping.x, mapping.y, mapping.z, fixedGains[i].data(), kRolloffDb, kBlur);
        // Distance panning can give far speakers a share too. Clearing the heights keeps ear-level
        // sources from counting as height energy; the normalisation in the block loop hands that
        // share to the remaining speakers.
        if (mapping.z <= 0.0f)
            for (std::size_t s = 0; s < speakerCount; ++s)
                if (facts.zone[s] == kHeight)
                    fixedGains[i][s] = 0.0f;
    }

    // Divided by 10, not 20, because the gate is compared with powers: -60 dB becomes 0.000001.
    const double gate = std::pow(10.0, static_cast<double>(thresholds.energyGateDb) / 10.0);
    const double blockStep = audio.seriesHopSeconds;
    std::vector<float> objectGains(speakerCount, 0.0f);
    std::vector<float> singleGain(speakerCount, 0.0f);

    for (std::size_t b = 0; b < blockCount; ++b)
    {
        // With a hop of 0.5 s, block 3 is evaluated at 1.75 s, so a moving object is placed where
        // it is halfway through the block.
        const double t = (static_cast<double>(b) + 0.5) * blockStep;
        std::array<double, 4> blockZones{};
        double blockTotal = 0.0;
        for (std::size_t i = 0; i < trackCount; ++i)
        {
            const double p = blockPower(audio.levelSeries, i, b);
            // Written as a negation so that a NaN power is skipped as well and cannot spoil the
            // sums.
            if (!(p > gate))
                continue;
            // Added before the mapping is applied, so a muted or turned-down object still shows
            // the full level of its track here.
            m.trackEnergy[i] += p;
            const double pw = m.perceptualAvailable ? blockPower(audio.perceptualSeries, i, b) : p;
            double low = 0.0;
            double mid = 0.0;
            double high = 0.0;
            if (m.bandsAvailable)
            {
                low = blockPower(audio.lowBandSeries, i, b);
                high = blockPower(audio.highBandSeries, i, b);
                // The middle band is what the other two leave. The clamp covers bands that add up
                // to more than the whole: 1.0 - 0.7 - 0.4 would give -0.1.
                mid = std::max(0.0, p - low - high);
            }

            const MixTrackMapping& mapping = m.mappings[i];
            const float* gains = nullptr;
            double f = 1.0;
            if (mapping.object >= 0)
            {
                const ObjectTrack& object = spatial.objects[static_cast<std::size_t>(mapping.object)];
                const ObjectKeyframe state = objectStateAt(object, t);
                facts.layout.distanceGains(state.x, state.y, state.z, objectGains.data(), kRolloffDb, kBlur);
                if (state.z <= 0.0f)
                    for (std::size_t s = 0; s < speakerCount; ++s)
                        if (facts.zone[s] == kHeight)
                            objectGains[s] = 0.0f;
                // Counted from the track level alone, before mute and gain are looked at.
                ++m.objectsSounding[b];
                // Gains are amplitudes and energies are powers, hence the square: an object gain
                // of 0.5 and a keyframe gain of 0.5 give 0.25, so f is 0.0625.
                const double gain = static_cast<double>(object.gain) * static_cast<double>(state.gain);
                f = object.muted ? 0.0 : gain * gain;
                gains = objectGains.data();
            }
            else if (mapping.speaker >= 0)
            {
                // The buffer is shared by all tracks, so the 1 left by the previous one has to be
                // cleared first.
                std::fill(singleGain.begin(), singleGain.end(), 0.0f);
                singleGain[static_cast<std::size_t>(mapping.speaker)] = 1.0f;
                gains = singleGain.data();
            }
            else
            {
                gains = fixedGains[i].data();
            }

            double sumOfSquares = 0.0;
            for (std::size_t s = 0; s < speakerCount; ++s)
                sumOfSquares += static_cast<double>(gains[s]) * gains[s];
            // Leaves out silent and muted sources and protects the division by sumOfSquares below.
            if (!(sumOfSquares > 0.0) || !(f > 0.0))
                continue;
            (mapping.estimated ? m.estimatedEnergy : m.measuredEnergy) += p * f;
            for (std::size_t s = 0; s < speakerCount; ++s)
            {
                // Dividing by the sum of squares makes the weights add up to f, so panning moves
                // energy but neither creates nor loses any. Gains of 0.6 and 0.2 have squares of
                // 0.36 and 0.04, which gives weights of 0.9 and 0.1 at f = 1.
                const double w = static_cast<double>(gains[s]) * gains[s] / sumOfSquares * f;
                const double e = p * w;
                if (!(e > 0.0))
                    continue;
                const std::size_t z = facts.zone[s];
                blockZones[z] += e;
                m.zonePerceptual[z] += pw * w;
                m.zoneBands[z][0] += w * low;
                m.zoneBands[z][1] += w * mid;
                m.zoneBands[z][2] += w * high;
                blockTotal += e;
                if (facts.left[s])
                {
                    m.leftEnergy += e;
                    m.leftPerceptual += pw * w;
                }
                else if (facts.right[s])
                {
                    m.rightEnergy += e;
                    m.rightPerceptual += pw * w;
                }
                if (static_cast<int>(s) == facts.centreIndex)
                    m.centreEnergy += e;
            }
        }
        for (std::size_t z = 0; z < blockZones.size(); ++z)
            m.zoneEnergy[z] += blockZones[z];
        // Rests on energy that reached a speaker: a block in which only muted objects pass the
        // gate is inactive, even though objectsSounding counts them.
        m.blockActive[b] = blockTotal > 0.0;
        m.heightActive[b] = blockTotal > 0.0 && blockZones[kHeight] > 0.01 * blockTotal;
    }
    return m;
}
} // namespace quillon
