/*
 * Tests the table of speaker layouts and the output choices built on it. Names, channel order and
 * positions are compared with tables written out here, then lookups by name and index are tried
 * with near misses. The last tests show that the binaural choice carries a 7.1.4 layout but two
 * channels, and that callers receive copies they may change freely.
 */
#include "engine/speaker_layouts.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quillon
{
namespace
{
std::vector<std::string> namesOf(const SpeakerLayout& layout)
{
    std::vector<std::string> names;
    for (const auto& speaker : layout.speakers)
        names.push_back(speaker.name);
    return names;
}

TEST(SpeakerLayouts, HoldTheFiveLayoutsWithTheirSpeakersInChannelOrder)
{
    // The order counts at both levels: a speaker's place is its channel index, and the last test
    // picks layouts by position.
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"Stereo", {"L", "R"}},
        {"5.1", {"L", "R", "C", "LFE", "Ls", "Rs"}},
        {"7.1", {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs"}},
        {"7.1.4", {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf", "Ltr", "Rtr"}},
        {"9.1.4", {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf", "Ltr", "Rtr", "Lw", "Rw"}},
    };
    const auto layouts = speakerLayouts();
    // Stops the test on a different size, because the loop indexes both lists together.
    ASSERT_EQ(layouts.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(layouts[i].name, expected[i].first);
        EXPECT_EQ(namesOf(layouts[i]), expected[i].second) << expected[i].first;
        EXPECT_EQ(layouts[i].speakerCount(), static_cast<int>(expected[i].second.size()));
    }
}

TEST(SpeakerLayouts, PlaceEverySpeakerAtItsPositionWithTheRightHandMirrored)
{
    struct Place
    {
        const char* name;
        float x, y, z;
        bool isLfe;
    };
    // One entry per name is enough, since a speaker has the same position in every layout that
    // contains it. Left is x = -1, front y = 1 and the height speakers z = 1; a right-hand speaker
    // differs from its partner only in the sign of x.
    const Place places[] = {
        {"L", -1, 1, 0, false},       {"R", 1, 1, 0, false},        {"C", 0, 1, 0, false},
        {"LFE", 0, 1, -1, true},      {"Ls", -1, -0.36f, 0, false}, {"Rs", 1, -0.36f, 0, false},
        {"Lss", -1, 0, 0, false},     {"Rss", 1, 0, 0, false},      {"Lrs", -1, -1, 0, false},
        {"Rrs", 1, -1, 0, false},     {"Ltf", -1, 0.5f, 1, false},  {"Rtf", 1, 0.5f, 1, false},
        {"Ltr", -1, -0.5f, 1, false}, {"Rtr", 1, -0.5f, 1, false},  {"Lw", -1, 0.6f, 0, false},
        {"Rw", 1, 0.6f, 0, false},
    };
    for (const auto& layout : speakerLayouts())
        for (const auto& speaker : layout.speakers)
        {
            const Place* place = nullptr;
            for (const auto& candidate : places)
                if (speaker.name == candidate.name)
                    place = &candidate;
            // A speaker missing from the table ends the test here, before the pointer is used.
            ASSERT_NE(place, nullptr) << speaker.name;
            EXPECT_EQ(speaker.x, place->x) << layout.name << " " << speaker.name;
            EXPECT_EQ(speaker.y, place->y) << layout.name << " " << speaker.name;
            EXPECT_EQ(speaker.z, place->z) << layout.name << " " << speaker.name;
            EXPECT_EQ(speaker.isLfe, place->isLfe) << layout.name << " " << speaker.name;
        }
}

TEST(SpeakerLayouts, FindMatchesNamesByteForByte)
{
    EXPECT_EQ(findSpeakerLayout("7.1.4").speakerCount(), 12);
    EXPECT_EQ(findSpeakerLayout("Stereo").speakerCount(), 2);
    // A trailing space, another case, no name and an unknown name. Each gives an empty layout and
    // no error, so a caller has to test for emptiness.
    for (const char* name : {"7.1.4 ", "stereo", "", "5.1.2"})
    {
        const auto layout = findSpeakerLayout(name);
        EXPECT_TRUE(layout.name.empty()) << '"' << name << '"';
        EXPECT_TRUE(layout.speakers.empty()) << '"' << name << '"';
        EXPECT_EQ(layout.indexOf("L"), -1);
    }
}

TEST(SpeakerLayouts, LfeSitsAtIndexThreeInEveryLayoutButStereo)
{
    for (const auto& layout : speakerLayouts())
        EXPECT_EQ(layout.indexOf("LFE"), layout.name == "Stereo" ? -1 : 3) << layout.name;
    const auto layout = findSpeakerLayout("9.1.4");
    // The last of 14 channels, counted from 0. "Ls" is not found although "Lss" is there, because
    // names must match in full.
    EXPECT_EQ(layout.indexOf("Rw"), 13);
    EXPECT_EQ(layout.indexOf("rw"), -1);
    EXPECT_EQ(layout.indexOf("Ls"), -1);
}

TEST(OutputChoices, StartWithBinauralThenOneOutputPerLayout)
{
    const auto choices = outputChoices();
    const std::vector<std::string> labels = {"Binaural (headphones)", "Stereo", "5.1", "7.1", "7.1.4", "9.1.4"};
    // Binaural has 2 channels, not the 12 of its layout; for the others, the count is that of the
    // layout's speakers.
    const std::vector<int> channelCounts = {2, 2, 6, 8, 12, 14};
    ASSERT_EQ(choices.size(), labels.size());
    for (size_t i = 0; i < choices.size(); ++i)
    {
        EXPECT_EQ(choices[i].label, labels[i]);
        EXPECT_EQ(choices[i].binaural, i == 0);
        EXPECT_EQ(choices[i].rolloffDb, 12.0f);
        EXPECT_EQ(choices[i].channelCount(), channelCounts[i]) << labels[i];
        EXPECT_EQ(choices[i].layout.name, i == 0 ? "7.1.4" : labels[i]);
    }
    // The binaural output renders through twelve virtual speakers yet has two channels.
    EXPECT_EQ(choices[0].layout.speakerCount(), 12);
}

TEST(OutputChoices, EachCallReturnsAnIndependentCopy)
{
    auto first = outputChoices();
    // Taken before the changes, so shared storage between two results would show here.
    const auto second = outputChoices();
    first[4].layout.speakers[0].name = "changed";
    first[4].layout.speakers.pop_back();
    first[0].label.clear();
    EXPECT_EQ(second[4].layout.speakers[0].name, "L");
    EXPECT_EQ(second[4].layout.speakerCount(), 12);
    EXPECT_EQ(second[0].label, "Binaural (headphones)");
    // A fresh call shows that the changes did not reach the source of the copies either. Index 4
    // is 7.1.4, after binaural, Stereo, 5.1 and 7.1.
    EXPECT_EQ(outputChoices()[4].layout.speakerCount(), 12);

    // The same holds for the plain layouts, where index 1 is 5.1 with its six speakers.
    auto layouts = speakerLayouts();
    layouts[1].speakers.clear();
    EXPECT_EQ(speakerLayouts()[1].speakerCount(), 6);
}
} // namespace
} // namespace quillon
