#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include <juce_core/juce_core.h>

namespace quillon
{
/** The interface language of the whole process, shared by every editor: 1 means French, every other value
    English (0 is written for English). Written with an atomic exchange, read with atomic loads. */
extern std::atomic<std::int32_t> uiLanguage;

/** The French text when `uiLanguage` is 1, else the English one; both are UTF-8 and given at the call site. */
juce::String localisedText(const char* english, const char* french);

/** True when the first two characters of a language or locale text, lower-cased (A to Z only), are "fr":
    "fr-FR", "fr_CA.UTF-8" and "FR" qualify; "f" and "en-FR" do not. */
bool isFrenchLocale(const juce::String& languageOrLocale);

/** The framework string of UTF-8 bytes. Bytes that are not valid UTF-8 and NUL bytes (which would cut a
    framework string short) become U+FFFD, so that text read from a file always reaches the interface as
    valid text. An empty input gives the empty string. */
juce::String toJuceString(std::string_view utf8);

/** The user's preferred display language as the environment gives it: the first entry of LANGUAGE, else
    LC_ALL, LC_MESSAGES, LANG; the first of them that is set, not empty and not "C" or "POSIX" (with or
    without a code set, as "C.UTF-8") wins. Empty when none does. */
juce::String systemDisplayLanguage();

/** The language an editor starts in: the setting "language" when it is "en" (0) or "fr" (1), exactly;
    otherwise French when the system's display language is French (`isFrenchLocale`), else English. */
std::int32_t languageAtStart(const juce::String& languageSetting, const juce::String& systemLanguage);
} // namespace quillon
