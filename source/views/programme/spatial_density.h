#pragma once

// The density map of the spatial page: where the active objects crowd together, as a small image under the top
// view.

#include <array>
#include <vector>

#include <juce_graphics/juce_graphics.h>

namespace quillon
{
/** The colours of the map from an empty to a crowded cell (ARGB): deep blue, blue, cyan, violet, pink, pale
    pink. */
extern const std::array<juce::uint32, 6> densityRamp;

/** The map's cells per side: cell (column c, row r) covers the square of side 1/36 centred at
    x = (c + 0.5) / 36 - 1, y = 1 - (r + 0.5) / 36, so row 0 is the front. */
inline constexpr int densityCellsPerSide = 72;

/** The cells of the map, row by row from the front, as unpremultiplied ARGB: every active object (x, y) spreads
    a Gaussian of sigma 1.6 x max(0.08, threshold) over the cells; each cell takes the ramp's colour at its share
    of the peak sum and an alpha of 0.7 x share^0.8. All cells are 0 (transparent) when there is no position.
    Positions that are not finite are left out. */
std::vector<juce::uint32> densityCells(const std::vector<juce::Point<float>>& positions, float threshold);

/** The cells as an image of 72 x 72 pixels. */
juce::Image densityImage(const std::vector<juce::uint32>& cells);
} // namespace quillon
