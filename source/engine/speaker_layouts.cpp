/*
 * Builds the speaker layouts and monitoring outputs from one table of named positions. A layout is
 * a list of names looked up in that table, so a speaker has the same position wherever it appears.
 * Layouts are built anew on request and returned by value, which leaves callers free to change or
 * move them.
 */
#include "engine/speaker_layouts.h"

#include <initializer_list>

namespace quillon
{
namespace
{
struct SpeakerPlace
{
    const char* name;
    float x, y, z;
    bool isLfe;
};

// Left-hand speakers and the centre line; each right-hand speaker mirrors x of its partner.
constexpr SpeakerPlace places[] = {
    {"L", -1.0f, 1.0f, 0.0f, false},    {"R", 1.0f, 1.0f, 0.0f, false},     {"C", 0.0f, 1.0f, 0.0f, false},
    {"LFE", 0.0f, 1.0f, -1.0f, true},   {"Ls", -1.0f, -0.36f, 0.0f, false}, {"Rs", 1.0f, -0.36f, 0.0f, false},
    {"Lss", -1.0f, 0.0f, 0.0f, false},  {"Rss", 1.0f, 0.0f, 0.0f, false},   {"Lrs", -1.0f, -1.0f, 0.0f, false},
    {"Rrs", 1.0f, -1.0f, 0.0f, false},  {"Ltf", -1.0f, 0.5f, 1.0f, false},  {"Rtf", 1.0f, 0.5f, 1.0f, false},
    {"Ltr", -1.0f, -0.5f, 1.0f, false}, {"Rtr", 1.0f, -0.5f, 1.0f, false},  {"Lw", -1.0f, 0.6f, 0.0f, false},
    {"Rw", 1.0f, 0.6f, 0.0f, false},
};

// A name that is not in the table yields a default speaker with an empty name at the origin, and
// layoutOf still appends it, so the lists below must match the table's spelling exactly.
Speaker speakerNamed(const std::string& name)
{
    for (const auto& place : places)
        if (name == place.name)
            return Speaker{place.name, place.x, place.y, place.z, place.isLfe};
    return {};
}

// The order of the names becomes the channel order.
SpeakerLayout layoutOf(const char* name, std::initializer_list<const char*> speakerNames)
{
    SpeakerLayout layout;
    layout.name = name;
    for (const char* speakerName : speakerNames)
        layout.speakers.push_back(speakerNamed(speakerName));
    return layout;
}
} // namespace

int SpeakerLayout::indexOf(const std::string& speakerName) const
{
    for (size_t i = 0; i < speakers.size(); ++i)
        if (speakers[i].name == speakerName)
            return static_cast<int>(i);
    return -1;
}

int OutputChoice::channelCount() const
{
    // The virtual speakers do not count as outputs: binaural over 7.1.4 has 12 speakers but 2
    // channels.
    return binaural ? 2 : layout.speakerCount();
}

std::vector<SpeakerLayout> speakerLayouts()
{
    return {
        layoutOf("Stereo", {"L", "R"}),
        layoutOf("5.1", {"L", "R", "C", "LFE", "Ls", "Rs"}),
        layoutOf("7.1", {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs"}),
        layoutOf("7.1.4", {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf", "Ltr", "Rtr"}),
        layoutOf("9.1.4", {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf", "Ltr", "Rtr", "Lw", "Rw"}),
    };
}

SpeakerLayout findSpeakerLayout(const std::string& name)
{
    for (auto& layout : speakerLayouts())
        if (layout.name == name)
            return layout;
    return {};
}

std::vector<OutputChoice> outputChoices()
{
    std::vector<OutputChoice> choices;
    choices.push_back(OutputChoice{"Binaural (headphones)", findSpeakerLayout("7.1.4"), true, 12.0f});
    for (auto& layout : speakerLayouts())
    {
        // Copies the name before the layout is moved from on the next line.
        auto label = layout.name;
        choices.push_back(OutputChoice{label, std::move(layout), false, 12.0f});
    }
    return choices;
}
} // namespace quillon
