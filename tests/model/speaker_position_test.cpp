/*
 * Checks how speakerPositionFor turns a DirectSpeakers block and its channel's name into a label,
 * a long name and coordinates, and when it declines to place the speaker. The first test feeds
 * blocks from the two helpers through a table of cases; the second checks that isLfe() and
 * startsWithLfe() agree on the same labels. No state passes between cases, as each fills its own
 * SpeakerPosition.
 */
#include "model/speaker_position.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace quillon;

namespace
{
adm::DirectSpeakersBlock speakerBlock(std::vector<std::string> labels, adm::Position position)
{
    adm::DirectSpeakersBlock block;
    block.speakerLabels = std::move(labels);
    block.position = position;
    return block;
}

adm::Position polar(float azimuth, float elevation, std::optional<float> distance = std::nullopt)
{
    return adm::SphericalPosition{azimuth, elevation, distance};
}
} // namespace

TEST(SpeakerPositionFor, LabelsLongNamesAndPositions)
{
    struct Case
    {
        std::vector<std::string> labels;
        std::string channelName;
        adm::Position position;
        bool placed;
        std::string label, longName;
        float x, y, z;
    };
    // The distance scales the unit vector: azimuth -110 at distance 2 gives x = 2 sin 110 = 1.879
    // and y = 2 cos 110 = -0.684. RC_ is stripped without looking up the rest, so RC_M+030 stays
    // M+030 and has no long name.
    const std::vector<Case> cases = {
        {{"M+030"}, "FrontLeft", polar(30, 0), true, "L", "Left", -0.5f, 0.8660254f, 0},
        {{"urn:itu:bs:2051:0:speaker:U+045"},
         "",
         polar(45, 30),
         true,
         "Ltf",
         "Left Top Front",
         -0.6123724f,
         0.6123724f,
         0.5f},
        {{"M-110", "Rs"}, "", polar(-110, 0, 2.0f), true, "Rs", "Right Surround", 1.8793852f, -0.6840403f, 0},
        {{"RC_Lss"}, "", adm::CartesianPosition{-1, 0, std::nullopt}, true, "Lss", "Left Side Surround", -1, 0, 0},
        {{"RC_M+030"}, "", adm::CartesianPosition{-1, 1, 0.5f}, true, "M+030", "", -1, 1, 0.5f},
        {{}, "FrontCentre", polar(0, 0), true, "FrontCentre", "", 0, 1, 0},
        {{"m+030"}, "", polar(30, 0), true, "m+030", "", -0.5f, 0.8660254f, 0},
        // LFE channels are never placed, by their normalised or their raw label.
        {{"LFE1"}, "", polar(0, -30), false, "LFE", "Low Frequency", 0, 0, 0},
        {{"lfe"}, "", polar(0, -30), false, "lfe", "", 0, 0, 0},
        {{"RC_LFE"}, "", polar(0, -30), false, "LFE", "Low Frequency", 0, 0, 0},
        {{}, "LFE", polar(0, -30), false, "LFE", "Low Frequency", 0, 0, 0},
        // No position: not placed.
        {{"M+110"}, "", std::monostate{}, false, "Ls", "Left Surround", 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        const std::string raw = c.labels.empty() ? "(none)" : c.labels.front();
        SCOPED_TRACE(raw);
        SpeakerPosition sp;
        // The caller sets objectName; the function must leave it as it is, placed or not.
        sp.objectName = "Bed";
        EXPECT_EQ(speakerPositionFor(speakerBlock(c.labels, c.position), c.channelName, sp), c.placed);
        EXPECT_EQ(sp.label, c.label);
        EXPECT_EQ(sp.longName, c.longName);
        EXPECT_EQ(sp.objectName, "Bed");
        // Label and long name are filled in even when the result is false, but x, y and z are then
        // not compared: the zeros in those rows are fillers.
        if (!c.placed)
            continue;
        EXPECT_NEAR(sp.x, c.x, 1e-6);
        EXPECT_NEAR(sp.y, c.y, 1e-6);
        EXPECT_NEAR(sp.z, c.z, 1e-6);
    }
}

TEST(SpeakerPositionIsLfe, FirstThreeBytesUpperCased)
{
    // The text must begin with the three letters, so xLFE fails here, although containsLfe in the
    // track table finds them anywhere.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"LFE", true}, {"LFE2", true},  {"lfe1", true}, {"Lfe", true},  {"LF", false},
        {"", false},   {"xLFE", false}, {"L", false},   {"LFX", false},
    };
    for (const auto& [label, lfe] : cases)
    {
        SpeakerPosition sp;
        sp.label = label;
        EXPECT_EQ(sp.isLfe(), lfe) << label;
        EXPECT_EQ(startsWithLfe(label), lfe) << label;
    }
}
