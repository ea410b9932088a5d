#pragma once

#include "engine/audio_analysis.h"
#include "engine/binaural_calibration.h"
#include "model/adm_data.h"
#include "model/adm_diff.h"
#include "model/parsed_adm.h"
#include "qc/delivery_checks.h"
#include "qc/mix_report.h"
#include "qc/qc_report.h"
#include "qc/report_data.h"

#include <memory>
#include <optional>
#include <string>

namespace quillon::testing
{
/** Everything a report of one BW64 file is built from, made as the editor's jobs make it: the structure and
    analysis findings, the audio analysis, the render job with the built-in HRIR set and the phase findings it
    brings, the delivery check against the first built-in profile and the mix-analysis report with the
    monitoring and full-mix sections. Owns the records `data` points at, so it stays
    where it was made. */
struct ReportInputs
{
    ReportInputs() = default;
    ReportInputs(const ReportInputs&) = delete;
    ReportInputs& operator=(const ReportInputs&) = delete;

    QcReport qc;
    AudioAnalysis analysis;
    BinauralCalibration calibration;
    DeliveryProfile profile;
    DeliveryReport delivery;
    MixAnalysisReport mixAnalysis;
    AdmDiff diff;
    ReportData data;
};

/** The report inputs of a file in the language, the header showing `fileName` and the fixed time
    "2026-01-02 03:04" ("02/01/2026 03:04" in French). `data.render` is null when the render failed and
    `data.mixAnalysis` when the mix analysis is not valid; the caller checks `analysis.ok`. With a compared file
    (its path and the name the header shows), `data.diff` holds the comparison of the file (A) with it (B). */
std::unique_ptr<ReportInputs> reportInputsOfFile(const std::string& path, const std::string& fileName, int language,
                                                 const std::string& comparedPath = {},
                                                 const std::string& comparedName = {});

/** Loudness readings with these five values; momentary, short-term and sample peak without a value. */
LoudnessResults loudnessReadings(float integrated, float truePeak, float range, float maxShortTerm, float maxMomentary);
} // namespace quillon::testing
