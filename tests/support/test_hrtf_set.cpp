/*
 * Fills a set with taps from one seeded generator, left and right in turn, speaker after speaker,
 * so the order of the draws is part of the result.
 */
#include "test_hrtf_set.h"

#include <random>

namespace quillon::testing
{
std::shared_ptr<const HrtfSet> makeTestHrtfSet(double sampleRate, const SpeakerLayout& layout, int irLength,
                                               unsigned seed)
{
    auto set = std::make_shared<HrtfSet>();
    set->title = "test set";
    set->sampleRate = sampleRate;
    set->irLength = irLength;
    set->directionCount = layout.speakerCount();
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> tap(-0.5f, 0.5f);
    for (const Speaker& speaker : layout.speakers)
    {
        // An LFE draws nothing, so its place in the layout does not change the other speakers'
        // taps.
        if (speaker.isLfe)
            continue;
        HrirPair pair;
        for (int t = 0; t < irLength; ++t)
        {
            pair.left.push_back(tap(random));
            pair.right.push_back(tap(random));
        }
        set->speakerNames.push_back(speaker.name);
        set->hrirPairs.push_back(std::move(pair));
    }
    return set;
}
} // namespace quillon::testing
