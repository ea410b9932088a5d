#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace quillon
{
/** Solo and mute of the file's tracks and of the current layout's speakers, written by the user interface
    while the audio plays and read by the renderer on the audio thread. Writers change flag bytes, then call
    markChanged(); the renderer re-reads every byte when it sees the counter move, so a change takes effect
    at its next chunk. Bytes are single-byte atomics with no ordering of their own: the counter's release
    increment and the renderer's acquire read order them. */
struct SoloMuteState
{
    /** Bit of a flag byte: the track or speaker is muted. */
    static constexpr std::uint8_t muteBit = 1;
    /** Bit of a flag byte: the track or speaker is soloed. */
    static constexpr std::uint8_t soloBit = 2;
    /** Tracks that carry flags; later tracks are always audible. */
    static constexpr int trackFlagCount = 256;
    /** Speakers that carry flags (for the binaural output, the virtual speakers). */
    static constexpr int speakerFlagCount = 32;

    /** Per file track (channel) index; all zero = everything audible. */
    std::array<std::atomic<std::uint8_t>, trackFlagCount> trackFlags{};
    /** Per speaker index of the current layout. */
    std::array<std::atomic<std::uint8_t>, speakerFlagCount> speakerFlags{};
    /** Incremented after every change of the bytes. */
    std::atomic<std::int32_t> changeCounter{0};

    /** Writer side: sets the flag byte of a track (ignored outside the flags). Call markChanged() after. */
    void setTrack(int track, std::uint8_t flags) noexcept
    {
        if (track >= 0 && track < trackFlagCount)
            trackFlags[static_cast<size_t>(track)].store(flags, std::memory_order_relaxed);
    }

    /** Writer side: sets the flag byte of a speaker (ignored outside the flags). Call markChanged() after. */
    void setSpeaker(int speaker, std::uint8_t flags) noexcept
    {
        if (speaker >= 0 && speaker < speakerFlagCount)
            speakerFlags[static_cast<size_t>(speaker)].store(flags, std::memory_order_relaxed);
    }

    /** Writer side: clears every flag byte. Call markChanged() after. */
    void clearAll() noexcept
    {
        for (auto& flag : trackFlags)
            flag.store(0, std::memory_order_relaxed);
        for (auto& flag : speakerFlags)
            flag.store(0, std::memory_order_relaxed);
    }

    /** Writer side: publishes the bytes changed before it. */
    void markChanged() noexcept { changeCounter.fetch_add(1, std::memory_order_release); }
};

/** Turns flag bytes into gains: 0 when muted, or when anything is soloed and this one is not; else 1. Mute
    wins over solo. */
template <std::size_t count>
void soloMuteGains(const std::array<std::atomic<std::uint8_t>, count>& flags, float* gains) noexcept
{
    std::array<std::uint8_t, count> bytes;
    bool anySolo = false;
    for (std::size_t k = 0; k < count; ++k)
    {
        bytes[k] = flags[k].load(std::memory_order_relaxed);
        anySolo = anySolo || (bytes[k] & SoloMuteState::soloBit) != 0;
    }
    for (std::size_t k = 0; k < count; ++k)
    {
        const bool muted = (bytes[k] & SoloMuteState::muteBit) != 0;
        const bool unsoloed = anySolo && (bytes[k] & SoloMuteState::soloBit) == 0;
        gains[k] = muted || unsoloed ? 0.0f : 1.0f;
    }
}
} // namespace quillon
