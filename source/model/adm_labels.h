#pragma once

#include <string>

namespace quillon
{
/** The text of a gain in dB as the ADM display tree shows it: fixed-point with exactly one decimal and a point,
    then " dB" (0 gives "0.0 dB", -6.02 gives "-6.0 dB"). Never depends on the process locale. */
std::string formatAdmNumber(double decibels);

/** The French form of an English display label or comparison path when `french` is set, else the text itself.

    The kind prefixes ("Programme: ", "Content: ", "Object: ", "Pack: "), the parse-error prefixes and "(unnamed)"
    are replaced, each only where it begins a label: at the very start of the text or right after the path
    separator "> ". "(unnamed)" is replaced wherever it occurs. So "Programme: A > Content: B" becomes
    "Programme : A > Contenu : B", while an element name that contains "Pack: " keeps it. */
std::string translateAdmLabel(const std::string& text, bool french);
} // namespace quillon
