// The BW64 / RF64 / RIFF reader on any bytes: the metadata read (readAdmData), then the reader itself with a
// few bounded reads and seeks of the audio.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "fuzz_input.h"
#include "model/adm_data.h"
#include "model/bw64_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillon;
    const std::string path = fuzzing::fileWithBytes(data, size);
    (void) readAdmData(path);
    try
    {
        bw64::Bw64Reader reader(path);
        const std::uint64_t frames = reader.numberOfFrames();
        // Sixteen thousand samples at most, whatever the channel count.
        const std::uint64_t chunkFrames = std::max<std::uint64_t>(1, 16384 / std::max<unsigned>(1, reader.channels()));
        std::vector<float> buffer(static_cast<std::size_t>(chunkFrames) * std::max<unsigned>(1, reader.channels()));
        reader.read(buffer.data(), chunkFrames);
        reader.seek(frames / 2);
        reader.read(buffer.data(), chunkFrames);
        reader.seek(frames);
        reader.read(buffer.data(), chunkFrames);
        (void) reader.chunkHeaders();
    }
    catch (const std::runtime_error&)
    {
        // The reader's documented failure: a clear error text.
    }
    return 0;
}
