#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio_analysis.h"
#include "model/spatial_analysis.h"
#include "model/track_table.h"
#include "support/temporary_file.h"

/** The generated programmes that the benchmarks measure. */
namespace quillon::testing
{
/** A 7.1.4 bed and 16 objects, 28 tracks of 24-bit audio at 48 kHz, three minutes: per channel seeded
    low-passed noise under a slow level swing, with pauses. Written once per program into a temporary file. */
class BenchmarkProgramme
{
  public:
    static constexpr unsigned rate = 48000;
    static constexpr int bedChannels = 12;
    static constexpr int objectChannels = 16;
    static constexpr int channels = bedChannels + objectChannels;
    static constexpr double seconds = 180.0;

    /** The file, written on the first call. */
    static const BenchmarkProgramme& instance();

    std::string path() const { return file_.utf8(); }

    /** The 7.1.4 speakers with their weights, then the objects "Object L0", "Object R0", ... with the IDs AO_1001
        to AO_1016. */
    static std::vector<TrackRow> trackTable();

  private:
    BenchmarkProgramme();
    TemporaryFile file_;
};

/** The rows of a 7.1.4 bed (with their weights) followed by objectCount object tracks named after their IDs
    AO_1001, AO_1002, ... */
std::vector<TrackRow> bedAndObjectTracks(int objectCount);

/** Objects AO_1001, AO_1002, ... circling the listener at different speeds and heights (0, 0.5, 1 in turn), a
    keyframe every 100 ms over the given seconds. */
std::shared_ptr<const SpatialAnalysis> circlingObjects(int objectCount, double seconds);

/** A busy page for the views: the eleven speakers of a 7.1.4 bed (labels L, R, C, Lss, Rss, Lrs, Rrs, Ltf, Rtf,
    Ltb, Rtb) and one LFE, and objects circling at their own speeds, radii and heights with `rate` keyframes a
    second over the given seconds; every second object has a size, every fifth a two-keyframe spike every 7 s
    (at 20 keyframes a second). */
SpatialAnalysis busySpatialProgramme(int objectCount, double seconds, double rate);

/** The level series of every bed speaker of the programme (by its label) and of one LFE track over the given
    seconds, one step every 0.1 s, each swinging over 40 dB at its own phase. */
AudioAnalysis busyBedLevels(const SpatialAnalysis& spatial, double seconds);
} // namespace quillon::testing
