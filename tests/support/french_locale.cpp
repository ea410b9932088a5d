#include "support/french_locale.h"

#include <clocale>
#include <cstring>
#include <stdexcept>

namespace quillon::testing
{
ScopedFrenchLocale::ScopedFrenchLocale()
{
    for (const char* name : {"fr_FR.UTF-8", "fr_FR.utf8", "fr_FR"})
    {
        try
        {
            // A named locale made global also becomes the C library's locale (printf, strtod, isdigit).
            std::locale::global(std::locale(name));
        }
        catch (const std::runtime_error&)
        {
            continue;
        }
        const std::lconv* conventions = std::localeconv();
        installed = conventions != nullptr && std::strcmp(conventions->decimal_point, ",") == 0;
        if (installed)
            return;
        std::locale::global(previous);
    }
}

ScopedFrenchLocale::~ScopedFrenchLocale()
{
    if (installed)
        std::locale::global(previous);
}
} // namespace quillon::testing
