#pragma once

namespace quillon
{
/** The limits the mix-analysis rules compare their measurements with. A default record holds the defaults
    every builder uses. They are single-precision on purpose: rules widen them to double before comparing,
    so a limit such as 0.35 acts as the float nearest to it (slightly below 0.35). Texts print the limit
    from this record, never a copy of the number. */
struct MixAnalysisThresholds
{
    float energyGateDb = -70.0f;         ///< dB; envelope blocks at or below it are left out of energy sums
    float heightShareLow = 0.02f;        ///< share; height share below it: "space.height.low"
    float heightShareHigh = 0.35f;       ///< share; height share above it: "space.height.high"
    float balanceLrDb = 3.0f;            ///< dB; left / right balance beyond it: "space.balance.lr"
    float truePeakMaxDbtp = -1.0f;       ///< dBTP; highest track true peak above it: "dyn.truepeak"
    float clipSamplePeakDbfs = -0.1f;    ///< dBFS; a track whose sample peak reaches it is clipped: "dyn.clip"
    float lraLowLu = 4.0f;               ///< LU; full-mix loudness range below it: "dyn.lra.low"
    float plrLowDb = 8.0f;               ///< dB; full-mix peak-to-loudness ratio below it: "dyn.plr.low"
    float dominantShare = 0.4f;          ///< share; one track's energy share above it: "dyn.dominant"
    float lfeAbove120Db = -12.0f;        ///< dB; LFE energy above 120 Hz, above it: "lfe.softslope"
    float lfeAbove250Db = -20.0f;        ///< dB; LFE energy above 250 Hz, above it: "lfe.above250"
    float lfeAbove1kDb = -30.0f;         ///< dB; LFE energy above 1 kHz, above it: "lfe.fullband"
    float lfePassageDb = -20.0f;         ///< dB; LFE block content above 1 kHz that lists the passage
    float fastMoveUnitsPerSecond = 4.0f; ///< ADM units / s; object speed above it: "coh.fast"
    float objectSizeMin = 0.05f;         ///< ADM units; largest object extent above it: "space.size"
    float gainRangeDb = 0.5f;            ///< dB; object gain range above it is automation: "coh.gain"
    float frontSurroundDb = 3.0f;        ///< dB; 5.1 front-over-surround margin below it: "balance.fb51"
    float phaseMedianMax = -0.5f;        ///< correlation; pair median below it (phase opposition)
    float phaseNegativeShare = 0.4f;     ///< share; pair windows below -0.5 above it (phase opposition)
    float phaseMonoLossDb = -3.0f;       ///< dB; mono-sum loss a pair must also exceed for phase opposition
    float delayMs = 0.2f;                ///< ms; constant inter-channel delay from it: "phase.delay"
    float monoSumLossDb = -6.0f;         ///< dB; render pair mono-sum loss below it: "phase.mono"
    float monoLowLossDb = -4.0f;         ///< dB; render pair loss below 250 Hz below it: "phase.mono"
    float monoNegativeShare = 0.05f;     ///< share; render pair windows below -0.5 above it: "phase.mono"
    float toneTiltDb = 6.0f;             ///< dB; tone tilt of a zone against the front beyond it
    float bassShare = 0.6f;              ///< share; zone energy below 250 Hz above it
    float toneZoneShareMin = 0.02f;      ///< share; energy share a zone needs before its tone is judged
};
} // namespace quillon
