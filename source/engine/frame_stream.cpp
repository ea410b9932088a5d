/*
 * Adapts the BW64 reader to the FrameStream interface and limits the playable length to what the
 * file really holds.
 */
#include "engine/frame_stream.h"

#include <algorithm>

#include "model/bw64_reader.h"

namespace quillon
{
namespace
{
/** The frames of a BW64 file through the project's reader. */
class Bw64FrameStream final : public FrameStream
{
  public:
    explicit Bw64FrameStream(const std::string& path)
        : reader(path), frames(playableFrameCount(reader.numberOfFrames(), reader.fileSize(),
                                                  reader.dataChunk()->offset(), reader.blockAlignment()))
    {
    }

    int channels() const override { return reader.channels(); }
    double sampleRate() const override { return reader.sampleRate(); }
    std::uint64_t playableFrames() const override { return frames; }
    std::uint64_t tell() const override { return reader.tell(); }
    void seek(std::uint64_t frame) override { reader.seek(frame); }
    std::uint64_t read(float* destination, std::uint64_t count) override { return reader.read(destination, count); }

  private:
    // Must stay declared before frames, whose initialiser asks the reader for its header values.
    bw64::Bw64Reader reader;
    std::uint64_t frames;
};
} // namespace

std::uint64_t playableFrameCount(std::uint64_t declaredFrames, std::uint64_t fileSize, std::uint64_t dataOffset,
                                 std::uint32_t blockAlignment)
{
    if (blockAlignment == 0)
        return 0;
    // Testing first keeps the unsigned subtraction from wrapping when the data would start past
    // the end of the file.
    const std::uint64_t stored = dataOffset < fileSize ? fileSize - dataOffset : 0;
    // A partial last frame is dropped: 1000 declared frames with 4004 bytes stored at 8 bytes each
    // give 500.
    return std::min(declaredFrames, stored / blockAlignment);
}

std::unique_ptr<FrameStream> openBw64FrameStream(const std::string& path)
{
    return std::make_unique<Bw64FrameStream>(path);
}
} // namespace quillon
