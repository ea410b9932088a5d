#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quillon
{
/** The frames of an open audio file as the playback engine's stream thread reads them: interleaved floats from
    a cursor that can be moved. One thread uses a stream at a time. */
class FrameStream
{
  public:
    virtual ~FrameStream() = default;

    /** Channels per frame (0 when the file has none). */
    virtual int channels() const = 0;
    /** Frames per second (0 when the file declares none). */
    virtual double sampleRate() const = 0;
    /** Frames that can be played: what the header declares, cut to what the file holds. */
    virtual std::uint64_t playableFrames() const = 0;
    /** The frame the next read starts at. */
    virtual std::uint64_t tell() const = 0;
    /** Moves the cursor to a frame (clamped to the end); may throw on a failure. */
    virtual void seek(std::uint64_t frame) = 0;
    /** Reads up to `frames` frames into interleaved floats, returns the frames read (fewer at the end); may throw
        on a read failure. */
    virtual std::uint64_t read(float* destination, std::uint64_t frames) = 0;
};

/** Makes the stream of a file from its UTF-8 path; the engine's default opens BW64 / RF64 / RIFF WAVE files. May
    throw a std::exception whose message is fit to show to a user. */
using FrameStreamOpener = std::function<std::unique_ptr<FrameStream>(const std::string& path)>;

/** Frames a WAVE file holds: the `data` header's frame count, cut to the whole frames of the block alignment that
    lie between the start of the data and the end of the file; 0 when the block alignment is 0. */
std::uint64_t playableFrameCount(std::uint64_t declaredFrames, std::uint64_t fileSize, std::uint64_t dataOffset,
                                 std::uint32_t blockAlignment);

/** Opens a BW64 / RF64 / RIFF WAVE file for streaming; throws std::runtime_error with the reader's text when it
    cannot. */
std::unique_ptr<FrameStream> openBw64FrameStream(const std::string& path);
} // namespace quillon
