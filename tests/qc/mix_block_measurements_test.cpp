#include "qc/mix_block_measurements.h"

#include "support/mix_inputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace quillon;
using quillon::testing::analysisOfTracks;
using quillon::testing::bedRows714;
using quillon::testing::objectAt;
using quillon::testing::trackRow;

constexpr std::size_t kFront = enumIndex(SpeakerZone::Front);
constexpr std::size_t kSurround = enumIndex(SpeakerZone::Surround);
constexpr std::size_t kHeight = enumIndex(SpeakerZone::Height);
constexpr std::size_t kLfe = enumIndex(SpeakerZone::Lfe);

MixMeasurements measure(const AudioAnalysis& audio, const SpatialAnalysis& spatial = {})
{
    return measureMixBlocks(spatial, audio, MixAnalysisThresholds{});
}

TEST(MixBlockMeasurements, ABedAloneIsMeasuredSpeakerBySpeaker)
{
    // Every bed track at -20 dB (power 0.01) for ten blocks: 0.1 per track.
    const auto m = measure(analysisOfTracks(bedRows714(), 10, -20.0f));
    EXPECT_EQ(m.bedTrackCount, 11);
    EXPECT_EQ(m.lfeTrackCount, 1);
    EXPECT_EQ(m.objectTrackCount, 0);
    EXPECT_EQ(m.otherTrackCount, 0);
    EXPECT_EQ(m.estimatedEnergy, 0.0);
    EXPECT_DOUBLE_EQ(m.measuredEnergy, m.totalEnergy());
    EXPECT_EQ(m.estimatedKind(), MeasurementKind::Measured);
    EXPECT_NEAR(m.zoneEnergy[kFront], 0.3, 1e-12);    // L R C
    EXPECT_NEAR(m.zoneEnergy[kSurround], 0.4, 1e-12); // Lss Rss Lrs Rrs
    EXPECT_NEAR(m.zoneEnergy[kHeight], 0.4, 1e-12);   // Ltf Rtf Ltr Rtr
    EXPECT_NEAR(m.zoneEnergy[kLfe], 0.1, 1e-12);
    EXPECT_NEAR(m.leftEnergy, 0.5, 1e-12); // L Lss Lrs Ltf Ltr
    EXPECT_NEAR(m.rightEnergy, 0.5, 1e-12);
    EXPECT_NEAR(m.centreEnergy, 0.1, 1e-12);
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_NEAR(m.trackEnergy[i], 0.1, 1e-12) << i;
    const auto blocks = m.blockSummary();
    EXPECT_EQ(blocks.activeBlocks, 10u);
    EXPECT_EQ(blocks.heightActiveShare, 1.0);
    EXPECT_EQ(blocks.objectsMean, 0.0);
    EXPECT_EQ(blocks.objectsMax, 0);
    // Without K-weighted series the perceptual sums follow the raw ones and are not judged.
    EXPECT_FALSE(m.perceptualAvailable);
    EXPECT_DOUBLE_EQ(m.zoneShare(SpeakerZone::Height), m.rawZoneShare(SpeakerZone::Height));
}

TEST(MixBlockMeasurements, ABedTrackOutsideTheLayoutIsPannedFromItsPosition)
{
    const std::vector<TrackRow> rows = {trackRow(0, TrackKind::speaker, "L"), trackRow(1, TrackKind::speaker, "Lw")};
    auto audio = analysisOfTracks(rows, 4);
    audio.levelSeries[1].assign(4, -10.0f);

    SpatialAnalysis spatial;
    spatial.speakers.push_back(SpeakerPosition{"Lw", "Left Wide", "Bed", -1.0f, 0.6f, 0.0f});
    const auto placed = measure(audio, spatial);
    EXPECT_TRUE(placed.mappings[1].estimated);
    EXPECT_EQ(placed.mappings[1].speaker, -1);
    EXPECT_DOUBLE_EQ(placed.estimatedEnergy, placed.totalEnergy());
    EXPECT_EQ(placed.estimatedKind(), MeasurementKind::Estimated);
    // Between L and Lss at ear level: both ear-level zones, no height, mostly on the left.
    EXPECT_GT(placed.zoneEnergy[kFront], 0.0);
    EXPECT_GT(placed.zoneEnergy[kSurround], 0.0);
    EXPECT_EQ(placed.zoneEnergy[kHeight], 0.0);
    EXPECT_GT(placed.leftEnergy, 10.0 * placed.rightEnergy);

    // Without a position it is panned from the front centre: symmetric, mostly on C.
    const auto unplaced = measure(audio);
    EXPECT_EQ(unplaced.zoneEnergy[kHeight], 0.0);
    EXPECT_NEAR(unplaced.leftEnergy, unplaced.rightEnergy, 1e-9 * unplaced.totalEnergy());
    EXPECT_GT(unplaced.centreEnergy, 0.5 * unplaced.totalEnergy());
}

TEST(MixBlockMeasurements, BlocksAtTheEnergyGateCountNothing)
{
    struct Case
    {
        float levelDb;
        bool counts;
    };
    for (const Case c : {Case{-70.0f, false}, Case{-69.9f, true}, Case{-1000.0f, false}, Case{-999.0f, false}})
    {
        const auto m = measure(analysisOfTracks(bedRows714(), 3, c.levelDb));
        EXPECT_EQ(m.totalEnergy() > 0.0, c.counts) << c.levelDb;
        EXPECT_EQ(m.trackEnergy[0] > 0.0, c.counts) << c.levelDb;
        EXPECT_EQ(m.blockActive[1], c.counts) << c.levelDb;
        EXPECT_EQ(m.blockSummary().activeBlocks, c.counts ? 3u : 0u) << c.levelDb;
    }
}

TEST(MixBlockMeasurements, UnrecognisedTracksGoToTheirOwnSpeakerOrToTheCentre)
{
    std::vector<TrackRow> rows;
    for (int i = 0; i < 14; ++i)
        rows.push_back(trackRow(i, TrackKind::unrecognised, "Track " + std::to_string(i + 1)));
    const auto m = measure(analysisOfTracks(rows, 1, -20.0f));
    EXPECT_EQ(m.otherTrackCount, 14);
    struct Case
    {
        int track;
        int speaker;
    };
    // 7.1.4 order: L R C LFE Lss Rss Lrs Rrs Ltf Rtf Ltr Rtr; the LFE and tracks beyond the layout go to C.
    for (const Case c : {Case{0, 0}, Case{2, 2}, Case{3, 2}, Case{4, 4}, Case{11, 11}, Case{12, 2}, Case{13, 2}})
    {
        EXPECT_EQ(m.mappings[c.track].speaker, c.speaker) << c.track;
        EXPECT_TRUE(m.mappings[c.track].estimated) << c.track;
        EXPECT_FALSE(m.mappings[c.track].isLfe) << c.track;
    }
    // Nothing of theirs reaches the LFE, and everything is estimated.
    EXPECT_EQ(m.zoneEnergy[kLfe], 0.0);
    EXPECT_DOUBLE_EQ(m.estimatedEnergy, m.totalEnergy());
}

TEST(MixBlockMeasurements, ObjectRowsTakeTheTracksOfTheirObjectInOrder)
{
    SpatialAnalysis spatial;
    spatial.objects = {objectAt("AO_1001", -1.0f, 1.0f, 0.0f), objectAt("AO_1002", 0.0f, 1.0f, 0.0f),
                       objectAt("AO_1001", 1.0f, 1.0f, 0.0f)};
    const std::vector<TrackRow> rows = {
        trackRow(0, TrackKind::object, "Stereo", "AO_1001"), trackRow(1, TrackKind::object, "Stereo", "AO_1001"),
        trackRow(2, TrackKind::object, "Stereo", "AO_1001"), trackRow(3, TrackKind::object, "Lost", "AO_1009"),
        trackRow(4, TrackKind::object, "Mono", "AO_1002"),
        // Rows naming tracks the file does not have are left out.
        trackRow(5, TrackKind::speaker, "L"), trackRow(-1, TrackKind::lfe, "LFE")};
    auto audio = analysisOfTracks(rows, 2, -20.0f);
    audio.channels = 5;
    audio.levelSeries.resize(5);
    const auto m = measure(audio, spatial);
    ASSERT_EQ(m.mappings.size(), 5u);
    EXPECT_EQ(m.mappings[0].object, 0);
    EXPECT_EQ(m.mappings[1].object, 2); // the second row of the object takes its second track
    EXPECT_EQ(m.mappings[2].object, -1);
    EXPECT_EQ(m.mappings[3].object, -1);
    EXPECT_EQ(m.mappings[4].object, 1);
    EXPECT_EQ(m.objectTrackCount, 5);
    EXPECT_EQ(m.bedTrackCount, 0);
    EXPECT_EQ(m.lfeTrackCount, 0);
    // Rows without a trajectory are panned from the front centre at full gain but do not count as sounding.
    EXPECT_EQ(m.objectsSounding[0], 3);
    EXPECT_NEAR(m.trackEnergy[2], 0.02, 1e-12);
    EXPECT_NEAR(m.estimatedEnergy, 5 * 0.02, 1e-12);
}

TEST(MixBlockMeasurements, AnObjectBeforeItsFirstKeyframeStandsAtIt)
{
    const std::vector<TrackRow> rows = {trackRow(0, TrackKind::object, "Bird", "AO_1001")};
    const auto audio = analysisOfTracks(rows, 3, -20.0f); // blocks at 0.05, 0.15, 0.25 s
    SpatialAnalysis late;
    late.objects = {objectAt("AO_1001", -1.0f, 0.5f, 1.0f, 5.0)};
    SpatialAnalysis fromStart;
    fromStart.objects = {objectAt("AO_1001", -1.0f, 0.5f, 1.0f, 0.0)};
    const auto before = measure(audio, late);
    const auto placed = measure(audio, fromStart);
    EXPECT_GT(before.zoneEnergy[kHeight], 0.9 * before.totalEnergy());
    for (std::size_t z = 0; z < 4; ++z)
        EXPECT_EQ(before.zoneEnergy[z], placed.zoneEnergy[z]) << z;

    // Without any keyframe it stands at the origin, at ear level: nothing on the heights.
    SpatialAnalysis empty;
    empty.objects = {ObjectTrack{"AO_1001", "Bird", {}, {}, 1.0f, false}};
    const auto origin = measure(audio, empty);
    EXPECT_EQ(origin.zoneEnergy[kHeight], 0.0);
    EXPECT_NEAR(origin.totalEnergy(), 0.03, 1e-12);
    EXPECT_EQ(origin.objectsSounding[0], 1);
}

TEST(MixBlockMeasurements, SourcesAtOrBelowEarLevelFeedNoHeightSpeaker)
{
    struct Case
    {
        float z;
        bool heights;
    };
    for (const Case c : {Case{0.0f, false}, Case{-0.5f, false}, Case{0.01f, true}, Case{1.0f, true}})
    {
        SpatialAnalysis spatial;
        spatial.objects = {objectAt("AO_1001", -1.0f, 0.5f, c.z)};
        const auto m = measure(analysisOfTracks({trackRow(0, TrackKind::object, "O", "AO_1001")}, 1, -20.0f), spatial);
        EXPECT_EQ(m.zoneEnergy[kHeight] > 0.0, c.heights) << c.z;
        // The energy is kept whole, only spread elsewhere.
        EXPECT_NEAR(m.totalEnergy(), 0.01, 1e-12) << c.z;
    }
}

TEST(MixBlockMeasurements, ObjectGainsScaleTheEnergyAndMutedObjectsOnlyCount)
{
    const std::vector<TrackRow> rows = {trackRow(0, TrackKind::object, "O", "AO_1001"),
                                        trackRow(1, TrackKind::speaker, "C")};
    auto audio = analysisOfTracks(rows, 4, -20.0f);
    audio.levelSeries[1] = {-1000.0f, -1000.0f, -20.0f, -20.0f};

    SpatialAnalysis spatial;
    spatial.objects = {objectAt("AO_1001", 0.0f, 1.0f, 0.0f)};
    spatial.objects[0].gain = 0.5f;
    spatial.objects[0].keyframes[0].gain = 0.5f;
    const auto quiet = measure(audio, spatial);
    EXPECT_NEAR(quiet.estimatedEnergy, 4 * 0.01 / 16.0, 1e-12); // (0.5 x 0.5)^2
    EXPECT_NEAR(quiet.trackEnergy[0], 0.04, 1e-12);             // the track's own energy stays whole

    spatial.objects[0].muted = true;
    const auto muted = measure(audio, spatial);
    EXPECT_EQ(muted.estimatedEnergy, 0.0);
    EXPECT_EQ(muted.objectsSounding, (std::vector<std::int32_t>{1, 1, 1, 1}));
    // Only the blocks where C sounds are active; the muted object counts in each of them.
    EXPECT_EQ(muted.blockActive, (std::vector<bool>{false, false, true, true}));
    const auto blocks = muted.blockSummary();
    EXPECT_EQ(blocks.activeBlocks, 2u);
    EXPECT_EQ(blocks.objectsMean, 1.0);
    EXPECT_EQ(blocks.objectsMax, 1);
}

TEST(MixBlockMeasurements, SeriesCountOnlyWhenEveryTrackHasOne)
{
    auto audio = analysisOfTracks(bedRows714(), 2, -20.0f);
    quillon::testing::addWeightedSeries(audio, 1.0f, 3.0f, 10.0f);
    const auto full = measure(audio);
    EXPECT_TRUE(full.perceptualAvailable);
    EXPECT_TRUE(full.bandsAvailable);
    // Low 10^-0.3, high 10^-1, mid the rest of the block power.
    const auto shares = full.bandShares();
    EXPECT_NEAR(shares[kFront][0], 0.501187, 1e-6);
    EXPECT_NEAR(shares[kFront][2], 0.1, 1e-12);
    EXPECT_NEAR(shares[kFront][1], 1.0 - 0.501187 - 0.1, 1e-6);

    audio.perceptualSeries.pop_back();
    audio.highBandSeries.pop_back();
    const auto partial = measure(audio);
    EXPECT_FALSE(partial.perceptualAvailable);
    EXPECT_FALSE(partial.bandsAvailable);
    EXPECT_EQ(partial.bandShares()[kFront][0], 0.0);
}

TEST(MixBlockMeasurements, HeightsAreActiveAboveOnePercentOfTheBlock)
{
    // C at -20 dB in every block. Ltf at -40 dB holds 0.0001 of a block total of 0.0101 (the heights count in
    // the total): just below 1 %. At -39.9 dB it is just above; silent, nothing.
    std::vector<TrackRow> rows = {trackRow(0, TrackKind::speaker, "C"), trackRow(1, TrackKind::speaker, "Ltf")};
    auto audio = analysisOfTracks(rows, 3, -20.0f);
    audio.levelSeries[1] = {-40.0f, -39.9f, -1000.0f};
    const auto m = measure(audio);
    EXPECT_EQ(m.heightActive, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(m.blockActive, (std::vector<bool>{true, true, true}));
    EXPECT_NEAR(m.blockSummary().heightActiveShare, 1.0 / 3.0, 1e-12);
}

TEST(MixBlockMeasurements, UsableAudioNeedsOneLevelSeriesPerTrack)
{
    auto audio = analysisOfTracks(bedRows714(), 2, -20.0f);
    EXPECT_TRUE(mixAudioUsable(audio));
    audio.levelSeries.pop_back();
    EXPECT_FALSE(mixAudioUsable(audio));
    audio = analysisOfTracks(bedRows714(), 2, -20.0f);
    audio.ok = false;
    EXPECT_FALSE(mixAudioUsable(audio));
    EXPECT_FALSE(mixAudioUsable(analysisOfTracks({}, 2)));
}
} // namespace
