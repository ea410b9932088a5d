/*
 * Checks the gains with which a layout spreads a point source over its speakers according to
 * distance. The squares of the gains must add up to one, an LFE must stay silent, and input from
 * which no gain can be made must give zeros instead of NaN.
 */
#include "engine/speaker_layouts.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

using namespace quillon;

namespace
{
std::vector<float> gainsOf(const SpeakerLayout& layout, float x, float y, float z)
{
    // Prefilled with -1, a value no test accepts, so a slot that `distanceGains` leaves unwritten
    // is noticed.
    std::vector<float> gains(layout.speakers.size(), -1.0f);
    // Both trailing arguments are the same for every source tested through this helper; the
    // expected figures below hold for these values.
    layout.distanceGains(x, y, z, gains.data(), 12.0f, 0.12f);
    return gains;
}

float powerOf(const std::vector<float>& gains)
{
    float sum = 0.0f;
    for (float g : gains)
        sum += g * g;
    return sum;
}
} // namespace

TEST(DistanceGains, FiveOneGainsOfKnownSources)
{
    const SpeakerLayout layout = findSpeakerLayout("5.1");
    struct Case
    {
        const char* what;
        float x, y, z;
        std::vector<float> expected; // L R C LFE Ls Rs
        float tolerance;             // 0.0145: at most 0.014 to three places
    };
    const std::vector<Case> cases = {
        {"left side (a side surround 5.1 lacks)", -1, 0, 0, {0.141f, 0.029f, 0.071f, 0, 0.986f, 0.035f}, 0.0005f},
        {"exactly on L", -1, 1, 0, {1.0f, 0.0f, 0.0f, 0, 0.0f, 0.0f}, 0.0145f},
        {"front centre", 0, 1, 0, {0.0f, 0.0f, 1.0f, 0, 0.0f, 0.0f}, 0.0145f},
    };
    for (const Case& c : cases)
    {
        const std::vector<float> gains = gainsOf(layout, c.x, c.y, c.z);
        for (size_t s = 0; s < gains.size(); ++s)
            EXPECT_NEAR(gains[s], c.expected[s], c.tolerance) << c.what << ", " << layout.speakers[s].name;
        EXPECT_NEAR(powerOf(gains), 1.0f, 1e-5f) << c.what;
        // Checked exactly, since the tolerance above would let a small leak pass.
        EXPECT_EQ(gains[3], 0.0f) << c.what << ": the LFE never receives panned sound";
    }
    EXPECT_NEAR(gainsOf(layout, -1, 1, 0)[0], 1.0f, 0.0005f) << "L rounds to 1.000";
}

TEST(DistanceGains, UnitPowerEverywhereOnEveryLayout)
{
    for (const SpeakerLayout& layout : speakerLayouts())
        for (float x = -1.5f; x <= 1.5f; x += 0.25f)
            for (float y = -1.5f; y <= 1.5f; y += 0.5f)
                for (float z = -1.0f; z <= 1.0f; z += 0.5f)
                {
                    const std::vector<float> gains = gainsOf(layout, x, y, z);
                    EXPECT_NEAR(powerOf(gains), 1.0f, 1e-5f) << layout.name << " " << x << "," << y << "," << z;
                    for (size_t s = 0; s < gains.size(); ++s)
                        if (layout.speakers[s].isLfe)
                            EXPECT_EQ(gains[s], 0.0f);
                        else
                            EXPECT_GT(gains[s], 0.0f);
                }
}

TEST(DistanceGains, SilenceWhereNoGainCanBeMade)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const std::vector<float>& gains :
         {gainsOf(findSpeakerLayout("7.1.4"), nan, 0, 0), gainsOf(findSpeakerLayout("7.1.4"), 0, 0, nan)})
        for (float g : gains)
            EXPECT_EQ(g, 0.0f);

    SpeakerLayout lfeOnly{"LFE only", {Speaker{"LFE", 0, 1, -1, true}}};
    // The source lies exactly on the LFE, and still no gain is given.
    EXPECT_EQ(gainsOf(lfeOnly, 0, 1, -1), std::vector<float>{0.0f});
    SpeakerLayout empty;
    empty.distanceGains(0, 1, 0, nullptr, 12.0f, 0.12f); // writes nothing
}
