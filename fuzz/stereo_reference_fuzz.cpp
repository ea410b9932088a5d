// The stereo-version loader on any bytes, read as the WAV, AIFF, FLAC or Ogg Vorbis file its first bytes say it
// is (a WAV file otherwise), for a programme at 48 kHz.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/stereo_reference_loader.h"
#include "fuzz_input.h"

namespace
{
/** The format's file extension for bytes that start with its mark (the loader chooses its reader by extension). */
const char* extensionFor(const std::uint8_t* data, std::size_t size)
{
    const auto startsWith = [&](const char* mark) { return size >= 4 && std::memcmp(data, mark, 4) == 0; };
    if (startsWith("FORM"))
        return "aiff";
    if (startsWith("fLaC"))
        return "flac";
    if (startsWith("OggS"))
        return "ogg";
    return "wav";
}

/** A name with that extension for the file in memory that holds the bytes. */
std::string namedInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path folder = quillon::fuzzing::scratchFolder("stereo");
    const std::string target = quillon::fuzzing::fileWithBytes(data, size);
    const std::filesystem::path link = folder / (std::string("input.") + extensionFor(data, size));
    if (!std::filesystem::is_symlink(link))
        std::filesystem::create_symlink(target, link);
    return link.string();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillon;
    using fuzzing::check;
    constexpr double programmeRate = 48000.0;
    // A few hundred bytes of FLAC may rightly code minutes of audio, which this build resamples a hundred times
    // slower than the program: the load is cancelled after two blocks (131072 frames), when every header has been
    // read and every allocation made. A shorter file is loaded and resampled whole.
    constexpr int blocksRead = 2;
    int progressCalls = 0;
    float lastFraction = 0.0f;
    std::string error;
    const auto track = loadStereoReference(juce::File(namedInput(data, size)), programmeRate, error,
                                           [&](float fraction)
                                           {
                                               check(fraction >= lastFraction && fraction <= 1.0f,
                                                     "the progress went back or past the end");
                                               lastFraction = fraction;
                                               return ++progressCalls < blocksRead;
                                           });
    if (track == nullptr)
    {
        check(!error.empty(), "a failed load says nothing");
        return 0;
    }
    check(error.empty(), "a load that succeeded left an error");
    check(track->sampleRate == programmeRate, "the track is not at the programme's rate");
    check(track->left.size() == track->right.size(), "the two channels differ in length");
    check(!track->left.empty(), "a loaded track is empty");
    return 0;
}
