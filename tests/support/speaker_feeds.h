#pragma once

#include <cstddef>
#include <vector>

namespace quillon::testing
{
/** One buffer per speaker, all at one level, with the array of pointers a renderer takes. */
struct SpeakerFeeds
{
    SpeakerFeeds(int speakers, int frames, float level = 0.0f)
        : buffers(static_cast<std::size_t>(speakers), std::vector<float>(static_cast<std::size_t>(frames), level))
    {
        for (auto& buffer : buffers)
            pointers.push_back(buffer.data());
    }
    std::vector<std::vector<float>> buffers;
    std::vector<const float*> pointers;
};
} // namespace quillon::testing
