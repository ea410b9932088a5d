#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/headphone_profile.h"

namespace quillon
{
/** What the profile parser read from a text. */
struct HeadphoneProfileParse
{
    /** The preamp and bands read; the name is empty and `builtIn` false (the
        caller names the profile, usually after its file). */
    HeadphoneProfile profile;
    /** Lines that were neither blank, comments nor accepted. */
    int unsupportedLines = 0;
    /** True when at least one preamp or filter line was accepted. */
    bool ok = false;
};

/** The parser reads at most this many bytes of a text; the rest is ignored. */
inline constexpr std::size_t maxHeadphoneProfileTextBytes = 65536;

/** The parser keeps at most this many bands; further filter lines count as unsupported. */
inline constexpr std::size_t maxHeadphoneProfileBands = 32;

/** The profile as the parametric-EQ text that users export and import
    ("Preamp: ..." and one "Filter N: ..." line per band). Numbers are written
    with six significant digits and a decimal point whatever the process locale. */
std::string headphoneProfileToText(const HeadphoneProfile& profile);

/** Reads a parametric-EQ text tolerantly: unknown lines are counted, not
    refused, and numbers are read with "." or "," as decimal separator whatever
    the process locale. Never throws; an internal failure gives `ok` false. */
HeadphoneProfileParse parseHeadphoneProfile(std::string_view text) noexcept;

/** Reads one token as a number from its start ("-6,5", "+6", "1.5kHz"): every
    "," counts as ".", trailing characters are ignored. Returns false, leaving
    `value` unchanged, when no number starts the token or it is not finite. */
bool parseProfileNumber(std::string_view token, double& value);

/** Finds the first token equal to `upperKeyword` (compared upper-cased) that is
    followed by a number, and gives that number (times 1000 when the token after
    it reads "kHz"). Returns false when there is no such token. */
bool findKeywordValue(const std::vector<std::string>& tokens, std::string_view upperKeyword, double& value);

/** The token with every ASCII letter upper-cased, as the C locale does. */
std::string upperCaseToken(std::string_view token);
} // namespace quillon
