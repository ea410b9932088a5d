#pragma once

#include <optional>
#include <string>

namespace quillon::testing
{
/** Sets (or, given nothing, removes) an environment variable of this process while it lives and puts the
    previous state back afterwards. */
class ScopedEnvironmentVariable
{
  public:
    ScopedEnvironmentVariable(std::string name, const std::optional<std::string>& value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

  private:
    std::string name;
    std::optional<std::string> previous;
};
} // namespace quillon::testing
