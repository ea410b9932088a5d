#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quillon::testing
{
/** Whether the text holds the part anywhere. */
inline bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

/** How many times the part stands in the text, without overlaps. */
inline std::size_t countOf(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

/** The pages of a reader's text output (pdftotext), each ended by a form feed; text after the last one is no
    page. */
inline std::vector<std::string> formFeedPages(const std::string& text)
{
    std::vector<std::string> pages;
    std::size_t start = 0;
    for (std::size_t feed = text.find('\f'); feed != std::string::npos; feed = text.find('\f', start))
    {
        pages.push_back(text.substr(start, feed - start));
        start = feed + 1;
    }
    return pages;
}
} // namespace quillon::testing
