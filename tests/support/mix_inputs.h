#pragma once

#include "engine/audio_analysis.h"
#include "model/object_track.h"
#include "model/track_table.h"
#include "qc/mix_report.h"

#include <cstddef>
#include <string>
#include <vector>

/** Inputs of the mix-analysis rules made in code (a successful audio analysis of chosen tracks and levels,
    objects standing at chosen places) and lookups in the reports they give. */
namespace quillon::testing
{
/** A row of the track table. */
TrackRow trackRow(int index, TrackKind kind, std::string name, std::string objectId = "");

/** The twelve rows of a 7.1.4 bed in layout order (L R C LFE Lss Rss Lrs Rrs Ltf Rtf Ltr Rtr), the LFE of kind
    LFE. */
std::vector<TrackRow> bedRows714();

/** A successful analysis of these rows, one track per row, `blocks` blocks of 0.1 s, every level series at
    levelDb (silence by default); no K-weighted or band series. */
AudioAnalysis analysisOfTracks(std::vector<TrackRow> rows, std::size_t blocks, float levelDb = -1000.0f);

/** Gives every track of the analysis K-weighted, low-band and high-band series equal to its level series less
    the given offsets in dB (a series at -1000 stays silent). */
void addWeightedSeries(AudioAnalysis& audio, float perceptualOffsetDb, float lowOffsetDb, float highOffsetDb);

/** An object track with one keyframe at (x, y, z) at the given time. */
ObjectTrack objectAt(std::string id, float x, float y, float z, double time = 0.0);

/** An empty report marked valid, as the mix-analysis job hands over, for the sections added to it. */
MixAnalysisReport validMixReport();

/** The keys of the report's observations, in their order. */
std::vector<std::string> observationKeys(const MixAnalysisReport& report);

/** The first metric / observation of the report with that key; null when there is none. The pointer lives as
    long as the report is not changed. */
const MixMetric* metricWithKey(const MixAnalysisReport& report, const std::string& key);
const MixObservation* observationWithKey(const MixAnalysisReport& report, const std::string& key);
} // namespace quillon::testing
