#pragma once

#include <string>
#include <string_view>

namespace quillon
{
/** The short speaker label shown for a DirectSpeakers channel ("L", "Ls", "Ltf", "LFE", ...).

    - An empty raw label gives the fallback (the channel format's name).
    - A raw label longer than three bytes that begins with "RC_" gives the rest of it, not looked up.
    - A BS.2051 URN (urn:itu:bs:2051:0:speaker:M+030) is cut to the part after its last ':' (unless that ':' is
      its last byte); the label is then looked up, exactly and case-sensitively, in the BS.2051 table ("M+030"
      gives "L", "U+045" "Ltf", "LFE1" "LFE"); a label not in the table is returned as it stands. */
std::string normaliseSpeakerLabel(std::string_view raw, std::string_view fallback);

/** The long name of a short speaker label ("Ls" gives "Left Surround", "LFE" "Low Frequency"); empty when the
    label is not one of the known short names (exact, case-sensitive comparison). */
std::string speakerLongName(std::string_view shortLabel);
} // namespace quillon
