#pragma once

#include "model/mp4_info.h"

#include <string>

namespace quillon
{
/** The plain text that shows what an MP4 / MOV container declares, in English or French: brands, duration,
    size, other tracks and each sound track (codec, bit rate, rate, channels, objects, duration, language),
    closed by the statement that nothing was decoded. Every line ends with a line feed. Cannot fail. */
std::string mp4InfoText(const Mp4Info& info, bool french);

/** Appends the line and a line feed to the text. */
void appendLine(std::string& text, const std::string& line);

/** The value with that many decimals ("%.*f" in the C locale), with a decimal comma when french. */
std::string formatMp4Number(double value, int decimals, bool french);
} // namespace quillon
