/*
 * Exercises densityCells, which turns object positions and a collision distance into a square grid
 * of ARGB cells, and densityImage, which makes an image of that grid. The cells are stored row by
 * row with row 0 at y = 1, so x picks the column and a falling y the row. The expected values rest
 * on one scale: the fullest cell gets alpha 178, and the others follow their share of it.
 */
#include "views/programme/spatial_density.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace quillon;

namespace
{
constexpr int side = densityCellsPerSide;

juce::uint32 cell(const std::vector<juce::uint32>& cells, int column, int row)
{
    return cells[std::size_t(row * side + column)];
}

int alphaOf(juce::uint32 argb)
{
    return int(argb >> 24);
}

/** The x of a cell column's centre. */
float columnX(int column)
{
    return float((column + 0.5) / 36.0 - 1.0);
}
} // namespace

TEST(DensityMap, OneCentredObjectPeaksInTheFourCentreCells)
{
    const std::vector<juce::uint32> cells = densityCells({{0.0f, 0.0f}}, 0.1f);
    ASSERT_EQ(cells.size(), std::size_t(side * side));
    // x = 0 falls on the border between columns 35 and 36, whose centres lie half a cell to either
    // side, so four cells share the peak. 178 is 0.7 * 255 cut to a whole number.
    for (const auto& [c, r] : {std::pair{35, 35}, {36, 35}, {35, 36}, {36, 36}})
        EXPECT_EQ(cell(cells, c, r), 0xB2FFE3F0u) << c << "," << r; // pale pink at alpha 178
    for (const auto& [c, r] : {std::pair{0, 0}, {71, 0}, {0, 71}, {71, 71}, {0, 36}})
        EXPECT_EQ(cell(cells, c, r), 0x000B2A6Bu) << c << "," << r; // deep blue, transparent
    // The cloud falls off evenly to every side.
    EXPECT_EQ(cell(cells, 30, 36), cell(cells, 41, 36));
    EXPECT_EQ(cell(cells, 36, 30), cell(cells, 36, 41));
    EXPECT_GT(alphaOf(cell(cells, 36, 40)), alphaOf(cell(cells, 36, 44)));
}

TEST(DensityMap, NoActiveObjectLeavesTheMapTransparent)
{
    // A position that is not a number counts as no object. The cells are then plain 0, not the
    // transparent blue of an empty cell beside a cloud.
    for (const auto& positions : {std::vector<juce::Point<float>>{},
                                  std::vector<juce::Point<float>>{{std::numeric_limits<float>::quiet_NaN(), 0.0f}}})
    {
        const std::vector<juce::uint32> cells = densityCells(positions, 0.1f);
        for (juce::uint32 argb : cells)
            ASSERT_EQ(argb, 0u);
    }
    const juce::Image image = densityImage(densityCells({}, 0.1f));
    EXPECT_EQ(image.getWidth(), side);
    EXPECT_EQ(image.getPixelAt(36, 36).getAlpha(), 0);
}

TEST(DensityMap, TheSpreadFollowsTheCollisionDistanceWithAFloor)
{
    // An object on the centre of column 36 and row 35; the cells along its row lie k / 36 away.
    const float x = columnX(36), y = float(1.0 - 35.5 / 36.0);
    struct Case
    {
        float threshold;
        double sigma;
    };
    // 0.16 and 0.8 are 1.6 times the distance; 0.02 would give 0.032 but is held at 0.128. For 0.1
    // and k = 5 the share is 0.686 and the alpha int(178.5 * 0.740) = 132.
    for (const Case& c : {Case{0.02f, 0.128}, Case{0.1f, 0.16}, Case{0.5f, 0.8}})
    {
        const std::vector<juce::uint32> cells = densityCells({{x, y}}, c.threshold);
        EXPECT_EQ(alphaOf(cell(cells, 36, 35)), 178) << c.threshold;
        for (int k : {2, 5, 9, 20})
        {
            const double d = k / 36.0;
            const double share = std::exp(-d * d / (2.0 * c.sigma * c.sigma));
            const int expected = int(0.7 * std::pow(share, 0.8) * 255.0);
            EXPECT_NEAR(alphaOf(cell(cells, 36 + k, 35)), expected, 1) << c.threshold << " at " << k;
        }
    }
}

TEST(DensityMap, TheCrowdedCloudSetsThePeak)
{
    const float left = columnX(12), right = columnX(60);
    const std::vector<juce::uint32> two = densityCells({{left, 0.0f}, {right, 0.0f}}, 0.1f);
    EXPECT_EQ(cell(two, 12, 36), cell(two, 60, 36));
    EXPECT_EQ(alphaOf(cell(two, 12, 36)), alphaOf(cell(two, 60, 36)));

    // The third object nearly doubles the right cloud, which then sets the peak. The left cloud
    // has not changed, but its share of the peak falls to about half.
    const std::vector<juce::uint32> three = densityCells({{left, 0.0f}, {right, 0.0f}, {right, 0.02f}}, 0.1f);
    EXPECT_GT(alphaOf(cell(three, 60, 36)), alphaOf(cell(three, 12, 36)));
    EXPECT_LT(alphaOf(cell(three, 12, 36)), alphaOf(cell(two, 12, 36)));
}
