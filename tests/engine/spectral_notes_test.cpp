// Spectral-difference notes between the immersive render and the stereo version, on band-level series made in
// code: what becomes a note, with which edges, times and side, and what does not.

#include "engine/spectral_notes.h"

#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace quillon
{
namespace
{
constexpr double hop = 2048.0 / 48000.0;

/** The band edges of the analyser at 48 kHz. */
SpectralFrames emptySeries()
{
    SpectralAnalyser analyser;
    analyser.prepare(48000.0);
    return analyser.takeFrames();
}

/** A programme of `seconds`: per band a falling spectrum with a seeded ripple of +-1 dB, a level swing over time,
    and whatever `change` adds at (time, band). */
SpectralFrames series(double seconds, const std::function<float(double, int)>& change = {})
{
    SpectralFrames frames = emptySeries();
    const auto count = static_cast<std::int64_t>(seconds / hop);
    std::uint32_t state = 12345;
    for (std::int64_t k = 0; k < count; ++k)
    {
        const double t = static_cast<double>(k) * hop;
        for (int b = 0; b < 13; ++b)
        {
            state = state * 1664525u + 1013904223u;
            const float ripple = static_cast<float>(state >> 8) / 16777216.0f * 2.0f - 1.0f;
            const float swing = static_cast<float>(6.0 * std::sin(0.3 * t));
            frames.levels.push_back(-20.0f - 1.5f * static_cast<float>(b) + swing + ripple +
                                    (change ? change(t, b) : 0.0f));
        }
    }
    return frames;
}

/** Raises the bands from `first` to `last` by `db` between two times. */
std::function<float(double, int)> raise(int first, int last, double from, double to, float db)
{
    return [=](double t, int b) { return t >= from && t < to && b >= first && b <= last ? db : 0.0f; };
}

TEST(SpectralNotes, OnlyALastingExcessOverTwoAdjacentBandsMakesANote)
{
    const auto render = series(60.0);
    const auto bands = emptySeries();
    struct Case
    {
        const char* name;
        SpectralFrames stereo;
        SpectralFrames immersive;
        double offset;
        int notes;
        bool stereoHasMore = false;
        int firstBand = 0, lastBand = 0;
        double start = 0.0, end = 0.0;
    };
    // The stereo plays the same material 2 s later, after 2 s of something else.
    SpectralFrames late = emptySeries();
    late.levels.assign(static_cast<std::size_t>(std::llrint(2.0 / hop)) * 13, -30.0f);
    const auto raisedLater = series(60.0, raise(5, 6, 20.0, 30.0, 10.0f));
    late.levels.insert(late.levels.end(), raisedLater.levels.begin(), raisedLater.levels.end());
    const Case cases[] = {
        {"identical series", render, render, 0.0, 0},
        {"6 dB louder everywhere", series(60.0, [](double, int) { return 6.0f; }), render, 0.0, 0},
        {"the stereo brighter all along", series(60.0, [](double, int b) { return b >= 10 ? 8.0f : 0.0f; }), render,
         0.0, 0},
        {"one band raised", series(60.0, raise(6, 6, 20.0, 30.0, 10.0f)), render, 0.0, 0},
        {"two bands raised in the stereo", series(60.0, raise(5, 6, 20.0, 30.0, 10.0f)), render, 0.0, 1, true, 5, 6,
         20.0, 30.0},
        {"three bands raised in the render", render, series(60.0, raise(2, 4, 20.0, 30.0, 10.0f)), 0.0, 1, false, 2, 4,
         20.0, 30.0},
        {"raised for 2 s only", series(60.0, raise(5, 6, 20.0, 22.0, 10.0f)), render, 0.0, 0},
        {"raised 4 dB: under the threshold", series(60.0, raise(5, 6, 20.0, 30.0, 4.0f)), render, 0.0, 0},
        // The note lands at the render's time.
        {"a stereo 2 s late", late, render, 2.0, 1, true, 5, 6, 20.0, 30.0},
        {"a stereo 2 s late taken as on time", late, render, 0.0, 1, true, 5, 6, 22.0, 32.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto notes = spectralDifferenceNotes(c.immersive, c.stereo, c.offset);
        ASSERT_EQ(notes.size(), static_cast<std::size_t>(c.notes));
        if (c.notes != 1)
            continue;
        const auto& note = notes[0];
        EXPECT_EQ(note.stereoHasMore, c.stereoHasMore);
        EXPECT_EQ(note.lowHz, bands.bandLowHz[static_cast<std::size_t>(c.firstBand)]);
        EXPECT_EQ(note.highHz, bands.bandHighHz[static_cast<std::size_t>(c.lastBand)]);
        // The 1 s moving average blurs the edges by up to half a second.
        EXPECT_NEAR(note.startSeconds, c.start, 0.6);
        EXPECT_NEAR(note.endSeconds, c.end, 0.6);
        EXPECT_GT(note.meanDb, 5.0f);
        EXPECT_LT(note.meanDb, 10.5f);
    }
}

TEST(SpectralNotes, MismatchedOrShortSeriesGiveNone)
{
    const auto render = series(60.0);
    const auto raised = series(60.0, raise(5, 6, 0.0, 60.0, 10.0f));
    ASSERT_FALSE(spectralDifferenceNotes(render, series(60.0, raise(5, 6, 20.0, 30.0, 10.0f)), 0.0).empty());

    SpectralFrames otherHop = raised;
    otherHop.hopSeconds = 1024.0 / 48000.0;
    SpectralFrames fewerBands = raised;
    fewerBands.bandLowHz.pop_back();
    SpectralFrames noBands;
    noBands.hopSeconds = hop;
    EXPECT_TRUE(spectralDifferenceNotes(render, otherHop, 0.0).empty());
    EXPECT_TRUE(spectralDifferenceNotes(render, fewerBands, 0.0).empty());
    EXPECT_TRUE(spectralDifferenceNotes(noBands, noBands, 0.0).empty());
    EXPECT_TRUE(spectralDifferenceNotes(render, raised, 1e300).empty()) << "nothing overlaps";
    EXPECT_TRUE(spectralDifferenceNotes(render, raised, std::nan("")).empty());

    // 19 compared frames give nothing whatever the difference; 20 may (with no shortest duration).
    SpectralNoteParams anyLength;
    anyLength.minDurationSeconds = 0.0;
    for (const auto& [frames, expectNotes] : {std::pair{19, false}, std::pair{20, true}})
    {
        SCOPED_TRACE(frames);
        SpectralFrames shortRender = render;
        SpectralFrames shortStereo = series(60.0, [](double, int b) { return b == 5 || b == 6 ? 12.0f : 0.0f; });
        shortRender.levels.resize(static_cast<std::size_t>(frames) * 13);
        shortStereo.levels.resize(static_cast<std::size_t>(frames) * 13);
        // Half the bands carry the excess in the stereo's second half, so that the usual difference stays 0.
        for (int k = 0; k < frames / 2; ++k)
            for (int b : {5, 6})
                shortStereo.levels[static_cast<std::size_t>(k * 13 + b)] -= 12.0f;
        const auto notes = spectralDifferenceNotes(shortRender, shortStereo, 0.0, anyLength);
        EXPECT_EQ(!notes.empty(), expectNotes);
    }
}

TEST(SpectralNotes, QuietFramesAreNotComparedAndBelongToNoPassage)
{
    // The stereo is 10 dB up in two bands from 20 to 40 s, but the render is silent from 28 to 32 s: those frames
    // are gated, so the passage is cut in two by a hole wider than the 2 s bridge.
    const auto stereo = series(60.0, raise(5, 6, 20.0, 40.0, 10.0f));
    const auto render = series(60.0, [](double t, int) { return t >= 28.0 && t < 32.0 ? -200.0f : 0.0f; });
    const auto notes = spectralDifferenceNotes(render, stereo, 0.0);
    ASSERT_EQ(notes.size(), 2u);
    std::vector<SpectralNote> byTime = notes;
    std::sort(byTime.begin(), byTime.end(),
              [](const auto& a, const auto& b) { return a.startSeconds < b.startSeconds; });
    EXPECT_NEAR(byTime[0].startSeconds, 20.0, 0.6);
    EXPECT_NEAR(byTime[0].endSeconds, 28.0, 0.6);
    EXPECT_NEAR(byTime[1].startSeconds, 32.0, 0.6);
    EXPECT_NEAR(byTime[1].endSeconds, 40.0, 0.6);
}

TEST(SpectralNotes, TheLargestExcessesComeFirstEqualOnesInTimeOrderAtMostSix)
{
    // Eight passages of 5 s, 10 s apart, in band pairs; the excess grows with time except two equal ones.
    const std::vector<float> excess = {7, 12, 9, 9, 14, 8, 11, 13};
    const auto stereo = series(
        90.0,
        [&](double t, int b)
        {
            const auto i = static_cast<std::size_t>(t / 10.0);
            const double into = t - 10.0 * static_cast<double>(i);
            const int first = 2 * static_cast<int>(i % 5);
            return i < excess.size() && into >= 3.0 && into < 8.0 && (b == first || b == first + 1) ? excess[i] : 0.0f;
        });
    const auto render = series(90.0);
    SpectralNoteParams all;
    all.maxNotes = 100;
    const auto everything = spectralDifferenceNotes(render, stereo, 0.0, all);
    ASSERT_EQ(everything.size(), 8u);
    const auto notes = spectralDifferenceNotes(render, stereo, 0.0);
    ASSERT_EQ(notes.size(), 6u);
    for (std::size_t i = 0; i < notes.size(); ++i)
    {
        EXPECT_EQ(notes[i].startSeconds, everything[i].startSeconds);
        if (i > 0)
        {
            EXPECT_GE(notes[i - 1].meanDb, notes[i].meanDb);
        }
    }
    // The passages in order of their excess: 14 (40 s), 13 (70 s), 12 (10 s), 11 (60 s), then the two of 9 dB.
    const double starts[] = {43.0, 73.0, 13.0, 63.0, 23.0, 33.0};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(notes[i].startSeconds, starts[i], 0.6) << i;
}
} // namespace
} // namespace quillon
