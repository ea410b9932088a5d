#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/binaural_renderer.h"
#include "engine/routing_plan.h"
#include "engine/solo_mute_state.h"
#include "engine/speaker_layouts.h"

namespace quillon
{
/** Turns the tracks of a programme into the feeds of one output: bed tracks straight to their speaker, the
    LFE to the layout's LFE, objects (and routes without a speaker) panned by distance from their positions,
    objects re-evaluated from their trajectories once per chunk with linear gain ramps. For the binaural
    output the 7.1.4 virtual speaker feeds go on to a BinauralRenderer. Serves the live playback and the
    offline render; after prepare, process allocates nothing, takes no lock and never waits. */
class Renderer
{
  public:
    /** Outputs written at most. */
    static constexpr int maximumOutputs = 32;
    /** Blur of the distance panning at every call site. */
    static constexpr float panningBlur = 0.12f;

    Renderer();

    /** Takes a plan and an output, for a rate (48000 Hz when not above 0) and the largest chunk; bed and
        fixed-position routes get their gains at once, object routes ramp up from 0 over the first chunk.
        Allocates; runs while nothing processes. */
    void prepare(double sampleRate, int blockSize, RoutingPlan plan, const OutputChoice& output);

    /** Renders numFrames interleaved frames (inputChannels per frame) starting at startSeconds of the
        programme into numOutputs output channels (at most 32 are written), chunk by chunk. */
    void process(const float* interleaved, int inputChannels, int numFrames, double startSeconds, float* const* outputs,
                 int numOutputs) noexcept;

    /** Renders one chunk of n frames starting at t0 seconds (a longer chunk is cut into blocks). */
    void processChunk(const float* input, int inputChannels, int n, double t0, float* const* outputs,
                      int numOutputs) noexcept;

    /** The solo and mute flags to apply (null = none); read again at the next chunk. The owner keeps the
        state alive while the renderer may process. */
    void setSoloMute(const SoloMuteState* state) noexcept
    {
        soloMute = state;
        lastSoloMuteCounter = -1;
    }

    /** The binaural stage (HRIR set, output gain) of the binaural output. */
    BinauralRenderer& binaural() noexcept { return binauralStage; }
    const BinauralRenderer& binaural() const noexcept { return binauralStage; }

    /** The prepared output and plan. */
    const OutputChoice& output() const noexcept { return outputChoice; }
    const RoutingPlan& plan() const noexcept { return routing; }

  private:
    void readSoloMute() noexcept;
    void updateObjectRow(const RouteEntry& entry, double t, float* row) const noexcept;

    double sampleRate = 48000.0;
    int blockSize = 512;
    RoutingPlan routing;
    OutputChoice outputChoice;
    BinauralRenderer binauralStage;
    int speakerCount = 0;
    std::vector<float> currentGains; ///< Route entries x speakers.
    std::vector<float> targetGains;
    const SoloMuteState* soloMute = nullptr;
    std::int32_t lastSoloMuteCounter = -1;
    std::array<float, SoloMuteState::trackFlagCount> trackGains{};
    std::array<float, SoloMuteState::speakerFlagCount> speakerGains{};
    std::vector<float> speakerFeeds; ///< Speakers x blockSize (binaural output only).
    std::vector<float*> speakerFeedPointers;
    std::vector<float> columns;            ///< Per route, its track's samples of one sub-block of a chunk.
    std::vector<float> chunkGains;         ///< Route entries x speakers: the gains a chunk ramps to.
    std::vector<std::uint8_t> routeActive; ///< Per route: some gain of this chunk is not 0.
    std::vector<size_t> activeTracks;      ///< The tracks of the active routes of a chunk...
    std::vector<float*> activeColumns;     ///< ...and their columns.
};
} // namespace quillon
