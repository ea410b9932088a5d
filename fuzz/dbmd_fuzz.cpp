// The walk of a `dbmd` payload: its segments, the downmix mode and the object render modes.
#include <cstdint>
#include <span>
#include <vector>

#include "model/delivery_metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillon;
    const std::vector<std::uint8_t> dbmd(data, data + size);
    for (std::uint8_t id = 0; id < 12; ++id)
        (void) findDbmdSegment(std::span<const std::uint8_t>(dbmd), id);
    (void) downmixModeName(readDownmixMode(dbmd));
    (void) readObjectRenderModes(dbmd);
    (void) parseObjectRenderModes(dbmd.data(), dbmd.size());
    return 0;
}
