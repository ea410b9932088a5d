#pragma once

#include <locale>

#include <gtest/gtest.h>

namespace quillon::testing
{
/** Makes a French locale (decimal comma) the process-wide C and C++ locale while it lives, and puts the
    previous one back afterwards; for proving that number texts do not follow the process locale.
    When no French locale is installed nothing changes and `active` is false. */
class ScopedFrenchLocale
{
  public:
    ScopedFrenchLocale();
    ~ScopedFrenchLocale();
    ScopedFrenchLocale(const ScopedFrenchLocale&) = delete;
    ScopedFrenchLocale& operator=(const ScopedFrenchLocale&) = delete;

    /** True when a French locale with a decimal comma is in force. */
    bool active() const noexcept { return installed; }

  private:
    std::locale previous;
    bool installed = false;
};
} // namespace quillon::testing

/** Skips the current test, saying why, when the scoped French locale could not be set. */
#define QUILLON_REQUIRE_FRENCH_LOCALE(scoped)                                                                          \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(scoped).active())                                                                                        \
            GTEST_SKIP() << "no French locale installed (fr_FR.UTF-8): locale independence not checked";               \
    } while (false)
