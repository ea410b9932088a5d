#pragma once

#include "engine/stereo_pair_analyser.h"
#include "qc/mix_report.h"

namespace quillon
{
// What the QC findings and the mix-analysis rules share about a channel pair in phase opposition: how much of
// the programme it covers, and the advice texts of the observations that report it.

/** The part of the programme (0 to 1) during which the pair's correlation stays below -0.3: its windows below
    -0.3 (`markedNegativeFraction` x `windowCount`, each window lasting 0.4 s) over the duration, computed in
    double, then taken in single precision and held to at most 1. 0 when the duration is not above 0 (or is no
    number) and for a pair without such windows. */
float coverageRatio(const PairSummary& pair, double durationSeconds);

/** Whether the pair covers more than 30 % of the programme in opposition: `coverageRatio` above 0.3, both in
    single precision (a coverage of exactly 0.3f does not pass). False when the duration is not above 0. */
bool hasCoverage(const PairSummary& pair, double durationSeconds);

/** The why text of every phase-opposition observation: what summing such channels does and its usual causes.
    Built once, never changed; safe to read from any thread. */
const BilingualText& channelSumCancellationNote();

/** The listen text of every phase-opposition observation: what to check in the mix. Built once, never
    changed; safe to read from any thread. */
const BilingualText& widthPolarityAdvice();
} // namespace quillon
