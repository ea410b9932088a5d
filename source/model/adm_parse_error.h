#pragma once

#include <stdexcept>
#include <string>

namespace adm
{
/** Why an ADM document was refused: malformed XML, no audioFormatExtended, a duplicate ID, an unresolved
    reference, a malformed ID, number or time, a value out of range or a reference cycle. `what()` is a short
    English sentence fragment that the program shows after "Parse error: ". */
class ParseError : public std::runtime_error
{
  public:
    explicit ParseError(const std::string& message) : std::runtime_error(message) {}
};
} // namespace adm
