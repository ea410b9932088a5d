#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillon
{
/** Converts UTF-8 text to the Windows-1252 bytes of the PDF report's fonts (WinAnsiEncoding), one byte per
    character. Characters that the code page lacks, C1 controls included, become "?". Any byte sequence is
    accepted: stray continuation bytes and truncated sequences are taken byte by byte, never read past the end. */
std::string utf8ToWinAnsi(std::string_view text);

/** Escapes bytes for the inside of a PDF literal string: "(", ")" and the backslash get a backslash, control
    bytes, 127 and every byte from 128 are written as a backslash and three octal digits. */
std::string escapePdfString(std::string_view bytes);

/** The width in points of Windows-1252 bytes set in Helvetica (or, when bold, Helvetica widths x 1.06) at the
    given font size. */
double pdfTextWidth(std::string_view winAnsiBytes, double size, bool bold);

/** Shortens UTF-8 text to the given width: unchanged when it fits, otherwise the longest run of its leading
    characters that fits once followed by "...", with the "..." appended ("..." alone when no character fits).
    Never cuts inside a character. */
std::string ellipsizeText(std::string_view text, double maxWidth, double size, bool bold);

/** Splits UTF-8 text into lines no wider than the given width at the regular weight, breaking only between
    words (blanks, tabs and line breaks all separate words; a word wider than the width stands alone on its
    line). Never empty: text without words gives one empty line. */
std::vector<std::string> wordWrapText(std::string_view text, double maxWidth, double size);
} // namespace quillon
