#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model/bw64_reader.h"
#include "qc/adm_structure_checks.h"
#include "qc/mix_analysis.h"
#include "views/pages/mix_analysis_view.h"
#include "views/support/page_bench.h"

namespace quillon
{
/** The Mix analysis page's own children, as its tests read and drive them. */
struct MixAnalysisInspection
{
    static MixReportContent& content(MixAnalysisView& v) { return v.content; }
    static juce::Viewport& viewport(MixAnalysisView& v) { return v.viewport; }
    static juce::Label& titleLabel(MixAnalysisView& v) { return v.titleLabel; }
    static juce::Label& legendLabel(MixAnalysisView& v) { return v.legendLabel; }
    static juce::Label& comparisonTitleLabel(MixAnalysisView& v) { return v.comparisonTitleLabel; }
    static juce::Label& comparisonTextLabel(MixAnalysisView& v) { return v.comparisonTextLabel; }
    static juce::Label& offsetLabel(MixAnalysisView& v) { return v.offsetLabel; }
    static juce::Label& trimLabel(MixAnalysisView& v) { return v.trimLabel; }
    static juce::TextButton& loadStereoButton(MixAnalysisView& v) { return v.loadStereoButton; }
    static juce::TextButton& removeStereoButton(MixAnalysisView& v) { return v.removeStereoButton; }
    static juce::TextButton& listenButton(MixAnalysisView& v) { return v.listenButton; }
    static juce::TextButton& levelMatchButton(MixAnalysisView& v) { return v.levelMatchButton; }
    static juce::TextButton& offsetDownButton(MixAnalysisView& v) { return v.offsetDownButton; }
    static juce::TextButton& offsetUpButton(MixAnalysisView& v) { return v.offsetUpButton; }
    static juce::TextButton& offsetAutoButton(MixAnalysisView& v) { return v.offsetAutoButton; }
    static juce::TextButton& trimDownButton(MixAnalysisView& v) { return v.trimDownButton; }
    static juce::TextButton& trimUpButton(MixAnalysisView& v) { return v.trimUpButton; }
    static juce::TextButton& trimDefaultButton(MixAnalysisView& v) { return v.trimDefaultButton; }
    static juce::TextButton& trimEqualButton(MixAnalysisView& v) { return v.trimEqualButton; }

    /** Every control of the comparison panel that can be hidden, by its name. */
    static std::vector<std::pair<std::string, juce::Component*>> hideablePanelControls(MixAnalysisView& v)
    {
        return {{"remove", &v.removeStereoButton},
                {"listen", &v.listenButton},
                {"levelMatch", &v.levelMatchButton},
                {"offsetDown", &v.offsetDownButton},
                {"offset", &v.offsetLabel},
                {"offsetUp", &v.offsetUpButton},
                {"offsetAuto", &v.offsetAutoButton},
                {"trimDown", &v.trimDownButton},
                {"trim", &v.trimLabel},
                {"trimUp", &v.trimUpButton},
                {"trimDefault", &v.trimDefaultButton},
                {"trimEqual", &v.trimEqualButton}};
    }
};

namespace testing
{
/** The base mix-analysis report of a fixture file, made as the mix-analysis job makes it from the file's real
    records. */
inline MixAnalysisReport baseReportOf(const PageRecords& records)
{
    if (records.spatial == nullptr || records.analysis == nullptr)
        return {};
    return buildMixAnalysisReport(*records.spatial, *records.analysis, &records.structure, MixAnalysisThresholds{});
}

/** The base mix-analysis report of a file outside the fixtures (a generated one), made the same way; an invalid
    report when the file has no metadata. */
inline MixAnalysisReport baseReportOfFile(const std::string& path)
{
    const auto admData = readAdmData(path);
    if (!admData)
        return {};
    const ParsedAdm parsed = parseAdmXml(*admData);
    const QcReport structure = checkAdmStructure(parsed);
    const SpatialAnalysis spatial = buildSpatialAnalysis(parsed, 0.1f);
    const AudioAnalysis audio = analyseAudio(path, *admData, &parsed, {});
    return buildMixAnalysisReport(spatial, audio, &structure, MixAnalysisThresholds{});
}
} // namespace testing
} // namespace quillon
