// The headphone profile parser on any text, and the text of what it read parsed again.
#include <cstdint>
#include <string_view>

#include "engine/headphone_profile_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillon;
    const HeadphoneProfileParse parse =
        parseHeadphoneProfile(std::string_view(reinterpret_cast<const char*>(data), size));
    if (parse.ok)
        (void) parseHeadphoneProfile(headphoneProfileToText(parse.profile));
    return 0;
}
