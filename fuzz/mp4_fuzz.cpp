// The MP4 / MOV / M4A reader on any bytes, and the text of what it found in both languages.
#include <cstdint>

#include "fuzz_input.h"
#include "model/mp4_info_text.h"
#include "model/mp4_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillon;
    const std::string path = fuzzing::fileWithBytes(data, size);
    (void) isMp4File(path);
    const Mp4Info info = readMp4Info(path);
    (void) mp4InfoText(info, false);
    (void) mp4InfoText(info, true);
    return 0;
}
