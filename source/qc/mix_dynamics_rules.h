#pragma once

#include <cstddef>
#include <vector>

#include "engine/audio_analysis.h"
#include "qc/mix_block_measurements.h"
#include "qc/mix_report.h"
#include "qc/mix_thresholds.h"

namespace quillon
{
/** The passages of an LFE track whose blocks carry content above its low-pass. */
struct LfePassages
{
    bool fullBand = false;     ///< judged on the content above 1 kHz, not above 120 Hz
    std::size_t count = 0;     ///< passages found
    std::vector<double> times; ///< start times of the six with the highest peaks, ascending
};

/** The LFE passages of one record: blocks above 1 kHz louder than `lfePassageDb` while the track sounds within
    20 dB of its level when its content above 1 kHz passes `lfeAbove1kDb`, else blocks above 120 Hz louder than
    -10 dB; flagged blocks less than a second apart (a microsecond of tolerance) make one passage. */
LfePassages findLfePassages(const LfeContent& lfe, const AudioAnalysis& audio, const MixAnalysisThresholds& thresholds);

/** The dynamics-and-balance items of the file's own tracks: bed loudness, the highest true peak and clipped
    tracks, the most energetic tracks, and per LFE track its level, spectrum and the passages where it carries
    too much above its low-pass. */
void addDynamicsAndBalanceItems(MixAnalysisReport& report, const MixMeasurements& measurements,
                                const AudioAnalysis& audio, const MixAnalysisThresholds& thresholds);
} // namespace quillon
