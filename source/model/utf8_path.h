#pragma once

#include <filesystem>
#include <string>

namespace quillon
{
/** A file-system path from a UTF-8 byte string (paths cross the program as UTF-8 on every platform). */
inline std::filesystem::path pathFromUtf8(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
} // namespace quillon
