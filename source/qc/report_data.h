#pragma once

#include <cstdint>
#include <string>

#include "engine/audio_analysis.h"
#include "engine/binaural_calibration.h"
#include "model/adm_diff.h"
#include "qc/delivery_checks.h"
#include "qc/delivery_profile.h"
#include "qc/mix_report.h"
#include "qc/qc_report.h"

namespace quillon
{
/** Everything one report (PDF, HTML or text) is built from. The export fills it just before it builds the
    report and drops it afterwards; the builders only read it.

    The pointers do not own: they point at records the export keeps alive, unchanged, for the whole build. A null
    pointer means "not available", and every builder leaves the matching section out or prints its
    placeholder. */
struct ReportData
{
    /** Name of the analysed file as the header shows it. */
    std::string fileName;
    /** Name of the second file of the ADM comparison; empty when there is none. */
    std::string comparedWith;
    /** Local date and time of the export, already formatted. */
    std::string generatedAt;
    /** ADM metadata findings and their worst severity. */
    const QcReport* qc = nullptr;
    /** Semantic comparison of the loaded file (A) with the comparison file (B). */
    const AdmDiff* diff = nullptr;
    /** Whole-file audio analysis; it may have failed. */
    const AudioAnalysis* analysis = nullptr;
    /** Full-mix render measurements; null until the render has been measured. */
    const MixRender* render = nullptr;
    /** Delivery check of the analysis and render against `profile`, in the report language. */
    const DeliveryReport* delivery = nullptr;
    /** Profile whose limits the delivery check used. */
    const DeliveryProfile* profile = nullptr;
    /** Mix analysis with every section the editor adds. */
    const MixAnalysisReport* mixAnalysis = nullptr;
    /** Report language: 1 French, anything else English. */
    std::int32_t language = 0;
};

/** The render of the data when it was measured successfully, else null. */
inline const MixRender* measuredRender(const ReportData& data)
{
    return data.render && data.render->ok ? data.render : nullptr;
}

/** The audio analysis of the data when it succeeded, else null. */
inline const AudioAnalysis* successfulAnalysis(const ReportData& data)
{
    return data.analysis && data.analysis->ok ? data.analysis : nullptr;
}
} // namespace quillon
