#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/audio_analysis.h"
#include "engine/hrtf_set.h"
#include "engine/solo_mute_state.h"
#include "engine/speaker_layouts.h"

namespace quillon
{
struct SpatialAnalysis;

/** Receives one rendered block: a pointer per output channel, the channel count and the frame count. The
    samples are valid only during the call. */
using RenderBlockCallback = std::function<void(const float* const* outputs, int channelCount, int frameCount)>;

/** Frames of one block of the offline render. */
inline constexpr int offlineRenderBlockFrames = 4096;

/** Plays a whole BW64 file through a Renderer as fast as it can, on the calling thread, and hands every block of
    at most 4096 frames to onBlock (and, with a second output, the same input rendered to it to onSecondBlock).

    The analysis must be `ok` and describe a file of the same channel count; its track table and the spatial data
    (may be null) drive the routing. The main renderer takes hrtf (may be null) and binauralGainDb at once, and
    soloMute (may be null) with a fresh counter; the second renderer renders everything, with the model and
    default gain should it be binaural. rateOut receives the file's rate once the file is open. onProgress (may
    be empty) gets the fraction done after every block and cancels by returning false.

    Returns true when at least one frame was rendered; otherwise false with error "cannot open audio" (not
    readable as BW64, no channels or rate, or not the analysed file), "no audio" or "cancelled" (the blocks
    already handed over stay handed over). A read that stops early ends the render quietly, so a cut file
    renders what it holds. Errors the reader throws while reading propagate. */
bool renderFile(const std::string& path, const AudioAnalysis& analysis,
                const std::shared_ptr<const SpatialAnalysis>& spatial, const OutputChoice& output, float binauralGainDb,
                const std::shared_ptr<const HrtfSet>& hrtf, double& rateOut, const RenderBlockCallback& onBlock,
                const AnalysisProgress& onProgress, std::string& error, const SoloMuteState* soloMute = nullptr,
                const OutputChoice* second = nullptr, const RenderBlockCallback& onSecondBlock = {});
} // namespace quillon
