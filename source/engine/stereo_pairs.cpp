/*
 * Finds which channels belong together as left and right, going by their names alone. Speakers are
 * matched exactly against a fixed table, while other channels are paired when splitLeftRight
 * reduces two names to the same base with opposite sides. The result holds index pairs into the
 * given names, left first, with the speaker pairs ahead of the rest.
 */
#include "engine/stereo_pairs.h"

#include <array>

namespace quillon
{
namespace
{
struct SpeakerPairNames
{
    std::string_view left;
    std::string_view right;
};

// In the order the pairs are listed; "L" also pairs with "C", and "C" with "R".
constexpr std::array<SpeakerPairNames, 10> speakerPairs = {{
    {"L", "R"},
    {"Lss", "Rss"},
    {"Ls", "Rs"},
    {"Lrs", "Rrs"},
    {"Ltf", "Rtf"},
    {"Ltm", "Rtm"},
    {"Ltr", "Rtr"},
    {"Lw", "Rw"},
    {"L", "C"},
    {"C", "R"},
}};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string replacedFirst(const std::string& text, std::size_t at, std::size_t length)
{
    // The mark keeps the place of the removed word, so "Left Pad" and "Right Pad" both become "#
    // Pad", while "Pad Left" becomes "Pad #" and does not match them.
    return text.substr(0, at) + "#" + text.substr(at + length);
}
} // namespace

std::string trimBlanks(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

LeftRightSplit splitLeftRight(std::string_view name)
{
    const std::string n = trimBlanks(name);
    // The suffix is tested before the words, and case matters throughout. "Synth L" gives base
    // "Synth" and side -1. "Synth Right" gives "Synth #", so the two styles do not pair with each
    // other.
    if (n.size() >= 3 && n[n.size() - 2] == ' ' && (n.back() == 'L' || n.back() == 'R'))
        return {n.substr(0, n.size() - 2), n.back() == 'L' ? -1 : 1};
    if (const auto at = n.find("Left"); at != std::string::npos)
        return {replacedFirst(n, at, 4), -1};
    if (const auto at = n.find("Right"); at != std::string::npos)
        return {replacedFirst(n, at, 5), 1};
    return {};
}

std::vector<std::pair<int32_t, int32_t>> findStereoPairs(const std::vector<std::string>& names,
                                                         const std::vector<bool>& speakerFlags)
{
    const auto count = static_cast<int32_t>(names.size());
    // A channel beyond the end of speakerFlags counts as not a speaker.
    const auto isSpeaker = [&](int32_t c)
    { return static_cast<std::size_t>(c) < speakerFlags.size() && speakerFlags[c]; };
    std::vector<std::string> trimmed(names.size());
    for (int32_t c = 0; c < count; ++c)
        trimmed[c] = trimBlanks(names[c]);

    std::vector<std::pair<int32_t, int32_t>> pairs;
    const auto firstSpeakerNamed = [&](std::string_view wanted)
    {
        // With duplicate speaker names the first one is used.
        for (int32_t c = 0; c < count; ++c)
            if (isSpeaker(c) && trimmed[c] == wanted)
                return c;
        return int32_t{-1};
    };
    // Speakers are not marked as used, so L, C and R can yield three pairs: L with R, L with C,
    // and C with R.
    for (const auto& pair : speakerPairs)
    {
        const auto left = firstSpeakerNamed(pair.left);
        const auto right = firstSpeakerNamed(pair.right);
        if (left >= 0 && right >= 0)
            pairs.emplace_back(left, right);
    }

    std::vector<LeftRightSplit> splits(names.size());
    for (int32_t c = 0; c < count; ++c)
        if (!isSpeaker(c))
            splits[c] = splitLeftRight(names[c]);
    std::vector<bool> used(names.size(), false);
    for (int32_t i = 0; i < count; ++i)
    {
        if (isSpeaker(i) || used[i] || splits[i].side != -1)
            continue;
        // The search starts at 0 because the right side may be listed before the left: "Pad R",
        // "Pad L" gives the pair (1, 0). Marking both as used stops a second "Pad L" from claiming
        // the same partner.
        for (int32_t j = 0; j < count; ++j)
            if (j != i && !isSpeaker(j) && !used[j] && splits[j].side == 1 && splits[j].base == splits[i].base)
            {
                pairs.emplace_back(i, j);
                used[i] = used[j] = true;
                break;
            }
        // Speaker pairs count toward this limit too, so left channels late in the list stay
        // unpaired once it is reached.
        if (pairs.size() >= maxStereoPairs)
            break;
    }
    return pairs;
}
} // namespace quillon
