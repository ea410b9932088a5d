/*
 * Turns a raw speaker label into the short name the program shows, and a short name into its long
 * name. Both steps are linear searches of constant tables. The right-hand column of the first
 * table supplies keys for the second, so a short name added there also needs a row in the second
 * table to get a long name.
 */
#include "model/speaker_label.h"

#include <array>
#include <utility>

namespace quillon
{
namespace
{
using NamePair = std::pair<std::string_view, std::string_view>;

// BS.2051 speaker labels and the short names the program shows for them.
constexpr std::array<NamePair, 30> bs2051ShortNames = {{
    {"M+000", "C"},   {"M+030", "L"},   {"M-030", "R"},   {"M+060", "Lw"},  {"M-060", "Rw"},  {"M+090", "Lss"},
    {"M-090", "Rss"}, {"M+110", "Ls"},  {"M-110", "Rs"},  {"M+135", "Lrs"}, {"M-135", "Rrs"}, {"M+180", "Cs"},
    {"U+000", "Tfc"}, {"U+030", "Ltf"}, {"U-030", "Rtf"}, {"U+045", "Ltf"}, {"U-045", "Rtf"}, {"U+090", "Lts"},
    {"U-090", "Rts"}, {"U+110", "Ltr"}, {"U-110", "Rtr"}, {"U+135", "Ltr"}, {"U-135", "Rtr"}, {"U+180", "Tbc"},
    {"T+000", "Top"}, {"B+000", "Bfc"}, {"B+045", "Lbf"}, {"B-045", "Rbf"}, {"LFE1", "LFE"},  {"LFE2", "LFE2"},
}};

// Short names and their long names.
constexpr std::array<NamePair, 28> shortLongNames = {{
    {"L", "Left"},
    {"R", "Right"},
    {"C", "Center"},
    {"LFE", "Low Frequency"},
    {"LFE2", "Low Frequency 2"},
    {"Ls", "Left Surround"},
    {"Rs", "Right Surround"},
    {"Lss", "Left Side Surround"},
    {"Rss", "Right Side Surround"},
    {"Lrs", "Left Rear Surround"},
    {"Rrs", "Right Rear Surround"},
    {"Lw", "Left Wide"},
    {"Rw", "Right Wide"},
    {"Cs", "Center Surround"},
    {"Ltf", "Left Top Front"},
    {"Rtf", "Right Top Front"},
    {"Tfc", "Top Front Center"},
    {"Lts", "Left Top Side"},
    {"Rts", "Right Top Side"},
    {"Ltm", "Left Top Middle"},
    {"Rtm", "Right Top Middle"},
    {"Ltr", "Left Top Rear"},
    {"Rtr", "Right Top Rear"},
    {"Tbc", "Top Back Center"},
    {"Top", "Top Center"},
    {"Lbf", "Left Bottom Front"},
    {"Rbf", "Right Bottom Front"},
    {"Bfc", "Bottom Front Center"},
}};

// Returns a pointer into the table itself, which is static data and so outlives the call. Null
// means the key is absent, and the first match wins if a key is repeated.
template <std::size_t N> const std::string_view* lookUp(const std::array<NamePair, N>& table, std::string_view key)
{
    for (const auto& [from, to] : table)
        if (from == key)
            return &to;
    return nullptr;
}
} // namespace

std::string normaliseSpeakerLabel(std::string_view raw, std::string_view fallback)
{
    if (raw.empty())
        return std::string(fallback);
    // The size test keeps a bare "RC_" from turning into an empty label. Returning here skips the
    // table, so "RC_M+030" gives "M+030" and not "L".
    if (raw.size() > 3 && raw.starts_with("RC_"))
        return std::string(raw.substr(3));
    std::string_view label = raw;
    if (label.size() > 3 && label.starts_with("urn:"))
    {
        const auto lastColon = label.rfind(':');
        // The "urn:" prefix guarantees that a colon was found. For "urn:x:" the last colon is the
        // final byte, so the label stays whole instead of becoming empty.
        if (lastColon + 1 < label.size())
            label = label.substr(lastColon + 1);
    }
    if (const auto* shortName = lookUp(bs2051ShortNames, label))
        return std::string(*shortName);
    return std::string(label);
}

std::string speakerLongName(std::string_view shortLabel)
{
    if (const auto* longName = lookUp(shortLongNames, shortLabel))
        return std::string(*longName);
    return {};
}
} // namespace quillon
