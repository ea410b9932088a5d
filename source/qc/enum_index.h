#pragma once

#include <cstddef>
#include <type_traits>

namespace quillon
{
/** The position of a scoped enumerator in arrays indexed by its enum (zones, sections, verdicts): the one place
    where such an index is made. */
template <typename Enum>
requires std::is_enum_v<Enum>
constexpr std::size_t enumIndex(Enum value) noexcept
{
    return static_cast<std::size_t>(value);
}
} // namespace quillon
