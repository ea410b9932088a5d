#pragma once

#include <cstddef>
#include <string>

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
} // namespace quillon::testing
