/*
 * Checks the texts and geometry that the spatial page takes from free functions: position
 * readouts, object sizes, numbers, speaker lines, the search for sized objects and the place of
 * the info box. The text cases run on the page fixture and switch the language with useLook before
 * the call, since the helpers take no language argument. The last two tests depend on no language
 * and run without the fixture.
 */
#include "views/programme/spatial_drawing_helpers.h"

#include <gtest/gtest.h>

#include "editor/ui_language.h"
#include "views/support/page_bench.h"

using namespace quillon;

namespace
{
/** The tests here read the language; each case starts and ends in English. */
class SpatialTexts : public quillon::testing::PageTest
{
};

// The expected strings spell the degree sign as its UTF-8 bytes, C2 B0, so the comparison is made
// on bytes.
std::string utf8(const juce::String& text)
{
    return text.toStdString();
}

// The extent is given apart from width, height and depth: the texts show the sizes, while the
// extent decides whether the object counts as sized.
ObjectKeyframe sized(float width, float height, float depth, bool polar, float extent)
{
    ObjectKeyframe k;
    k.width = width;
    k.height = height;
    k.depth = depth;
    k.polar = polar;
    k.extentX = k.extentY = k.extentZ = extent;
    return k;
}
} // namespace

TEST_F(SpatialTexts, PositionReadoutsKeepThePointInBothLanguages)
{
    struct Case
    {
        float x, y, z;
        const char* expected;
    };
    // The azimuth is counted from straight ahead, positive to the left: x = -0.5, y = -0.5 gives
    // 135, with the elevation atan(-0.25 / 0.707) = -19.5. The last row takes its angle from the
    // unrounded x, so -0.001 still reads 90 while its text rounds to 0.00 without a sign.
    const Case cases[] = {
        {1.0f, 0.0f, 0.0f, "x 1.00  y 0.00  z 0.00   az -90.0\xC2\xB0  el 0.0\xC2\xB0"},
        {0.0f, 0.0f, 1.0f, "x 0.00  y 0.00  z 1.00   az 0.0\xC2\xB0  el 90.0\xC2\xB0"},
        // Straight ahead reads 0, never "-0.0", although atan2 gives a negative zero for x = 0.
        {0.0f, 1.0f, 0.0f, "x 0.00  y 1.00  z 0.00   az 0.0\xC2\xB0  el 0.0\xC2\xB0"},
        {-0.5f, -0.5f, -0.25f, "x -0.50  y -0.50  z -0.25   az 135.0\xC2\xB0  el -19.5\xC2\xB0"},
        {-0.001f, 0.0f, 0.0f, "x 0.00  y 0.00  z 0.00   az 90.0\xC2\xB0  el 0.0\xC2\xB0"},
    };
    for (int language : {0, 1})
    {
        useLook(false, language);
        for (const Case& c : cases)
            EXPECT_EQ(utf8(positionReadout(c.x, c.y, c.z)), c.expected) << c.x << " " << c.y << " " << c.z;
    }
}

TEST_F(SpatialTexts, SizeTextsInBothLanguages)
{
    struct Case
    {
        ObjectKeyframe keyframe;
        const char* english;
        const char* french;
    };
    // A cartesian size equal on three axes shrinks to one number. A polar size gives width and
    // height in degrees without padding zeros, but depth with two decimals.
    const Case cases[] = {
        {sized(0.25f, 0.25f, 0.25f, false, 0.25f), "size 0.25", "taille 0,25"},
        {sized(0.3f, 0.2f, 0.1f, false, 0.3f), "size: width 0.30, height 0.20, depth 0.10",
         "taille : largeur 0,30, hauteur 0,20, profondeur 0,10"},
        {sized(30.0f, 22.5f, 0.5f, true, 0.4f), "size: width 30\xC2\xB0, height 22.5\xC2\xB0, depth 0.50",
         "taille : largeur 30\xC2\xB0, hauteur 22,5\xC2\xB0, profondeur 0,50"},
        // Below the 0.005 floor an object has no size, whatever its width says.
        {sized(0.004f, 0.004f, 0.004f, false, 0.004f), "", ""},
        {sized(0.0f, 0.0f, 0.0f, false, 0.0f), "", ""},
    };
    for (const Case& c : cases)
    {
        useLook(false, 0);
        EXPECT_EQ(utf8(objectSizeText(c.keyframe)), c.english);
        useLook(false, 1);
        EXPECT_EQ(utf8(objectSizeText(c.keyframe)), c.french);
    }
}

TEST_F(SpatialTexts, NumbersInTheGeneralNotationAndWithDecimals)
{
    struct Case
    {
        float value;
        int decimals;
        const char* english;
        const char* french;
    };
    // Zero decimals asks for the general notation with six significant digits, not for a whole
    // number: 22.5 stays and 1234567 becomes 1.23457e+06. 0.125 lies exactly between two texts and
    // goes to the even digit, 0.12. A negative value that rounds to zero loses its sign.
    const Case cases[] = {{30.0f, 0, "30", "30"},
                          {22.5f, 0, "22.5", "22,5"},
                          {123456.0f, 0, "123456", "123456"},
                          {1234567.0f, 0, "1.23457e+06", "1,23457e+06"},
                          {0.125f, 2, "0.12", "0,12"},
                          {-0.004f, 2, "0.00", "0,00"},
                          {2.0f, 3, "2.000", "2,000"}};
    for (const Case& c : cases)
    {
        useLook(false, 0);
        EXPECT_EQ(utf8(localisedNumberText(c.value, c.decimals)), c.english);
        useLook(false, 1);
        EXPECT_EQ(utf8(localisedNumberText(c.value, c.decimals)), c.french);
    }
}

TEST_F(SpatialTexts, SpeakerLinesTranslateOnlyExactLongNames)
{
    struct Case
    {
        const char* longName;
        const char* english;
        const char* french;
    };
    // The lookup is case-sensitive, and a name it does not find is shown as it came. An empty long
    // name also drops the dash.
    const Case cases[] = {
        {"Left Top Front", "Ltf - Left Top Front (bed)", "Ltf - Haut avant gauche (bed)"},
        {"left top front", "Ltf - left top front (bed)", "Ltf - left top front (bed)"},
        {"", "Ltf (bed)", "Ltf (bed)"},
        {"Top Center", "Ltf - Top Center (bed)", "Ltf - Z\xC3\xA9nith (bed)"},
    };
    for (const Case& c : cases)
    {
        SpeakerPosition speaker;
        speaker.label = "Ltf";
        speaker.longName = c.longName;
        useLook(false, 0);
        EXPECT_EQ(utf8(speakerHoverLabel(speaker)), c.english);
        useLook(false, 1);
        EXPECT_EQ(utf8(speakerHoverLabel(speaker)), c.french);
    }
    EXPECT_EQ(frenchSpeakerNames.front().english, std::string("Left"));
    EXPECT_EQ(frenchSpeakerNames.back().french, std::string("Bas avant centre"));
}

TEST(ObjectExtents, OnlySizesFromTheFloorUpCount)
{
    EXPECT_FALSE(anyObjectHasExtent({}));
    ObjectTrack small, large, empty;
    small.keyframes = {sized(0.004f, 0.004f, 0.004f, false, 0.004f), sized(0, 0, 0, false, 0)};
    // The size sits in the second keyframe, so looking at the first alone would miss it. 0.005
    // itself counts.
    large.keyframes = {sized(0, 0, 0, false, 0), sized(0.005f, 0, 0, false, 0)};
    large.keyframes[1].extentY = 0.005f; // one axis is enough
    EXPECT_FALSE(anyObjectHasExtent({small, empty}));
    EXPECT_TRUE(anyObjectHasExtent({small, empty, large}));
}

// The box is 18 px wider than its widest shown text. It starts 14 px right of the anchor and ends
// 8 px above it, so at y = 200 a height of 38 puts its top at 154. Where it would pass the last 4
// px before the limit, it goes 14 px to the left instead; at y = 20, where its top would be -26,
// it starts 12 px below. The leader ends on the side facing the anchor, at half height.
TEST(InfoBoxPlacement, FlipsAtTheRightLimitAndBelowTheTop)
{
    struct Case
    {
        const char* what;
        juce::Point<float> anchor;
        bool hasDetail;
        juce::Rectangle<float> box;
        juce::Point<float> leaderEnd;
    };
    // Title 100 px, detail 150 px: the box is 168 x 38 with the detail, 118 x 22 without.
    const Case cases[] = {
        {"up and right", {200, 200}, true, {214, 154, 168, 38}, {214, 173}},
        {"10 px from the right limit", {490, 200}, true, {308, 154, 168, 38}, {476, 173}},
        {"20 px below the top", {200, 20}, true, {214, 32, 168, 38}, {214, 51}},
        {"both", {490, 20}, true, {308, 32, 168, 38}, {476, 51}},
        {"title only", {200, 200}, false, {214, 170, 118, 22}, {214, 181}},
        // Exactly 4 px to spare still fits on the right.
        {"right edge exact", {500 - 4 - 168 - 14, 200}, true, {328, 154, 168, 38}, {328, 173}},
    };
    for (const Case& c : cases)
    {
        const InfoBoxPlacement placed = placeInfoBox(c.anchor, 500.0f, 100.0f, 150.0f, c.hasDetail);
        EXPECT_EQ(placed.box, c.box) << c.what;
        EXPECT_EQ(placed.leaderEnd, c.leaderEnd) << c.what;
    }
}
