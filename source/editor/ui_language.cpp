/*
 * Supplies the interface's texts in English or French and turns raw UTF-8 into framework strings.
 * `languageAtStart` yields the 0 or 1 that `localisedText` expects in `uiLanguage`; the system
 * language it falls back on can come from `systemDisplayLanguage`, whose environment values pass
 * through `toJuceString`. Because `localisedText` reads the atomic at each call, a language change
 * reaches only texts built afterwards.
 */
#include "editor/ui_language.h"

#include <cstdlib>

namespace quillon
{
std::atomic<std::int32_t> uiLanguage{0};

namespace
{
constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

/** The length of the well-formed UTF-8 sequence at `position` (no overlong forms, no surrogates, nothing
    above U+10FFFF), or 0 when the bytes there are not one. */
std::size_t validSequenceLength(std::string_view text, std::size_t position)
{
    // Reads past the end as 0, which is no continuation byte, so a sequence cut off by the end of
    // the text fails without a bounds check at each use.
    const auto byte = [&](std::size_t offset)
    { return static_cast<unsigned char>(position + offset < text.size() ? text[position + offset] : 0); };
    const unsigned char lead = byte(0);
    if (lead >= 0x01 && lead <= 0x7F)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF)
        return isContinuation(byte(1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF)
    {
        const unsigned char second = byte(1);
        // After 0xE0 a second byte below 0xA0 would be overlong; after 0xED one above 0x9F would
        // be a surrogate.
        const bool secondOk = lead == 0xE0   ? (second >= 0xA0 && second <= 0xBF)
                              : lead == 0xED ? (second >= 0x80 && second <= 0x9F)
                                             : isContinuation(second);
        return secondOk && isContinuation(byte(2)) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4)
    {
        const unsigned char second = byte(1);
        // After 0xF0 a second byte below 0x90 would be overlong; after 0xF4 one above 0x8F would
        // pass U+10FFFF.
        const bool secondOk = lead == 0xF0   ? (second >= 0x90 && second <= 0xBF)
                              : lead == 0xF4 ? (second >= 0x80 && second <= 0x8F)
                                             : isContinuation(second);
        return secondOk && isContinuation(byte(2)) && isContinuation(byte(3)) ? 4 : 0;
    }
    return 0;
}

bool isCLocaleName(std::string_view name)
{
    const std::string_view base = name.substr(0, name.find_first_of(".@"));
    return base == "C" || base == "POSIX";
}

/** The value of an environment variable, or empty when it is unset. */
std::string_view environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}
} // namespace

juce::String localisedText(const char* english, const char* french)
{
    return juce::String::fromUTF8(uiLanguage.load() == 1 ? french : english);
}

bool isFrenchLocale(const juce::String& languageOrLocale)
{
    if (languageOrLocale.length() < 2)
        return false;
    const auto lowerAscii = [](juce::juce_wchar c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return lowerAscii(languageOrLocale[0]) == 'f' && lowerAscii(languageOrLocale[1]) == 'r';
}

juce::String toJuceString(std::string_view utf8)
{
    if (utf8.empty())
        return {};

    std::string valid;
    // A first estimate: each rejected byte grows to three, so the result can outgrow it.
    valid.reserve(utf8.size());
    for (std::size_t position = 0; position < utf8.size();)
    {
        const std::size_t length = validSequenceLength(utf8, position);
        if (length == 0)
        {
            valid += replacementCharacter;
            // Steps over one byte, not the whole broken sequence, so valid text right behind it
            // survives: E2 82 41 gives two U+FFFD, then "A".
            ++position;
        }
        else
        {
            valid.append(utf8, position, length);
            position += length;
        }
    }
    return juce::String::fromUTF8(valid.data(), static_cast<int>(valid.size()));
}

juce::String systemDisplayLanguage()
{
#if JUCE_WINDOWS
    return juce::SystemStats::getDisplayLanguage();
#else
    // LANGUAGE is a list of preferences separated by ":"; its first entry is the preferred one.
    const std::string_view languageList = environmentValue("LANGUAGE");
    // "fr_CA:en" gives "fr_CA". When the first entry is "C", the rest of LANGUAGE is skipped and
    // LC_ALL comes next.
    const std::string_view candidates[] = {languageList.substr(0, languageList.find(':')), environmentValue("LC_ALL"),
                                           environmentValue("LC_MESSAGES"), environmentValue("LANG")};
    for (const std::string_view candidate : candidates)
        if (!candidate.empty() && !isCLocaleName(candidate))
            return toJuceString(candidate);
    return {};
#endif
}

std::int32_t languageAtStart(const juce::String& languageSetting, const juce::String& systemLanguage)
{
    if (languageSetting == "en")
        return 0;
    if (languageSetting == "fr")
        return 1;
    return isFrenchLocale(systemLanguage) ? 1 : 0;
}
} // namespace quillon
