/*
 * Checks the loudness weight given to a channel, starting from a bare direction, then from a
 * speaker's position, and finally for whole layouts and output choices. The weight depends on
 * whether the direction falls in a side zone, with the LFE flag overriding it. Layout and output
 * weights differ just for elevated speakers.
 */
#include "engine/channel_weights.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quillon
{
namespace
{
TEST(ChannelWeightFor, GivesTheSurroundWeightOnlyInsideItsZone)
{
    struct Case
    {
        float azimuth, elevation, weight;
    };
    // The zone includes its azimuth limits of 60 and 120 degrees on either side but excludes
    // elevations of 30 degrees up or down: (60, 29.9) gets 1.41 and (120, -30) gets 1.
    const Case cases[] = {
        {0, 0, 1.0f},    {30, 0, 1.0f},       {60, 29.9f, 1.41f}, {59.9f, 0, 1.0f},  {90, 0, 1.41f},
        {-90, 0, 1.41f}, {120, 0, 1.41f},     {-120, 0, 1.41f},   {120.1f, 0, 1.0f}, {120, -30, 1.0f},
        {90, 30, 1.0f},  {90, -29.9f, 1.41f}, {135, 0, 1.0f},     {180, 0, 1.0f},    {109.8f, 0, 1.41f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(channelWeightFor(c.azimuth, c.elevation), c.weight) << c.azimuth << ", " << c.elevation;
    // The weight is the figure 1.41, not the square root of two.
    EXPECT_EQ(channelWeightFor(90, 0), 1.41f);
}

TEST(ChannelWeightForSpeaker, TakesTheDirectionOfTheAdmPosition)
{
    // The LFE sits at the left side, where another speaker would get 1.41, so this shows that the
    // flag wins over the position.
    EXPECT_EQ(channelWeightForSpeaker(Speaker{"LFE", -1, 0, 0, true}), 0.0f);
    EXPECT_EQ(channelWeightForSpeaker(Speaker{"side", -1, 0, 0, false}), 1.41f);
    EXPECT_EQ(channelWeightForSpeaker(Speaker{"side", 1, 0, 0, false}), 1.41f);
    EXPECT_EQ(channelWeightForSpeaker(Speaker{"front", 0, 1, 0, false}), 1.0f);
    EXPECT_EQ(channelWeightForSpeaker(Speaker{"behind", 0, -1, 0, false}), 1.0f);
    // x = -1 with z = 1 is an elevation of 45 degrees, above the zone although the azimuth is 90.
    EXPECT_EQ(channelWeightForSpeaker(Speaker{"above side", -1, 0, 1, false}), 1.0f);
}

// The weights every layout gets from each rule: the immersive meters lower elevated speakers to 0.6025,
// the speaker meter of an output keeps them at 1.
TEST(ChannelWeights, OfEveryLayoutAndOutput)
{
    struct Case
    {
        std::string layout;
        std::vector<float> forLayout;
        std::vector<float> forOutput;
    };
    // The vectors are compared exactly, so even a neighbouring float value would fail.
    const float e = 0.60249996f; // 0.6025 as the meters hold it
    const std::vector<Case> cases = {
        {"Stereo", {1, 1}, {1, 1}},
        {"5.1", {1, 1, 1, 0, 1.41f, 1.41f}, {1, 1, 1, 0, 1.41f, 1.41f}},
        {"7.1", {1, 1, 1, 0, 1.41f, 1.41f, 1, 1}, {1, 1, 1, 0, 1.41f, 1.41f, 1, 1}},
        {"7.1.4", {1, 1, 1, 0, 1.41f, 1.41f, 1, 1, e, e, e, e}, {1, 1, 1, 0, 1.41f, 1.41f, 1, 1, 1, 1, 1, 1}},
        {"9.1.4",
         {1, 1, 1, 0, 1.41f, 1.41f, 1, 1, e, e, e, e, 1, 1},
         {1, 1, 1, 0, 1.41f, 1.41f, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    const auto outputs = outputChoices();
    // The output list has one more choice than there are layouts. It comes first, is weighted as
    // two plain channels below, and shifts the rest by one, hence outputs[i + 1].
    ASSERT_EQ(outputs.size(), cases.size() + 1);
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        EXPECT_EQ(channelWeightsForLayout(findSpeakerLayout(c.layout).speakers), c.forLayout) << c.layout;
        ASSERT_EQ(outputs[i + 1].label, c.layout);
        EXPECT_EQ(channelWeightsForOutput(outputs[i + 1]), c.forOutput) << c.layout;
    }
    EXPECT_EQ(channelWeightsForOutput(outputs[0]), (std::vector<float>{1, 1}));
    EXPECT_TRUE(channelWeightsForLayout({}).empty());
}
} // namespace
} // namespace quillon
