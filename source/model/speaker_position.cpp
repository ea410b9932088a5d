/*
 * Fills a bed speaker's label, long name and position from a DirectSpeakers block, and recognises
 * LFE channels by the start of a label. The label is stored first because both the long name and
 * the LFE test read it; the position is examined only after that test.
 */
#include "model/speaker_position.h"

#include "model/object_track.h"
#include "model/speaker_label.h"

#include <variant>

namespace quillon
{
bool SpeakerPosition::isLfe() const
{
    return startsWithLfe(label);
}

bool startsWithLfe(std::string_view text)
{
    if (text.size() < 3)
        return false;
    // Upper-casing of the classic locale: ASCII letters only, whatever the process locale.
    const auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    return upper(text[0]) == 'L' && upper(text[1]) == 'F' && upper(text[2]) == 'E';
}

bool speakerPositionFor(const adm::DirectSpeakersBlock& block, std::string_view channelName, SpeakerPosition& sp)
{
    const std::string_view raw = block.speakerLabels.empty() ? std::string_view() : block.speakerLabels.front();
    sp.label = normaliseSpeakerLabel(raw, channelName);
    sp.longName = speakerLongName(sp.label);
    // A raw "RC_LFE" is caught through its normalised form "LFE". On this return x, y and z keep
    // whatever the caller had in them.
    if (sp.isLfe() || startsWithLfe(raw))
        return false;
    if (const auto* cartesian = std::get_if<adm::CartesianPosition>(&block.position))
    {
        sp.x = cartesian->x;
        sp.y = cartesian->y;
        sp.z = cartesian->z.value_or(0.0f);
        return true;
    }
    if (const auto* spherical = std::get_if<adm::SphericalPosition>(&block.position))
    {
        // A missing distance counts as 1, which puts the speaker on the unit sphere.
        polarToCartesian(spherical->azimuth, spherical->elevation, spherical->distance.value_or(1.0f), sp.x, sp.y,
                         sp.z);
        return true;
    }
    return false;
}
} // namespace quillon
