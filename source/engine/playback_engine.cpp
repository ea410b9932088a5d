/*
 * Plays a file by passing frames from a stream thread to the audio thread through a ring. openFile
 * sets up the ring and starts the stream thread, whose fillRing advances writePosition; prepare
 * then builds the renderer and enables rendering, and renderBlock copies frames out, renders them
 * and advances readPosition. A seek is a handshake: the message thread sets seekTarget,
 * renderBlock answers with silence, carryOutSeek publishes a new place in the ring, and the next
 * block adopts it. The mutex guards only setup state; the two running threads meet through
 * atomics.
 */
#include "engine/playback_engine.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <system_error>

#include "engine/audio_analysis.h"
#include "engine/builtin_hrir.h"
#include "engine/sofa_loader.h"
#include "engine/speaker_layouts.h"
#include "engine/stereo_track.h"

namespace quillon
{
namespace
{
using Clock = std::chrono::steady_clock;

void sleepMilliseconds(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

/** Frames of the ring for a file: two seconds, within the sample bound and never below whole stream steps. */
std::uint64_t ringFramesFor(double rate, int channelCount)
{
    // The cap of 1.0e12 keeps the conversion to an integer in range for an absurd rate. At 48000
    // Hz a stereo file gets 96000 frames, while 1024 channels are bounded to 65536; a rate of 1000
    // Hz would give 2000 and is raised to 8192. The channel count must be positive.
    const auto twoSeconds = static_cast<std::uint64_t>(std::min(PlaybackEngine::ringSeconds * rate, 1.0e12));
    const std::uint64_t bound = PlaybackEngine::maximumRingSamples / static_cast<std::uint64_t>(channelCount);
    return std::max(std::min(twoSeconds, bound), PlaybackEngine::minimumRingFrames);
}

// The set is loaded for the 7.1.4 layout whatever output is chosen, so a change of output can keep
// it and only a change of rate calls for a new load.
HrtfLoadResult loadHrtfSelection(const std::string& selection, double rate)
{
    const SpeakerLayout layout = findSpeakerLayout("7.1.4");
    const HrtfLoadOptions options{1, 1, -4.0f};
    if (selection == builtinHrtfSetKey)
        return loadBuiltinHrtfSet(rate, layout, options);
    return loadSofaHrtfFile(selection, rate, layout, options);
}
} // namespace

PlaybackEngine::PlaybackEngine() : PlaybackEngine(openBw64FrameStream) {}

PlaybackEngine::PlaybackEngine(FrameStreamOpener streamOpener) : opener(std::move(streamOpener)) {}

PlaybackEngine::~PlaybackEngine()
{
    // Destroying a std::thread that is still joinable ends the program, and the loop uses the
    // members of this object until it returns.
    stopStreamThread();
}

void PlaybackEngine::suspendRendering()
{
    gate.suspend();
}

// The order matters: rendering is suspended first so that no block reads the ring while it is
// cleared, and the thread is joined before the reader goes, because the stream thread uses the
// reader without taking the mutex.
void PlaybackEngine::stopStreamThread()
{
    suspendRendering();
    playing.store(false);
    fileLoaded.store(false);
    stopRequested.store(true);
    if (streamThread.joinable())
        streamThread.join();
    // Taken back so that the loop of the next file does not end at once.
    stopRequested.store(false);
    std::lock_guard lock(mutex);
    reader.reset();
    std::fill(ring.begin(), ring.end(), 0.0f);
    analysis.reset();
    spatial.reset();
}

bool PlaybackEngine::openFile(const std::string& path, std::shared_ptr<const AudioAnalysis> fileAnalysis,
                              std::shared_ptr<const SpatialAnalysis> fileSpatial, std::string& error)
{
    // Must come before the lock below, since it takes the same mutex, which is not recursive.
    stopStreamThread();
    soloMute.clearAll();
    soloMute.markChanged();

    std::lock_guard lock(mutex);
    try
    {
        std::unique_ptr<FrameStream> stream = opener ? opener(path) : nullptr;
        const double rate = stream ? stream->sampleRate() : 0.0;
        const int channelCount = stream ? stream->channels() : 0;
        // Written as a negated comparison so that a rate that is not a number is refused too; the
        // finite test catches infinity.
        if (stream == nullptr || channelCount <= 0 || channelCount > maximumChannels || !(rate > 0.0) ||
            !std::isfinite(rate))
        {
            error = "cannot open audio";
            return false;
        }
        const std::uint64_t capacity = ringFramesFor(rate, channelCount);
        const auto samples = static_cast<size_t>(capacity) * static_cast<size_t>(channelCount);
        ring.assign(samples, 0.0f);
        streamBuffer.assign(static_cast<size_t>(streamStepFrames) * static_cast<size_t>(channelCount), 0.0f);

        channels = channelCount;
        fileRate = rate;
        totalFrames = stream->playableFrames();
        durationSeconds = static_cast<double>(totalFrames) / fileRate;
        reader = std::move(stream);
        analysis = std::move(fileAnalysis);
        spatial = std::move(fileSpatial);
        ringCapacity = capacity;

        // Rendering is suspended and no stream thread runs: the positions can be set from here.
        writePosition.store(0);
        readPosition.store(0);
        // Equal counts mean that no restart is waiting. The published count is copied, not reset,
        // so the first block does not jump to a place left from the previous file.
        restartsAdopted.store(restartsPublished.load());
        endOfFile.store(false);
        playPosition.store(0);
        seekTarget.store(-1);
        seekAcknowledged.store(false);
        playing.store(false);
        underruns.store(0);
        fileLoaded.store(true);
        // Started last, because the loop reads the reader, the ring and the positions without the
        // mutex. If the start throws, the code after the handlers takes the open back.
        streamThread = std::thread([this] { streamThreadLoop(); });
        return true;
    }
    catch (const std::bad_alloc&)
    {
        error = "cannot open audio";
    }
    catch (const std::system_error&)
    {
        error = "cannot open audio"; // no thread could be started
    }
    catch (const std::exception& e)
    {
        error = e.what();
    }
    catch (...)
    {
        error = "cannot open audio";
    }
    // Undoes a half-finished open, so that the engine reports no file and renderBlock writes
    // nothing.
    fileLoaded.store(false);
    reader.reset();
    analysis.reset();
    spatial.reset();
    return false;
}

// Carries out a pending seek before any reading, otherwise tops up the ring one step at a time.
// The cursor is the file frame to read next, and starts at 0 like the positions set by openFile.
void PlaybackEngine::streamThreadLoop()
{
    std::uint64_t cursor = 0;
    std::int32_t lastCounter = gate.blocksEnded();
    auto lastBlockTime = Clock::now();
    while (!stopRequested.load())
    {
        const std::int64_t target = seekTarget.load();
        if (target >= 0)
        {
            const std::int32_t counter = gate.blocksEnded();
            // The counter is looked at only while a seek is pending. If blocks have run since the
            // last look, the 60 ms start anew; if none has, the time already gone by counts and
            // the seek need not wait again.
            if (counter != lastCounter)
            {
                lastCounter = counter;
                lastBlockTime = Clock::now();
            }
            const bool answered = seekAcknowledged.load();
            const bool noCallbacks =
                Clock::now() - lastBlockTime > std::chrono::milliseconds(seekWithoutCallbacksMilliseconds);
            // Without the audio thread's answer, a block still running may not have seen the request: wait
            // until none is (then every later block sees it and keeps out of the ring).
            if (answered || ((noCallbacks || !gate.isEnabled()) && !gate.blockRunning()))
            {
                if (!carryOutSeek(target, cursor))
                    continue; // a newer target arrived meanwhile: carry that one out next
            }
            else
                sleepMilliseconds(1);
            continue;
        }

        const std::uint64_t buffered = getBufferedFrames();
        // Reading waits for the room of a whole step, which is what lets fillRing copy up to 4096
        // frames without overwriting any that are still to be played.
        const std::uint64_t room = ringCapacity > buffered ? ringCapacity - buffered : 0;
        if (endOfFile.load() || room < static_cast<std::uint64_t>(streamStepFrames))
        {
            sleepMilliseconds(playing.load() ? 2 : 10);
            continue;
        }
        fillRing(cursor);
    }
}

// Points the ring at a new file frame without moving writePosition or clearing anything: for
// target 48000 with writePosition at 96000, the audio thread is told to continue at ring position
// 96000 and to call that frame 48000. Returns false when seekTarget changed meanwhile, and the
// newer target stays pending.
bool PlaybackEngine::carryOutSeek(std::int64_t target, std::uint64_t& cursor)
{
    const auto frame = static_cast<std::uint64_t>(target);
    try
    {
        reader->seek(frame);
    }
    catch (...)
    {
        // A reader that cannot seek: the next read finds it elsewhere and ends the stream.
    }
    cursor = frame;
    // The ring starts over where the stream thread writes next; the audio thread moves its read position and the
    // play position there itself.
    restartWritePosition.store(writePosition.load());
    restartFrame.store(frame);
    // A seek to the very end leaves nothing to read, so the end is marked at once.
    endOfFile.store(frame >= totalFrames);
    // Counted only after the place has been stored, so that whoever sees the new count also sees
    // the position and frame that belong to it.
    restartsPublished.fetch_add(1);
    seekAcknowledged.store(false);
    std::int64_t expected = target;
    // Clearing the target comes last: until then blocks stay silent and keep out of the ring. The
    // exchange succeeds only if the target is still the one carried out, so a newer request is not
    // lost.
    return seekTarget.compare_exchange_strong(expected, -1);
}

// The caller must have made sure of room for a full step. Reading ends for good, until a seek or a
// new file, when nothing comes back, the reader throws or it stands at another frame than the
// cursor.
void PlaybackEngine::fillRing(std::uint64_t& cursor)
{
    // The inner minimum keeps the unsigned subtraction from wrapping when the cursor lies past the
    // end.
    const std::uint64_t wanted = std::min<std::uint64_t>(streamStepFrames, totalFrames - std::min(cursor, totalFrames));
    std::uint64_t count = 0;
    if (wanted > 0)
    {
        try
        {
            if (reader->tell() == cursor)
                count = std::min(reader->read(streamBuffer.data(), wanted), wanted);
        }
        catch (...)
        {
            count = 0; // a read error ends the stream
        }
    }
    if (count == 0)
    {
        endOfFile.store(true);
        return;
    }
    const auto stride = static_cast<size_t>(channels);
    const std::uint64_t start = writePosition.load();
    // Positions count upwards without wrapping; only the slot wraps. With a capacity of 96000 and
    // a start of 95000, a step of 4096 puts 1000 frames at the end of the ring and 3096 at its
    // beginning.
    const std::uint64_t slot = start % ringCapacity;
    const std::uint64_t first = std::min(count, ringCapacity - slot);
    std::memcpy(ring.data() + slot * stride, streamBuffer.data(), first * stride * sizeof(float));
    if (first < count)
        std::memcpy(ring.data(), streamBuffer.data() + first * stride, (count - first) * stride * sizeof(float));
    // Moved only after the copy, so the audio thread does not see frames that are not yet in the
    // ring.
    writePosition.store(start + count);
    cursor += count;
    if (cursor >= totalFrames)
        endOfFile.store(true);
}

// Rebuilds everything that depends on the device or the output while no block runs. The settings
// are stored even without a file, but rendering is then not enabled, so prepare has to be called
// again after openFile.
void PlaybackEngine::prepare(double newHostRate, int newMaxBlockSize, int newOutputIndex)
{
    suspendRendering();
    std::lock_guard lock(mutex);
    const std::vector<OutputChoice> choices = outputChoices();
    hostRate = newHostRate;
    maxBlockSize = std::clamp(newMaxBlockSize, 1, maximumBlockFrames);
    outputIndex = std::clamp(newOutputIndex, 0, static_cast<int>(choices.size()) - 1);
    if (!fileLoaded.load() || analysis == nullptr)
        return;
    try
    {
        const OutputChoice& choice = choices[static_cast<size_t>(outputIndex)];
        // Half a hertz of difference is tolerated, and a device rate of 0 counts as no mismatch.
        // The renderer below is prepared at the file's rate either way.
        rateMismatch.store(hostRate > 0.0 && std::abs(hostRate - fileRate) > 0.5);
        loadHrtfSet();
        renderer.binaural().setHrtfSet(hrtfSet);
        renderer.setSoloMute(&soloMute);
        renderer.prepare(fileRate, maxBlockSize, buildRoutingPlan(*analysis, spatial, choice), choice);
        renderer.binaural().setOutputGain(binauralGainDb.load(), true);
        headphoneEq.setSampleRate(fileRate);
        renderBuffer.assign(static_cast<size_t>(maxBlockSize) * static_cast<size_t>(channels), 0.0f);
        outputBinaural = choice.binaural;
        outputChannels = choice.channelCount();
        prepareMeters(choice);
        snapOutputStage();
        // Enabled only once every buffer and the renderer are ready; an exception before this
        // leaves rendering off.
        gate.enable();
    }
    catch (...)
    {
        // Out of memory while preparing: rendering stays off and the device plays nothing from the engine.
    }
}

// Needs the mutex held. A set within half a hertz of the file's rate is reused; after a failed
// load the set is null, so the next call tries again as long as the selection stands.
void PlaybackEngine::loadHrtfSet()
{
    if (hrtfSelection.empty())
    {
        hrtfSet = nullptr;
        hrtfError.clear();
        return;
    }
    if (hrtfSet != nullptr && std::abs(hrtfSet->sampleRate - fileRate) < 0.5)
        return;
    HrtfLoadResult result = loadHrtfSelection(hrtfSelection, fileRate);
    hrtfSet = std::move(result.set);
    hrtfError = std::move(result.error);
}

std::string PlaybackEngine::setHrtf(const std::string& selection)
{
    std::unique_lock lock(mutex);
    hrtfSelection = selection;
    hrtfSet = nullptr;
    hrtfError.clear();
    if (fileLoaded.load())
    {
        // prepare takes the same mutex, so it is released around the call. The set was reset
        // above, which makes prepare load the new selection.
        lock.unlock();
        prepare(hostRate, maxBlockSize, outputIndex);
        lock.lock();
        if (hrtfSet == nullptr && !hrtfSelection.empty())
            hrtfSelection.clear();
    }
    else if (!selection.empty())
    {
        // Without a file this is a trial load that only finds out whether the selection works; its
        // set is dropped, and prepare loads one at the rate of the file.
        HrtfLoadResult result = loadHrtfSelection(selection, 48000.0);
        hrtfError = result.error;
        if (result.set == nullptr)
            hrtfSelection.clear();
    }
    return hrtfError;
}

std::shared_ptr<const HrtfSet> PlaybackEngine::getHrtfSet()
{
    std::lock_guard lock(mutex);
    return hrtfSet;
}

std::string PlaybackEngine::getHrtfSelection()
{
    std::lock_guard lock(mutex);
    return hrtfSelection;
}

std::uint64_t PlaybackEngine::getBufferedFrames() const noexcept
{
    // After a seek the audio thread has not yet taken over, only what was read since counts: no block reads the
    // frames before it again (every block first sees the pending seek or takes the new place over). The
    // adoption count is read before the read position, which the audio thread moves first.
    const std::uint64_t adopted = restartsAdopted.load();
    const bool restartPending = adopted != restartsPublished.load();
    const std::uint64_t from = restartPending ? restartWritePosition.load() : readPosition.load();
    const std::uint64_t written = writePosition.load();
    return written > from ? written - from : 0;
}

bool PlaybackEngine::play()
{
    if (!fileLoaded.load())
        return false;
    if (rateMismatch.load())
        return true;
    // Rewinds only when the last frames have been played: after a pause near the end, frames still
    // in the ring play first, and a pending seek keeps its own target.
    if (endOfFile.load() && seekTarget.load() < 0 && getBufferedFrames() == 0)
        seek(0.0);
    return playing.exchange(true);
}

bool PlaybackEngine::pause()
{
    return playing.exchange(false);
}

void PlaybackEngine::stop()
{
    playing.store(false);
    seek(0.0);
}

void PlaybackEngine::seek(double seconds)
{
    if (!fileLoaded.load())
        return;
    // At 48000 Hz, 10 s becomes frame 480000. A negative time gives 0 and a time past the end
    // gives totalFrames.
    const double frames = seconds * fileRate;
    // Not a number counts as the start.
    const double clamped = frames > 0.0 ? std::min(frames, static_cast<double>(totalFrames)) : 0.0;
    // Cleared before the target is stored; in the other order a block's answer to the new target
    // could be wiped.
    seekAcknowledged.store(false);
    seekTarget.exchange(static_cast<std::int64_t>(clamped));
}

// Follows a seek through its stages: first the target asked for, then the restart published but
// not yet adopted, then the real play position. Without the middle stage the display would jump
// back to the old place until the next block.
double PlaybackEngine::getPositionSeconds() const
{
    if (!(fileRate > 0.0))
        return 0.0;
    const std::int64_t target = seekTarget.load();
    if (target >= 0)
        return static_cast<double>(target) / fileRate;
    const std::uint64_t adopted = restartsAdopted.load();
    if (adopted != restartsPublished.load())
        return static_cast<double>(restartFrame.load()) / fileRate;
    return static_cast<double>(playPosition.load()) / fileRate;
}

// Takes over the latest restart. If several were published since the last block, say 3 against 1
// adopted, one move is enough because each place replaces the one before. The adopted count is
// stored last, so getBufferedFrames does not pair it with the old read position.
bool PlaybackEngine::adoptRestart() noexcept
{
    const std::uint64_t published = restartsPublished.load();
    if (published == restartsAdopted.load())
        return false;
    readPosition.store(restartWritePosition.load());
    playPosition.store(restartFrame.load());
    restartsAdopted.store(published);
    return true;
}

void PlaybackEngine::clearOutputFrom(float* const* outputs, int numOutputChannels, int from, int numSamples) noexcept
{
    if (outputs == nullptr || from >= numSamples)
        return;
    for (int c = 0; c < numOutputChannels; ++c)
        if (outputs[c] != nullptr)
            std::fill(outputs[c] + from, outputs[c] + numSamples, 0.0f);
}

bool PlaybackEngine::renderBlock(float* const* outputs, int numOutputChannels, int numSamples) noexcept
{
    const RenderGate::Block block(gate);
    if (!block.renderEnabled() || !fileLoaded.load())
        return false;
    numOutputChannels = std::max(0, numOutputChannels);
    numSamples = std::max(0, numSamples);
    if (outputs == nullptr)
        return true;
    // The answer promises that this block keeps out of the ring, which allows the stream thread to
    // carry out the seek.
    if (seekTarget.load() >= 0)
    {
        seekAcknowledged.store(true);
        clearOutputFrom(outputs, numOutputChannels, 0, numSamples);
        return true;
    }
    // Done before the transport is checked, so a seek made while paused still moves the play
    // position.
    adoptRestart();
    if (!playing.load() || rateMismatch.load())
    {
        clearOutputFrom(outputs, numOutputChannels, 0, numSamples);
        return true;
    }

    renderer.binaural().setOutputGain(binauralGainDb.load(), false);
    // Bounded by the size of pieceOutputs, whose entries are filled by this count.
    const int rendered = std::min(numOutputChannels, maximumRenderedOutputs);
    const int stageChannels = std::min(outputBinaural ? 2 : outputChannels, rendered);
    const bool withReference = hasReference.load();
    const auto stride = static_cast<size_t>(channels);
    std::array<float*, maximumRenderedOutputs> pieceOutputs{};
    int done = 0;
    while (done < numSamples)
    {
        const std::uint64_t available = writePosition.load() - readPosition.load();
        // A piece is limited by what the ring holds, what the block still needs and what the
        // renderer was prepared for: 10000 samples with a largest piece of 4096 are rendered as
        // 4096, 4096 and 1808.
        const int n = static_cast<int>(
            std::min<std::uint64_t>(available, static_cast<std::uint64_t>(std::min(numSamples - done, maxBlockSize))));
        if (n <= 0)
            break;
        const std::uint64_t read = readPosition.load();
        const std::uint64_t slot = read % ringCapacity;
        // The same split at the end of the ring as in fillRing, here joining the two parts into
        // one contiguous input.
        const std::uint64_t first = std::min<std::uint64_t>(static_cast<std::uint64_t>(n), ringCapacity - slot);
        std::memcpy(renderBuffer.data(), ring.data() + slot * stride, first * stride * sizeof(float));
        if (first < static_cast<std::uint64_t>(n))
            std::memcpy(renderBuffer.data() + first * stride, ring.data(),
                        (static_cast<std::uint64_t>(n) - first) * stride * sizeof(float));

        for (int c = 0; c < rendered; ++c)
            pieceOutputs[static_cast<size_t>(c)] = outputs[c] != nullptr ? outputs[c] + done : nullptr;
        const std::uint64_t position = playPosition.load();
        renderer.process(renderBuffer.data(), channels, n, static_cast<double>(position) / fileRate,
                         pieceOutputs.data(), rendered);
        // The renderer writes at most its own outputs; the channels past them stay silent.
        for (int c = Renderer::maximumOutputs; c < numOutputChannels; ++c)
            if (outputs[c] != nullptr)
                std::fill(outputs[c] + done, outputs[c] + done + n, 0.0f);
        if (withReference)
            processOutputStage(pieceOutputs.data(), stageChannels, n, static_cast<std::int64_t>(position),
                               outputBinaural);
        if (outputBinaural && rendered >= 2)
            headphoneEq.process(pieceOutputs[0], pieceOutputs[1], n);

        playPosition.store(position + static_cast<std::uint64_t>(n));
        // Moving this position frees the slots for the stream thread, so it must come after the
        // frames have been copied out.
        readPosition.store(read + static_cast<std::uint64_t>(n));
        done += n;
    }
    if (done < numSamples)
    {
        // The ring ran dry: at the end of the file that stops the transport, before it the file is late (unless
        // a seek asked for meanwhile holds the refill). The last frames may have arrived just before the end was
        // marked; then they play in the next block.
        if (endOfFile.load() && writePosition.load() == readPosition.load())
            playing.store(false);
        else if (seekTarget.load() < 0)
            underruns.fetch_add(1);
        clearOutputFrom(outputs, numOutputChannels, done, numSamples);
    }
    return true;
}
} // namespace quillon
