// The geometry of the real ADM files of the fixtures.

#include "model/object_activity.h"
#include "model/spatial_analysis.h"

#include "support/adm_documents.h"
#include "support/fixtures.h"
#include "support/heap_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace quillon;
using quillon::testing::fixturePath;

namespace
{
constexpr double degreesPerRadian = 180.0 / 3.141592653589793;

// Reads, parses and analyses a file in one go. GoogleTest's ASSERT macros need a function
// returning void, so failures are recorded with EXPECT and the work goes on: an unreadable file is
// parsed as an empty AdmData, and the caller's own checks run on the result.
SpatialAnalysis analysisOfFile(const std::filesystem::path& path)
{
    const auto data = readAdmData(path.string());
    EXPECT_TRUE(data.has_value()) << path;
    const ParsedAdm parsed = parseAdmXml(data.value_or(AdmData{}));
    EXPECT_EQ(parsed.error, "") << path;
    return buildSpatialAnalysis(parsed, 0.1f);
}

// The inverse of the polar conversion for the horizontal angle: x is negated because positive
// azimuth is to the left, so x = -1, y = 0 gives atan2(1, 0) = 90. The result lies from -180 to
// 180 and ignores z, so it also holds for raised positions.
double azimuthOf(float x, float y)
{
    return std::atan2(-x, y) * degreesPerRadian;
}

/** An object track as a reader of the file's axml expects it: name and azimuth of its first keyframe. */
struct ExpectedTrack
{
    std::string name;
    double azimuth;
};
} // namespace

// The noise source circles the listener once: 24 keyframes of 15 degrees make 360, one every half
// second.
TEST(SpatialAnalysisOfFiles, PannedNoiseStepsByFifteenDegrees)
{
    const auto path = fixturePath("adm-wav/eps/panned_noise_adm.wav");
    QUILLON_REQUIRE_FIXTURE(path);
    const SpatialAnalysis analysis = analysisOfFile(path);
    ASSERT_EQ(analysis.objects.size(), 1u);
    const ObjectTrack& noise = analysis.objects[0];
    EXPECT_EQ(noise.name, "Noise");
    EXPECT_EQ(noise.id, "AO_1001");
    ASSERT_EQ(noise.keyframes.size(), 24u);
    for (std::size_t k = 0; k < noise.keyframes.size(); ++k)
    {
        const ObjectKeyframe& keyframe = noise.keyframes[k];
        EXPECT_DOUBLE_EQ(keyframe.time, 0.5 * static_cast<double>(k));
        // Wraps the running angle into -180 to 180: keyframe 13 is at 195 degrees, which becomes
        // -165.
        const double expected = std::remainder(15.0 * static_cast<double>(k), 360.0);
        // The difference is wrapped once more because of the seam behind the listener: at keyframe
        // 12 the expected 180 may come back as nearly -180, a difference of about -360 that really
        // means 0.
        EXPECT_NEAR(std::remainder(azimuthOf(keyframe.x, keyframe.y) - expected, 360.0), 0.0, 1e-3) << k;
        EXPECT_NEAR(std::hypot(keyframe.x, keyframe.y), 1.0, 1e-6);
        EXPECT_EQ(keyframe.interpolationLength, 0.0); // jumpPosition without a length: jumps
        EXPECT_TRUE(keyframe.polar);
    }
    EXPECT_TRUE(noise.glitchTimes.empty());
    EXPECT_TRUE(analysis.speakers.empty());
    // Proximities are between pairs of objects, and a single object has none.
    EXPECT_TRUE(analysis.proximities.empty());
}

TEST(SpatialAnalysisOfFiles, JumpPositionCases)
{
    // One object in front at distances 20, 55 and 40 from 0, 1 and 2 s: its distance (y) at these times.
    struct Case
    {
        std::string file;
        std::vector<std::pair<double, double>> distances;
    };
    // Midway values are plain averages: 1.5 s in the first file is halfway from 20 to 55, so 37.5,
    // and 2.5 s is halfway from 55 to 40, so 47.5. With 0.3 s of interpolation the same 37.5 is
    // reached at 1.15 s. In the last file 1.5 s lies halfway from 55 to 20, again 37.5. The query
    // at 3.5 s checks that the last position is held.
    const std::vector<Case> cases = {
        // No jumpPosition: each block moves over its whole duration of 1 s.
        {"jp_1_no_jump_position.wav", {{0.5, 20}, {1.0, 20}, {1.5, 37.5}, {2.0, 55}, {2.5, 47.5}, {3.5, 40}}},
        // jumpPosition without interpolation: jumps at the block start.
        {"jp_2_jump_position_no_interpolate.wav", {{0.5, 20}, {0.999, 20}, {1.0, 55}, {1.5, 55}, {2.0, 40}}},
        // jumpPosition with 0.3 s of interpolation.
        {"jp_3_jump_position_interpolate.wav", {{1.0, 20}, {1.15, 37.5}, {1.3, 55}, {1.5, 55}, {2.15, 47.5}}},
        // Zero-length blocks: jump to 60, 55 and 60 at 0, 1 and 2 s, then move to 20 over the next second.
        {"jp_4_zero_length.wav", {{0.0, 60}, {0.5, 40}, {1.0, 55}, {1.5, 37.5}, {2.0, 60}, {2.5, 40}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        const auto path = fixturePath("adm-wav/eps/" + c.file);
        QUILLON_REQUIRE_FIXTURE(path);
        const SpatialAnalysis analysis = analysisOfFile(path);
        ASSERT_EQ(analysis.objects.size(), 1u);
        EXPECT_TRUE(analysis.objects[0].glitchTimes.empty());
        for (const auto& [t, distance] : c.distances)
        {
            ObjectKeyframe state;
            ASSERT_TRUE(analysis.objects[0].stateAt(t, state)) << t;
            // At distances around 55 neighbouring float values are about 4e-6 apart, so the
            // tolerance is wider than the 1e-6 used for unit distances.
            EXPECT_NEAR(state.y, distance, 1e-4) << "at " << t << " s";
            EXPECT_NEAR(state.x, 0.0, 1e-4);
        }
    }
}

// Checks which tracks come out when objects and packs refer to each other, and in which order: a
// parent's own channel comes before that of its child.
TEST(SpatialAnalysisOfFiles, NestedObjectsAndPacks)
{
    struct Case
    {
        std::string file;
        std::vector<ExpectedTrack> tracks;
        std::vector<std::string> speakers;
    };
    // Sharing is what sets the counts apart. A child object reached from two parents gives one
    // track (nesting6), while a pack or channel used by two objects gives one track for each
    // object (nesting7 and nesting8).
    const std::vector<Case> cases = {
        // The channel of the nested pack has its trajectory too.
        {"nesting1-1ao_with_1pf_reffing_1pf.wav", {{"audObj", -45}, {"audObj", 45}}, {}},
        {"nesting1b-same_for_directspeakers.wav", {}, {"1st CF (parent pack)", "2nd CF (child pack)"}},
        {"nesting2-1ao_with_2pf_each_with_1cf.wav", {{"audObj", -45}, {"audObj", 45}}, {}},
        {"nesting3-1ao_reffing_2ao_each_with_1pf_with_1cf.wav", {{"Child AO 1", -45}, {"Child AO 2", 45}}, {}},
        {"nesting4-1ao_reffing_1ao_both_with_1pf_with_1cf.wav", {{"Parent AO", -45}, {"Child AO", 45}}, {}},
        {"nesting5-1ao_with_1pf_with_2cf.wav", {{"audObj", -45}, {"audObj", 45}}, {}},
        {"nesting6-2ao_both_reffing_1ao_with_1pf_with_1cf.wav", {{"Child AO", 0}}, {}},
        {"nesting6b-2ao_parents_1ao_child_shared_and_1ao_child_with_one_parent.wav",
         {{"Shared Child AO", 90}, {"Child of AO 2", -90}},
         {}},
        {"nesting7-2ao_with_1pf_each_reffing_same_1cf.wav", {{"1st AO", 0}, {"2nd AO", 0}}, {}},
        {"nesting8-2ao_reffing_same_1pf_with_1cf.wav", {{"1st AO", 0}, {"2nd AO", 0}}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        const auto path = fixturePath("adm-wav/eps/" + c.file);
        QUILLON_REQUIRE_FIXTURE(path);
        const SpatialAnalysis analysis = analysisOfFile(path);
        // Both lists are indexed together below, so a wrong count has to end the test here.
        ASSERT_EQ(analysis.objects.size(), c.tracks.size());
        for (std::size_t i = 0; i < c.tracks.size(); ++i)
        {
            const ObjectKeyframe& k = analysis.objects[i].keyframes.front();
            EXPECT_EQ(analysis.objects[i].name, c.tracks[i].name);
            EXPECT_NEAR(azimuthOf(k.x, k.y), c.tracks[i].azimuth, 1e-3) << c.tracks[i].name;
        }
        std::vector<std::string> speakers;
        for (const auto& speaker : analysis.speakers)
            speakers.push_back(speaker.label);
        EXPECT_EQ(speakers, c.speakers);
        EXPECT_EQ(analysis.lfeCount, 0);
        const std::size_t n = c.tracks.size();
        // One entry for each unordered pair of tracks: two tracks give 1, one or none gives 0.
        EXPECT_EQ(analysis.proximities.size(), n * (n > 0 ? n - 1 : 0) / 2);
    }
}

TEST(SpatialAnalysisOfFiles, EarTestFileJumpsToTheRightSpeaker)
{
    const auto path = fixturePath("adm-wav/ear/test_bwf.wav");
    QUILLON_REQUIRE_FIXTURE(path);
    const SpatialAnalysis analysis = analysisOfFile(path);
    ASSERT_EQ(analysis.objects.size(), 2u);
    const ObjectTrack& jumping = analysis.objects[0];
    EXPECT_EQ(jumping.id, "AO_1001");
    ASSERT_EQ(jumping.keyframes.size(), 2u);
    EXPECT_TRUE(jumping.glitchTimes.empty());

    float x = 0, y = 0, z = 0;
    // The expected position is made with the same conversion as the track's, which is why x and y
    // can be compared exactly further down.
    polarToCartesian(-30.0f, 0.0f, 1.0f, x, y, z); // M-030
    ObjectKeyframe state;
    ASSERT_TRUE(jumping.stateAt(0.0, state));
    EXPECT_NEAR(state.x, 0.0f, 1e-6);
    EXPECT_NEAR(state.y, 1.0f, 1e-6);
    // One microsecond early is well outside the nanosecond tolerance of stateAt, so this query
    // still belongs to the first keyframe.
    ASSERT_TRUE(jumping.stateAt(0.125 - 1e-6, state));
    EXPECT_NEAR(state.x, 0.0f, 1e-6); // still front centre just before 1/8 s
    ASSERT_TRUE(jumping.stateAt(0.125, state));
    EXPECT_EQ(state.x, x);
    EXPECT_EQ(state.y, y);
    // Well after the jump the object stays at the right speaker.
    ASSERT_TRUE(jumping.stateAt(0.24, state));
    EXPECT_EQ(state.x, x);

    const ObjectTrack& topLeft = analysis.objects[1];
    EXPECT_EQ(topLeft.id, "AO_1002");
    ASSERT_EQ(topLeft.keyframes.size(), 1u);
    EXPECT_NEAR(azimuthOf(topLeft.keyframes[0].x, topLeft.keyframes[0].y), 30.0, 1e-3);
    // A height of 0.5 at distance 1 corresponds to an elevation of 30 degrees.
    EXPECT_NEAR(topLeft.keyframes[0].z, 0.5f, 1e-6);

    ASSERT_EQ(analysis.speakers.size(), 2u);
    EXPECT_EQ(analysis.speakers[0].label, "Rtf"); // U-030
    EXPECT_EQ(analysis.speakers[0].longName, "Right Top Front");
    EXPECT_NEAR(analysis.speakers[0].z, 0.5f, 1e-6);
    EXPECT_EQ(analysis.speakers[1].label, "M+045"); // not in the table; its bounds are not its position
    EXPECT_EQ(analysis.speakers[1].longName, "");
    EXPECT_NEAR(azimuthOf(analysis.speakers[1].x, analysis.speakers[1].y), 45.0, 1e-3);
    // The LFE channel is only counted; the two entries in the speaker list are the others.
    EXPECT_EQ(analysis.lfeCount, 1);

    ASSERT_EQ(analysis.proximities.size(), 1u);
    EXPECT_EQ(analysis.proximities[0].objectA, "unnamed");
    EXPECT_EQ(analysis.proximities[0].objectB, "unnamed");
}

// Checks rules that hold for any document, without knowing what the files contain.
TEST(SpatialAnalysisOfFiles, EveryRealFileBuildsAConsistentRecord)
{
    const auto files = quillon::testing::realAdmFiles();
    if (files.empty())
        GTEST_SKIP() << "fixture not available: " << fixturePath("adm-wav");
    for (const auto& [path, data] : files)
    {
        SCOPED_TRACE(path.string());
        const SpatialAnalysis analysis = buildSpatialAnalysis(parseAdmXml(data), 0.1f);
        for (const auto& track : analysis.objects)
        {
            // Ends the test on an empty track, since the next line reads the first keyframe.
            ASSERT_FALSE(track.keyframes.empty());
            // A spike is a departure from an earlier keyframe, so the first one can't be part of
            // it.
            EXPECT_FALSE(track.keyframes.front().glitch);
            for (std::size_t k = 1; k < track.keyframes.size(); ++k)
                EXPECT_LE(track.keyframes[k - 1].time, track.keyframes[k].time);
        }
        const std::size_t n = analysis.objects.size();
        EXPECT_EQ(analysis.proximities.size(), n * (n > 0 ? n - 1 : 0) / 2);
        int close = 0;
        for (std::size_t i = 0; i < analysis.proximities.size(); ++i)
        {
            close += analysis.proximities[i].close ? 1 : 0;
            if (i > 0)
            {
                // Pairs are sorted with the smallest gap first.
                EXPECT_LE(analysis.proximities[i - 1].gap, analysis.proximities[i].gap);
            }
        }
        // The stored total has to agree with the flags on the pairs, which are counted here one by
        // one.
        EXPECT_EQ(analysis.closePairs, close);
    }
}

TEST(SpatialAnalysisOfFiles, HostileDocumentsGiveABoundedPartialRecord)
{
    // Small documents that reach one Objects channel through many objects and references: the geometry made of
    // them stays within a few times the document's own blocks, and says that it is partial.
    for (const char* name : {"hostile/repeated-references.xml", "hostile/nested-packs.xml"})
    {
        SCOPED_TRACE(name);
        const auto path = fixturePath(name);
        QUILLON_REQUIRE_FIXTURE(path);
        const ParsedAdm parsed = parseAdmXml(quillon::testing::admDataWithAxml(quillon::testing::readWholeFile(path)));
        // Without an error there is a document, which the loop below dereferences.
        ASSERT_EQ(parsed.error, "");
        std::size_t blocks = 0;
        // The number of blocks really present in the document, each counted once however often its
        // channel is referenced. It is the measure for the keyframe limit below.
        for (const auto& channel : parsed.document->audioChannelFormats())
            blocks += channel.objectsBlocks.size();

        // Memory already in use, mostly the parsed document, is taken off the peak so that only
        // the analysis is measured.
        const std::size_t heapBefore = quillon::testing::heapCounts().live;
        // Both results are declared outside the measured code because they are checked after it.
        SpatialAnalysis analysis;
        std::vector<ActiveObjectCount> counts;
        const auto heap = quillon::testing::heapCountsOf(
            [&]
            {
                analysis = buildSpatialAnalysis(parsed, 0.1f);
                counts = activeObjectCounts(analysis);
            });
        // The analysis and the activity counts together may add at most 64 MiB at their peak.
        EXPECT_LT(heap.peak - heapBefore, std::size_t{64} << 20);

        EXPECT_TRUE(analysis.partial);
        std::size_t keyframes = 0;
        for (const auto& track : analysis.objects)
            keyframes += track.keyframes.size();
        // Partial must not mean empty: some geometry has to remain.
        EXPECT_GT(keyframes, 0u);
        // The limit grows with the document's blocks but never falls below a fixed minimum, so a
        // small document is not cut short merely for having few blocks.
        EXPECT_LE(keyframes,
                  std::max<std::size_t>(SpatialLimits{}.minKeyframes, SpatialLimits{}.keyframesPerBlock * blocks));
        const std::size_t n = analysis.objects.size();
        // Here n is at least 1, since keyframes were found above, so n - 1 can't wrap around.
        EXPECT_EQ(analysis.proximities.size(), n * (n - 1) / 2);
        // The count of active objects changes at most once per keyframe, which keeps this list
        // within the same bound.
        EXPECT_LE(counts.size(), keyframes);
        ASSERT_FALSE(counts.empty());
        // The last entry counts every track that was kept, so objects stay active to the end.
        EXPECT_EQ(counts.back().count, static_cast<std::int32_t>(n));
    }
}
