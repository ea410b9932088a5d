#pragma once

#include <memory>

#include "engine/hrtf_set.h"
#include "engine/speaker_layouts.h"

namespace quillon::testing
{
/** An HRIR set built in code for a rate: every non-LFE speaker of the layout gets a pair of irLength
    pseudo-random taps (the same seed gives the same set); the pairs of different speakers and ears differ. */
std::shared_ptr<const HrtfSet> makeTestHrtfSet(double sampleRate, const SpeakerLayout& layout, int irLength,
                                               unsigned seed = 1);
} // namespace quillon::testing
