#include "views/programme/spatial_density.h"

#include <algorithm>
#include <cmath>

namespace quillon
{
const std::array<juce::uint32, 6> densityRamp{0xFF0B2A6B, 0xFF1A8FD6, 0xFF27E3FF, 0xFF9A6CFF, 0xFFFF3D8B, 0xFFFFE3F0};

std::vector<juce::uint32> densityCells(const std::vector<juce::Point<float>>& positions, float threshold)
{
    constexpr int n = densityCellsPerSide;
    std::vector<juce::uint32> cells(std::size_t(n * n), 0u);

    const double sigma = 1.6 * std::max(0.08, double(threshold));
    const double scale = -1.0 / (2.0 * sigma * sigma);
    std::vector<double> sums(cells.size(), 0.0);
    // The Gaussian of a distance splits into a factor per axis: two rows of 72 exponentials per object instead
    // of one per cell.
    std::array<double, n> alongX{}, alongY{};
    for (const juce::Point<float>& p : positions)
    {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            continue;
        for (int i = 0; i < n; ++i)
        {
            // Centres written as (i + 0.5 - 36) / 36 so that cells mirrored about the middle are exactly as far
            // from a centred object.
            const double centre = (i + 0.5 - 36.0) / 36.0;
            const double dx = centre - double(p.x);
            const double dy = -centre - double(p.y);
            alongX[std::size_t(i)] = std::exp(dx * dx * scale);
            alongY[std::size_t(i)] = std::exp(dy * dy * scale);
        }
        for (int r = 0; r < n; ++r)
        {
            const double fy = alongY[std::size_t(r)];
            double* row = sums.data() + std::size_t(r * n);
            for (int c = 0; c < n; ++c)
                row[c] += fy * alongX[std::size_t(c)];
        }
    }

    const double peak = *std::max_element(sums.begin(), sums.end());
    if (!(peak > 0.0) || !std::isfinite(peak))
        return cells;

    for (std::size_t i = 0; i < cells.size(); ++i)
    {
        const double share = std::clamp(sums[i] / peak, 0.0, 1.0);
        const double m = 5.0 * share;
        const int stop = std::min(int(std::floor(m)), 4);
        const juce::Colour colour =
            juce::Colour(densityRamp[std::size_t(stop)])
                .interpolatedWith(juce::Colour(densityRamp[std::size_t(stop + 1)]), float(m - stop));
        // The byte is cut, not rounded, so that the peak's 0.7 gives 178 (0.7 x 255 lies a hair below 178.5).
        const auto alphaByte = juce::uint8(0.7 * std::pow(share, 0.8) * 255.0);
        cells[i] = colour.withAlpha(alphaByte).getARGB();
    }
    return cells;
}

juce::Image densityImage(const std::vector<juce::uint32>& cells)
{
    constexpr int n = densityCellsPerSide;
    juce::Image image(juce::Image::ARGB, n, n, true);
    if (cells.size() != std::size_t(n * n))
        return image;
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            pixels.setPixelColour(c, r, juce::Colour(cells[std::size_t(r * n + c)]));
    return image;
}
} // namespace quillon
