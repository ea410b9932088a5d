// The checks that SOFA bytes pass before the reading library sees them (which runs in a child process of its
// own, out of reach of this process).
#include <cstdint>
#include <span>

#include "engine/sofa_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillon;
    (void) checkSofaBytes(std::span<const char>(reinterpret_cast<const char*>(data), size), 48000.0);
    return 0;
}
