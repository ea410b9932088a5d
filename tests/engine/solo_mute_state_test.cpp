/*
 * Tests how mute and solo flags turn into gains of 0 or 1. Tracks and speakers have separate flag
 * arrays, and soloMuteGains applies the same rule to both. A writer sets flags and then calls
 * markChanged, and a reader watches changeCounter to know when to work the gains out again. The
 * last test runs both sides in separate threads.
 */
#include "engine/solo_mute_state.h"

#include <algorithm>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace quillon;

namespace
{
constexpr std::uint8_t mute = SoloMuteState::muteBit, solo = SoloMuteState::soloBit;

std::vector<float> trackGainsOf(const SoloMuteState& state)
{
    // Filled with -1, so that a gain left unwritten matches neither 0 nor 1.
    std::vector<float> gains(SoloMuteState::trackFlagCount, -1.0f);
    soloMuteGains(state.trackFlags, gains.data());
    return gains;
}
} // namespace

TEST(SoloMuteState, FlagsBecomeGains)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, std::uint8_t>> flags;
        bool onlyListed; // true: only `listed` is audible; false: all but `listed`
        std::vector<int> listed;
    };
    // A track is heard when it is not muted and either no solo is set or it has one itself. With
    // solo and mute on track 3, the mute silences track 3 and the solo all others, so nothing is
    // left. Had the solos at -1 and 256 counted, every track would be silent.
    const std::vector<Case> cases = {
        {"nothing set: all audible", {}, false, {}},
        {"a mute silences its track", {{3, mute}}, false, {3}},
        {"a solo silences every other track", {{3, solo}}, true, {3}},
        {"two solos", {{3, solo}, {255, solo}}, true, {3, 255}},
        {"mute wins over solo, and the solo still silences the rest", {{3, solo | mute}}, true, {}},
        {"other bits carry nothing", {{3, 0xFC}}, false, {}},
        {"outside the flags nothing is set", {{-1, solo}, {256, solo}}, false, {}},
    };
    for (const Case& c : cases)
    {
        SoloMuteState state;
        for (const auto& [track, flags] : c.flags)
            state.setTrack(track, flags);
        const std::vector<float> gains = trackGainsOf(state);
        for (int k = 0; k < SoloMuteState::trackFlagCount; ++k)
        {
            const bool listed = std::find(c.listed.begin(), c.listed.end(), k) != c.listed.end();
            // An empty list therefore means all silent when onlyListed is true and all audible
            // when it is false.
            const bool audible = c.onlyListed ? listed : !listed;
            EXPECT_EQ(gains[static_cast<size_t>(k)], audible ? 1.0f : 0.0f) << c.what << ", track " << k;
        }
    }
}

TEST(SoloMuteState, SpeakersFollowTheSameRuleAndClearAllRestores)
{
    SoloMuteState state;
    state.setSpeaker(2, solo);
    state.setSpeaker(5, mute);
    // Gives clearAll something to reset among the tracks too.
    state.setTrack(7, mute);
    std::vector<float> gains(SoloMuteState::speakerFlagCount);
    soloMuteGains(state.speakerFlags, gains.data());
    for (int s = 0; s < SoloMuteState::speakerFlagCount; ++s)
        EXPECT_EQ(gains[static_cast<size_t>(s)], s == 2 ? 1.0f : 0.0f);
    // clearAll and markChanged together raise the counter by one, so a reader sees a single
    // change.
    const std::int32_t before = state.changeCounter.load();
    state.clearAll();
    state.markChanged();
    EXPECT_EQ(state.changeCounter.load(), before + 1);
    soloMuteGains(state.speakerFlags, gains.data());
    EXPECT_EQ(gains, std::vector<float>(SoloMuteState::speakerFlagCount, 1.0f));
    EXPECT_EQ(trackGainsOf(state), std::vector<float>(SoloMuteState::trackFlagCount, 1.0f));
}

// The user interface writes while the audio thread reads: under ThreadSanitizer this shows the hand-over
// is free of data races, and the reader only ever sees gains of 0 or 1.
TEST(SoloMuteState, WritesWhileTheAudioThreadReads)
{
    SoloMuteState state;
    std::atomic<bool> done{false};
    std::thread reader(
        [&]
        {
            std::vector<float> gains(SoloMuteState::trackFlagCount);
            std::int32_t seen = -1;
            while (!done.load(std::memory_order_acquire))
            {
                // The counter is read before the flags. Flags written after this point are
                // followed by another markChanged, so a later pass picks them up.
                const std::int32_t counter = state.changeCounter.load(std::memory_order_acquire);
                if (counter == seen)
                    continue;
                seen = counter;
                // The flags may come from different rounds, so only the range of the gains can be
                // checked.
                soloMuteGains(state.trackFlags, gains.data());
                for (float g : gains)
                    ASSERT_TRUE(g == 0.0f || g == 1.0f);
            }
        });
    for (int round = 0; round < 2000; ++round)
    {
        // Flags first, markChanged last: the other way round, the reader could note the new count
        // and miss the flags.
        state.setTrack(round % 256, static_cast<std::uint8_t>(round % 4));
        state.setSpeaker(round % 32, static_cast<std::uint8_t>(round % 3));
        state.markChanged();
    }
    done.store(true, std::memory_order_release);
    // The reader uses state and done by reference, so it must end before they go out of scope.
    reader.join();
}
