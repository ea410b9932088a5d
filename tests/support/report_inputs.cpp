/*
 * Runs the chain of analyses behind a report on one file, in the order in which their results
 * depend on each other. The parsed document gives the structure findings and the spatial analysis,
 * the audio analysis leads to the calibration with its render, and the delivery check and mix
 * analysis build on these. ReportData ends up with pointers to the results, which the returned
 * object owns. When the audio analysis or the render fails, the steps that need it are skipped or
 * get a null render.
 */
#include "support/report_inputs.h"

#include "engine/builtin_hrir.h"
#include "engine/speaker_layouts.h"
#include "model/adm_tree.h"
#include "model/spatial_analysis.h"
#include "qc/adm_structure_checks.h"
#include "qc/analysis_findings.h"
#include "qc/full_mix_section.h"
#include "qc/mix_analysis.h"
#include "qc/monitoring_section.h"
#include "qc/phase_findings.h"

namespace quillon::testing
{
std::unique_ptr<ReportInputs> reportInputsOfFile(const std::string& path, const std::string& fileName, int language,
                                                 const std::string& comparedPath, const std::string& comparedName)
{
    auto inputs = std::make_unique<ReportInputs>();
    // Without data the chain goes on with an empty document instead of stopping.
    const std::optional<AdmData> adm = readAdmData(path);
    // The parse job.
    const ParsedAdm parsed = adm ? parseAdmXml(*adm) : ParsedAdm{};
    const auto spatial = std::make_shared<const SpatialAnalysis>(buildSpatialAnalysis(parsed, 0.1f));
    inputs->qc = checkAdmStructure(parsed);
    if (adm)
        addAnalysisFindings(inputs->qc, spatial->objects, *adm, parsed);
    // The audio analysis and the render job, with the built-in HRIR set the program starts with.
    inputs->analysis = analyseAudio(path, adm.value_or(AdmData{}), &parsed, {});
    if (inputs->analysis.ok)
    {
        // The set is loaded for the file's own sample rate, which is known only after a successful
        // audio analysis.
        const auto hrtf = loadBuiltinHrtfSet(inputs->analysis.sampleRate, findSpeakerLayout("7.1.4"), {}).set;
        inputs->calibration = buildBinauralCalibration(path, inputs->analysis, spatial, {}, -1.0f, hrtf);
    }
    const MixRender* render = inputs->calibration.mixRender.ok ? &inputs->calibration.mixRender : nullptr;
    if (inputs->calibration.ok)
        refreshPhaseFindings(inputs->qc, inputs->analysis, render);
    // The delivery check of the export, and the mix analysis with the sections the page adds.
    inputs->profile = builtInDeliveryProfiles(language).front();
    inputs->delivery = runDeliveryChecks(inputs->analysis, render, inputs->profile, language);
    // Receives qc, so the structure, analysis and phase findings must have been added by now.
    inputs->mixAnalysis = buildMixAnalysisReport(*spatial, inputs->analysis, &inputs->qc, MixAnalysisThresholds{});
    addMonitoringSection(inputs->mixAnalysis, inputs->calibration);
    if (render)
        addFullMixSection(inputs->mixAnalysis, *render);

    // The pointers refer to members of the heap object, so they stay valid when the unique_ptr is
    // returned.
    ReportData& data = inputs->data;
    data.fileName = fileName;
    data.generatedAt = language == 1 ? "02/01/2026 03:04" : "2026-01-02 03:04";
    data.qc = &inputs->qc;
    data.analysis = &inputs->analysis;
    data.render = render;
    data.delivery = &inputs->delivery;
    data.profile = &inputs->profile;
    data.mixAnalysis = inputs->mixAnalysis.valid ? &inputs->mixAnalysis : nullptr;
    data.language = language;
    if (!comparedPath.empty())
    {
        const std::optional<AdmData> compared = readAdmData(comparedPath);
        // A side that cannot be read counts as an empty tree.
        inputs->diff = compareAdmDocuments(adm ? parseAdmTree(*adm) : AdmTreeNode{},
                                           compared ? parseAdmTree(*compared) : AdmTreeNode{});
        data.comparedWith = comparedName;
        data.diff = &inputs->diff;
    }
    return inputs;
}

LoudnessResults loudnessReadings(float integrated, float truePeak, float range, float maxShortTerm, float maxMomentary)
{
    LoudnessResults results;
    results.integrated = integrated;
    results.truePeak = truePeak;
    results.loudnessRange = range;
    results.maxShortTerm = maxShortTerm;
    results.maxMomentary = maxMomentary;
    return results;
}
} // namespace quillon::testing
