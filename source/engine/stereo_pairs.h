#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon
{
/** A channel name taken apart into what it shares with its partner and the side it stands for. */
struct LeftRightSplit
{
    /** The name without its side marker ("Pad" of "Pad L", "Strings #" of "Strings Left"); empty for no side. */
    std::string base;
    /** -1 left, +1 right, 0 neither. */
    int32_t side = 0;
};

/** A text without its leading and trailing spaces and tabs. */
std::string trimBlanks(std::string_view text);

/** Splits a name at its side marker: a final " L" / " R", else the first "Left" (or, without one, the first
    "Right") replaced by '#'. Case-sensitive. */
LeftRightSplit splitLeftRight(std::string_view name);

/** The most pairs the name search returns. */
inline constexpr std::size_t maxStereoPairs = 32;

/** The left / right channel pairs of a programme, found by name: first the standard speaker pairs among the
    speaker channels (a channel may be in several), then pairs of other channels whose names differ only by
    their side marker, each channel used once, until the list holds maxStereoPairs. names has one entry per
    channel; speakerFlags marks the speaker channels (a channel beyond its end is not a speaker). */
std::vector<std::pair<int32_t, int32_t>> findStereoPairs(const std::vector<std::string>& names,
                                                         const std::vector<bool>& speakerFlags);
} // namespace quillon
