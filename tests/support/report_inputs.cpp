#include "support/report_inputs.h"

#include "model/adm_tree.h"
#include "model/spatial_analysis.h"
#include "qc/adm_structure_checks.h"
#include "qc/mix_analysis.h"

namespace quillon::testing
{
std::unique_ptr<ReportInputs> reportInputsOfFile(const std::string& path, const std::string& fileName, int language,
                                                 const std::string& comparedPath, const std::string& comparedName)
{
    auto inputs = std::make_unique<ReportInputs>();
    const std::optional<AdmData> adm = readAdmData(path);
    const ParsedAdm parsed = adm ? parseAdmXml(*adm) : ParsedAdm{};
    inputs->qc = checkAdmStructure(parsed);
    inputs->analysis = analyseAudio(path, adm.value_or(AdmData{}), &parsed, {});
    const auto spatial = std::make_shared<const SpatialAnalysis>(buildSpatialAnalysis(parsed, 0.1f));
    if (inputs->analysis.ok)
        inputs->calibration = buildBinauralCalibration(path, inputs->analysis, spatial, {}, -1.0f, nullptr);
    inputs->profile = builtInDeliveryProfiles(language).front();
    const MixRender* render = inputs->calibration.mixRender.ok ? &inputs->calibration.mixRender : nullptr;
    inputs->delivery = runDeliveryChecks(inputs->analysis, render, inputs->profile, language);
    inputs->mixAnalysis = buildMixAnalysisReport(*spatial, inputs->analysis, &inputs->qc, MixAnalysisThresholds{});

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
        inputs->diff = compareAdmDocuments(adm ? parseAdmTree(*adm) : AdmTreeNode{},
                                           compared ? parseAdmTree(*compared) : AdmTreeNode{});
        data.comparedWith = comparedName;
        data.diff = &inputs->diff;
    }
    return inputs;
}
} // namespace quillon::testing
