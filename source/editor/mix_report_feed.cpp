// The mix-analysis report of the window: the rules engine once per audio analysis on a job thread, its result
// taken only for the analysis the window holds, and the full report (the base with the stereo comparison,
// monitoring and full-mix sections) that the Mix analysis page shows and the report export writes.

#include "editor/editor.h"
#include "engine/processor.h"
#include "qc/full_mix_section.h"
#include "qc/mix_analysis.h"
#include "qc/mix_thresholds.h"
#include "qc/monitoring_section.h"
#include "qc/stereo_comparison_section.h"

namespace quillon
{
using Editor = QuillonAudioProcessorEditor;

void QuillonAudioProcessorEditor::startMixReportJob()
{
    if (audioAnalysis == nullptr)
        return;
    launchBackgroundJob([editor = juce::Component::SafePointer<Editor>(this), flag = windowCancelFlag,
                         spatial = std::make_shared<const SpatialAnalysis>(spatialAnalysis),
                         qc = std::make_shared<const QcReport>(qcReport), analysis = audioAnalysis]
                        { mixReportJob(editor, flag, spatial, qc, analysis); });
}

void QuillonAudioProcessorEditor::mixReportJob(juce::Component::SafePointer<QuillonAudioProcessorEditor> editor,
                                               std::shared_ptr<std::atomic<bool>> cancelFlag,
                                               std::shared_ptr<const SpatialAnalysis> spatial,
                                               std::shared_ptr<const QcReport> qc,
                                               std::shared_ptr<const AudioAnalysis> analysis)
{
    auto report = std::make_shared<const MixAnalysisReport>(buildMixAnalysisReport(
        *spatial, *analysis, qc.get(), MixAnalysisThresholds(), [&cancelFlag] { return stillWanted(cancelFlag); }));
    if (!stillWanted(cancelFlag))
        return;
    handBack(editor, [report = std::move(report), analysis = std::move(analysis)](Editor& target)
             { target.mixReportResultHandler(report, analysis); });
}

void QuillonAudioProcessorEditor::mixReportResultHandler(std::shared_ptr<const MixAnalysisReport> report,
                                                         std::shared_ptr<const AudioAnalysis> analysis)
{
    // A report built for an earlier file or an earlier analysis of it is never shown.
    if (report == nullptr || analysis == nullptr || analysis != audioAnalysis)
        return;
    baseMixReport = *report;
    updateMixAnalysisView();
}

MixAnalysisReport QuillonAudioProcessorEditor::buildFullMixReport() const
{
    MixAnalysisReport full = baseMixReport;
    const StereoComparisonState& stereo = processorRef.stereoState;
    if (stereo.track != nullptr && stereo.comparison.ok)
        addStereoComparisonSection(full, stereo.comparison);
    if (binauralCalibration.ok)
        addMonitoringSection(full, binauralCalibration);
    if (mixRender != nullptr)
        addFullMixSection(full, *mixRender);
    return full;
}

void QuillonAudioProcessorEditor::updateMixAnalysisView()
{
    // Until the base report of this file arrives the page keeps what it shows (emptied for a new file).
    if (!baseMixReport.valid)
        return;
    mixAnalysisView.setReport(buildFullMixReport());
}
} // namespace quillon
