#include "model/speaker_label.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillon;

TEST(NormaliseSpeakerLabel, TableOfLabels)
{
    struct Case
    {
        std::string raw;
        std::string fallback;
        std::string expected;
    };
    const std::vector<Case> cases = {
        // BS.2051 labels, bare and as URNs.
        {"M+030", "RoomCentricLeft", "L"},
        {"M-030", "", "R"},
        {"M+000", "", "C"},
        {"M+110", "", "Ls"},
        {"M-135", "", "Rrs"},
        {"M+180", "", "Cs"},
        {"U+045", "", "Ltf"},
        {"U-135", "", "Rtr"},
        {"T+000", "", "Top"},
        {"B-045", "", "Rbf"},
        {"urn:itu:bs:2051:0:speaker:U+045", "", "Ltf"},
        {"urn:itu:bs:2051:0:speaker:M-030", "", "R"},
        {"urn:itu:bs:2051:0:speaker:LFE1", "", "LFE"},
        // A URN with an unknown last part gives that part; one ending in ':' stays whole.
        {"urn:itu:bs:2051:0:speaker:X+999", "", "X+999"},
        {"urn:itu:bs:2051:0:speaker:", "", "urn:itu:bs:2051:0:speaker:"},
        {"urn:", "", "urn:"},
        {"urn:M+030", "", "L"},
        // The LFE labels.
        {"LFE1", "", "LFE"},
        {"LFE2", "", "LFE2"},
        {"LFE", "", "LFE"},
        // Room-centric labels: the name after "RC_", never looked up.
        {"RC_L", "", "L"},
        {"RC_M+030", "", "M+030"},
        {"RC_LFE1", "", "LFE1"},
        {"RC_", "", "RC_"},
        // The lookup is case-sensitive: lower-case labels stay as they are.
        {"m+030", "", "m+030"},
        {"lfe1", "", "lfe1"},
        {"urn:itu:bs:2051:0:speaker:u+045", "", "u+045"},
        // Unknown labels are returned unchanged; an empty one gives the fallback.
        {"Left", "", "Left"},
        {"", "FrontLeft", "FrontLeft"},
        {"", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normaliseSpeakerLabel(c.raw, c.fallback), c.expected) << "raw label '" << c.raw << "'";
}

TEST(SpeakerLongName, KnownAndUnknownShortNames)
{
    struct Case
    {
        std::string label;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"L", "Left"},
        {"LFE", "Low Frequency"},
        {"LFE2", "Low Frequency 2"},
        {"Ls", "Left Surround"},
        {"Rrs", "Right Rear Surround"},
        {"Ltm", "Left Top Middle"},
        {"Tbc", "Top Back Center"},
        {"Top", "Top Center"},
        {"Bfc", "Bottom Front Center"},
        // Not short names, or not in the exact case.
        {"M+030", ""},
        {"LFE1", ""},
        {"ls", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(speakerLongName(c.label), c.expected) << "label '" << c.label << "'";
}

TEST(SpeakerLongName, EveryNormalisedBs2051LabelHasOne)
{
    const std::vector<std::string> labels = {"M+000", "M+030", "M-030", "M+060", "M-060", "M+090", "M-090", "M+110",
                                             "M-110", "M+135", "M-135", "M+180", "U+000", "U+030", "U-030", "U+045",
                                             "U-045", "U+090", "U-090", "U+110", "U-110", "U+135", "U-135", "U+180",
                                             "T+000", "B+000", "B+045", "B-045", "LFE1",  "LFE2"};
    for (const auto& label : labels)
        EXPECT_FALSE(speakerLongName(normaliseSpeakerLabel(label, "")).empty()) << label;
}
