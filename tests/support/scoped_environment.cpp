/*
 * Remembers a variable's state, changes it and restores it on destruction; one that was unset is
 * removed again.
 */
#include "support/scoped_environment.h"

#include <cstdlib>

namespace quillon::testing
{
namespace
{
void setVariable(const std::string& name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}
} // namespace

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string variable, const std::optional<std::string>& value)
    : name(std::move(variable))
{
    // Copied before the change, since setenv may invalidate the pointer getenv returned.
    if (const char* current = std::getenv(name.c_str()))
        previous = current;
    setVariable(name, value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    setVariable(name, previous);
}
} // namespace quillon::testing
