/*
 * Checks how a file's analysed tracks are turned into routes for a chosen output, and how objects
 * are matched to tracks. Most cases are tables of track rows with the routes expected, run through
 * buildRoutingPlan on a small geometry shared by the tests. A route names a speaker or an object,
 * or else gives a position to pan from, and the LFE may be dropped instead. Rows with the same
 * object ID use up that object's channels in order, so the order of the rows matters; the object
 * map and the channel picker are tested for the same rule.
 */
#include "engine/routing_plan.h"

#include <memory>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio_analysis.h"
#include "model/spatial_analysis.h"
#include "support/output_choice_labelled.h"

using namespace quillon;

namespace
{
constexpr TrackKind speakerKind = TrackKind::speaker, lfeKind = TrackKind::lfe, objectKind = TrackKind::object,
                    unrecognisedKind = TrackKind::unrecognised;

OutputChoice choiceNamed(const std::string& label)
{
    return quillon::testing::outputChoiceLabelled(label);
}

// The default position (0, 1, 0) is front centre, where a track without a better place is panned
// from. The braces fill RouteEntry by position, so the arguments must keep the order of its
// fields.
RouteEntry entry(std::int32_t track, std::int32_t speaker, std::int32_t object, float x = 0, float y = 1, float z = 0,
                 bool dropped = false)
{
    return RouteEntry{track, speaker, object, x, y, z, dropped};
}

ObjectTrack objectTrack(const char* id)
{
    ObjectTrack track;
    track.id = id;
    track.keyframes.push_back(ObjectKeyframe{});
    return track;
}

SpeakerPosition speakerPosition(const char* label, float x, float y, float z)
{
    SpeakerPosition position;
    position.label = label;
    position.x = x;
    position.y = y;
    position.z = z;
    return position;
}

/** A geometry of objects A (two channels), B (one) and a bed side-surround pair. */
std::shared_ptr<const SpatialAnalysis> geometry()
{
    auto g = std::make_shared<SpatialAnalysis>();
    // The two channels of AO_A are objects 0 and 2 with AO_B between them, so a search that
    // expects neighbouring channels would fail.
    g->objects = {objectTrack("AO_A"), objectTrack("AO_B"), objectTrack("AO_A")};
    // The second "Lss" has a position of its own, (5, 5, 5), so a route that took it instead of
    // the first would be noticed.
    g->speakers = {speakerPosition("Lss", -1, 0, 0), speakerPosition("Rss", 1, 0, 0), speakerPosition("Lss", 5, 5, 5)};
    return g;
}

AudioAnalysis analysisOf(std::vector<TrackRow> tracks)
{
    AudioAnalysis analysis;
    // Counted before the rows are moved away on the next line; afterwards the size could not be
    // relied on.
    analysis.channels = static_cast<std::int32_t>(tracks.size());
    analysis.tracks = std::move(tracks);
    return analysis;
}

std::vector<RouteEntry> routes(std::vector<TrackRow> tracks, std::shared_ptr<const SpatialAnalysis> spatial,
                               const OutputChoice& output)
{
    return buildRoutingPlan(analysisOf(std::move(tracks)), std::move(spatial), output).entries;
}
} // namespace

TEST(RoutingPlan, RoutesEveryKindOfTrack)
{
    const auto programme = geometry();
    struct Case
    {
        const char* what;
        std::vector<TrackRow> tracks;
        std::shared_ptr<const SpatialAnalysis> geometry;
        const char* output;
        std::vector<RouteEntry> expected;
    };
    // In the object case rows 0, 2 and 3 name AO_A: they get objects 0 and 2, and then nothing is
    // left, so row 3 has neither speaker nor object. In the unrecognised case on 5.1, index 3 is
    // the LFE and index 6 is past the last speaker, 5, so both are panned from front centre, while
    // 0 and 5 go to their speakers.
    const std::vector<Case> cases = {
        {"bed speakers go to their own speaker",
         {{0, speakerKind, "L", ""}, {1, speakerKind, "Rtr", ""}},
         programme,
         "7.1.4",
         {entry(0, 0, -1), entry(1, 11, -1)}},
        {"a speaker the layout lacks is panned from its bed position (the first of that label)",
         {{4, speakerKind, "Lss", ""}},
         programme,
         "5.1",
         {entry(4, -1, -1, -1, 0, 0)}},
        {"without a position, or without geometry, from front centre",
         {{4, speakerKind, "Ltf", ""}, {5, speakerKind, "Lss", ""}},
         nullptr,
         "5.1",
         {entry(4, -1, -1), entry(5, -1, -1)}},
        {"the LFE goes to the layout's LFE", {{3, lfeKind, "LFE", ""}}, programme, "5.1", {entry(3, 3, -1)}},
        {"the LFE is dropped on Stereo",
         {{3, lfeKind, "LFE", ""}},
         programme,
         "Stereo",
         {entry(3, -1, -1, 0, 1, 0, true)}},
        {"rows of one object take its channels in order; a row too many is panned from front centre",
         {{0, objectKind, "A", "AO_A"},
          {1, objectKind, "B", "AO_B"},
          {2, objectKind, "A", "AO_A"},
          {3, objectKind, "A", "AO_A"}},
         programme,
         "7.1.4",
         {entry(0, -1, 0), entry(1, -1, 1), entry(2, -1, 2), entry(3, -1, -1)}},
        {"objects are not found without geometry",
         {{0, objectKind, "A", "AO_A"}, {1, objectKind, "X", "AO_X"}},
         nullptr,
         "7.1.4",
         {entry(0, -1, -1), entry(1, -1, -1)}},
        {"unrecognised tracks go to the speaker of their index, never the LFE nor beyond the layout",
         {{0, unrecognisedKind, "Track 1", ""},
          {3, unrecognisedKind, "Track 4", ""},
          {5, unrecognisedKind, "Track 6", ""},
          {6, unrecognisedKind, "Track 7", ""}},
         programme,
         "5.1",
         {entry(0, 0, -1), entry(3, -1, -1), entry(5, 5, -1), entry(6, -1, -1)}},
    };
    // A route's track is the number in the row, not the row's place in the list: the single-row
    // cases expect 4 or 3, not 0.
    for (const Case& c : cases)
        EXPECT_EQ(routes(c.tracks, c.geometry, choiceNamed(c.output)), c.expected) << c.what;
}

TEST(RoutingPlan, BinauralRoutesOntoItsVirtualSpeakers)
{
    // Ltf is virtual speaker 8 and the LFE is 3. The LFE keeps its route although just two ears
    // are heard, unlike on Stereo, where it is dropped.
    const std::vector<RouteEntry> entries =
        routes({{0, speakerKind, "Ltf", ""}, {1, lfeKind, "LFE", ""}}, nullptr, outputChoices()[0]);
    EXPECT_EQ(entries, (std::vector<RouteEntry>{entry(0, 8, -1), entry(1, 3, -1)}));
}

TEST(RoutingPlan, ThePlanKeepsTheFileAndItsGeometry)
{
    const auto programme = geometry();
    AudioAnalysis analysis = analysisOf({{0, speakerKind, "L", ""}});
    // Differs from the single row on purpose: the plan must take the file's channel count, not the
    // number of rows.
    analysis.channels = 6;
    const RoutingPlan plan = buildRoutingPlan(analysis, programme, choiceNamed("5.1"));
    EXPECT_EQ(plan.fileChannelCount, 6);
    // Compares the pointers, so the plan must share the very geometry it was given; an equal copy
    // would fail.
    EXPECT_EQ(plan.spatial, programme);
    EXPECT_EQ(plan.entries, (std::vector<RouteEntry>{entry(0, 0, -1)}));
    EXPECT_EQ(buildRoutingPlan(analysisOf({}), nullptr, choiceNamed("5.1")).spatial, nullptr);
}

TEST(RoutingPlan, TrackOutputMapNamesTheFirstTrackOfEachObjectTrack)
{
    const auto programme = geometry();
    const AudioAnalysis analysis = analysisOf({{0, speakerKind, "L", ""},
                                               {1, objectKind, "A", "AO_A"},
                                               {2, objectKind, "A", "AO_A"},
                                               {3, objectKind, "B", "AO_B"},
                                               {4, objectKind, "B", "AO_B"}});
    // Indexed by object, with track numbers as values. Tracks 1 and 2 take the AO_A channels,
    // objects 0 and 2, and track 3 takes object 1. Track 4 finds no AO_B channel left and does not
    // replace track 3.
    EXPECT_EQ(trackOutputMap(analysis, programme), (std::vector<std::int32_t>{1, 3, 2}));
    // One entry per object even with no tracks, where -1 means that no track feeds it. Without
    // geometry the map is empty, so a caller has to check its size before indexing.
    EXPECT_EQ(trackOutputMap(analysisOf({}), programme), (std::vector<std::int32_t>{-1, -1, -1}));
    EXPECT_TRUE(trackOutputMap(analysis, nullptr).empty());
}

TEST(RoutingPlan, ObjectChannelPickerCountsUsesPerId)
{
    const std::vector<ObjectTrack> objects = {objectTrack("AO_1"), objectTrack("AO_2"), objectTrack("AO_1"),
                                              objectTrack("AO_1")};
    // The picker remembers how often an ID was asked for, so its answers depend on the calls
    // before: AO_1 stands at 0, 2 and 3 and yields them in that order, then -1.
    ObjectChannelPicker picker;
    EXPECT_EQ(picker.objectIndexFor("AO_1", objects), 0);
    EXPECT_EQ(picker.objectIndexFor("AO_2", objects), 1);
    EXPECT_EQ(picker.objectIndexFor("AO_1", objects), 2);
    // The failed lookup uses up no channel of AO_1, as the next call still gets 3.
    EXPECT_EQ(picker.objectIndexFor("ao_1", objects), -1) << "IDs match byte for byte";
    EXPECT_EQ(picker.objectIndexFor("AO_1", objects), 3);
    EXPECT_EQ(picker.objectIndexFor("AO_1", objects), -1);
    EXPECT_EQ(picker.objectIndexFor("AO_2", objects), -1);
    EXPECT_EQ(picker.objectIndexFor("AO_1", {}), -1);
}
