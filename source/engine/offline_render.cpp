/*
 * Reads a BW64 file block by block and pushes each block through one renderer, or two when a
 * second output is asked for, handing the planar results to callbacks. Opening and checking come
 * first, then the renderers are prepared with their buffers, then the read loop runs until the
 * frames are done, the reader stops delivering or the progress callback cancels. Both outputs are
 * fed from one input buffer with the same start times, so their blocks stay aligned.
 */
#include "engine/offline_render.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/renderer.h"
#include "engine/routing_plan.h"
#include "model/bw64_reader.h"
#include "model/utf8_path.h"

namespace quillon
{
namespace
{
/** One renderer with its planar output buffers. */
struct RenderOutput
{
    Renderer renderer;
    int channelCount = 0;
    std::vector<float> samples; ///< channelCount x block frames.
    std::vector<float*> pointers;

    // Sizes the buffer for the largest block, so that render needs no resizing. The pointers lead
    // into samples and must be rebuilt after any later resize of it.
    void prepare(double rate, const AudioAnalysis& analysis, const std::shared_ptr<const SpatialAnalysis>& spatial,
                 const OutputChoice& output)
    {
        renderer.prepare(rate, offlineRenderBlockFrames, buildRoutingPlan(analysis, spatial, output), output);
        channelCount = output.channelCount();
        samples.assign(static_cast<std::size_t>(channelCount) * offlineRenderBlockFrames, 0.0f);
        pointers.resize(static_cast<std::size_t>(channelCount));
        // The channels lie one after another at a fixed distance: channel 2 starts at sample 8192
        // even when the last block is shorter.
        for (std::size_t c = 0; c < pointers.size(); ++c)
            pointers[c] = samples.data() + c * offlineRenderBlockFrames;
    }

    void render(const float* input, int inputChannels, int frames, double startSeconds,
                const RenderBlockCallback& onBlock)
    {
        renderer.process(input, inputChannels, frames, startSeconds, pointers.data(), channelCount);
        if (onBlock)
            onBlock(pointers.data(), channelCount, frames);
    }
};

/** The frames a file can hold at most: its whole size (header included) over the frame size, so that a header
    promising more than the file holds is cut back; the reader's count when the size cannot be read. */
std::uint64_t framesHeld(const std::string& path, const bw64::Bw64Reader& reader)
{
    std::uint64_t frames = reader.numberOfFrames();
    // Bytes of one frame: 24 bits and 6 channels give 18, so a file of 1,800,000 bytes counts for
    // at most 100,000 frames. Zero is kept out of the division below.
    const std::uint64_t blockAlign = std::uint64_t{reader.bitDepth()} * reader.channels() / 8;
    std::error_code failed;
    const auto size = std::filesystem::file_size(pathFromUtf8(path), failed);
    if (!failed && blockAlign != 0)
        frames = std::min<std::uint64_t>(frames, size / blockAlign);
    return frames;
}
} // namespace

bool renderFile(const std::string& path, const AudioAnalysis& analysis,
                const std::shared_ptr<const SpatialAnalysis>& spatial, const OutputChoice& output, float binauralGainDb,
                const std::shared_ptr<const HrtfSet>& hrtf, double& rateOut, const RenderBlockCallback& onBlock,
                const AnalysisProgress& onProgress, std::string& error, const SoloMuteState* soloMute,
                const OutputChoice* second, const RenderBlockCallback& onSecondBlock)
{
    std::unique_ptr<bw64::Bw64Reader> reader;
    try
    {
        reader = bw64::readFile(path);
    }
    catch (const std::exception&)
    {
        // A path that is not a readable WAVE file is refused like any other file that cannot play.
    }
    // The null test must stay first, since the others use the reader. The channel counts have to
    // match because the routing is built from the analysis while the samples come from the file.
    if (!reader || reader->channels() == 0 || reader->sampleRate() == 0 || !analysis.ok ||
        analysis.channels != static_cast<std::int32_t>(reader->channels()))
    {
        error = "cannot open audio";
        return false;
    }
    const double rate = reader->sampleRate();
    rateOut = rate;
    const int channels = reader->channels();
    const std::uint64_t frames = framesHeld(path, *reader);

    RenderOutput main;
    main.renderer.binaural().setHrtfSet(hrtf);
    main.prepare(rate, analysis, spatial, output);
    main.renderer.binaural().setOutputGain(binauralGainDb, true);
    main.renderer.setSoloMute(soloMute);

    RenderOutput secondOutput;
    if (second != nullptr)
        secondOutput.prepare(rate, analysis, spatial, *second);

    std::vector<float> input(static_cast<std::size_t>(channels) * offlineRenderBlockFrames);
    std::uint64_t done = 0;
    while (done < frames)
    {
        // A reader standing elsewhere would put the wrong audio under this start time, so the
        // render ends here.
        if (reader->tell() != done)
            break;
        const std::uint64_t want = std::min<std::uint64_t>(frames - done, offlineRenderBlockFrames);
        const std::uint64_t got = reader->read(input.data(), want);
        // A count above the request is refused too, as the renderers are prepared for at most 4096
        // frames.
        if (got == 0 || got > want)
            break;
        const int n = static_cast<int>(got);
        // Taken from the frame count, not summed up per block, so rounding does not build up: with
        // 8192 frames done at 48000 Hz the block starts at about 0.171 s.
        const double startSeconds = static_cast<double>(done) / rate;
        main.render(input.data(), channels, n, startSeconds, onBlock);
        if (second != nullptr)
            secondOutput.render(input.data(), channels, n, startSeconds, onSecondBlock);
        done += got;
        if (onProgress && !onProgress(static_cast<float>(static_cast<double>(done) /
                                                         static_cast<double>(std::max<std::uint64_t>(frames, 1)))))
        {
            error = "cancelled";
            return false;
        }
    }
    // Covers an empty file as well as a first read that brought nothing; a stop after that still
    // counts as success.
    if (done == 0)
    {
        error = "no audio";
        return false;
    }
    return true;
}
} // namespace quillon
