// The mix-analysis report of the real window: the rules engine's result taken only for the audio analysis the
// window holds, a render that came before the base report, the stereo comparison's section dropped with the
// stereo version, and the page with its report.

#include <gtest/gtest.h>

#include "editor_harness.h"
#include "engine/stereo_track.h"
#include "support/fixtures.h"
#include "support/mix_inputs.h"
#include "support/report_inputs.h"

namespace quillon
{
namespace
{
using namespace std::chrono_literals;
using Inspect = EditorInspection;
using testing::EditorWindow;

const std::filesystem::path earFile = testing::fixturePath("adm-wav/ear/test_bwf.wav");

bool hasMetric(const MixAnalysisReport& report, const char* key)
{
    return testing::metricWithKey(report, key) != nullptr;
}

/** A comparison that was made, as the stereo-version comparison keeps it. */
StereoComparison madeComparison()
{
    StereoComparison comparison;
    comparison.ok = true;
    comparison.stereoName = "title_stereo.wav";
    comparison.stereoDurationSeconds = comparison.immersiveDurationSeconds = 5.0;
    comparison.stereoFileRate = comparison.sampleRate = 48000.0;
    comparison.renderOutput = "7.1.4";
    comparison.stereoLoudness.integrated = -20.0f;
    comparison.renderLoudness.integrated = -21.0f;
    comparison.alignment.found = true;
    comparison.alignment.confidence = 0.9f;
    return comparison;
}

/** The window's results of the file replaced by this analysis alone: no render and no mix report yet. */
std::shared_ptr<const AudioAnalysis> replaceResults(QuillonAudioProcessorEditor& editor, const AudioAnalysis& analysis)
{
    auto shared = std::make_shared<const AudioAnalysis>(analysis);
    Inspect::audioAnalysis(editor) = shared;
    Inspect::binauralCalibration(editor) = BinauralCalibration();
    Inspect::mixRender(editor).reset();
    Inspect::baseMixReport(editor) = MixAnalysisReport();
    Inspect::mixAnalysisView(editor).clearReport();
    return shared;
}

class MixReportFeedTest : public testing::EditorTest
{
  protected:
    void SetUp() override
    {
        testing::EditorTest::SetUp();
        if (!std::filesystem::exists(earFile))
            GTEST_SKIP() << "fixture missing: " << earFile;
        inputs = testing::reportInputsOfFile(earFile.string(), "test_bwf.wav", 0);
        ASSERT_TRUE(inputs->analysis.ok) << inputs->analysis.error;
        ASSERT_TRUE(inputs->calibration.ok) << inputs->calibration.error;
    }

    /** Opens the file and leaves the window holding only an audio analysis of it, as the analysis stage hands
        it over. */
    std::shared_ptr<const AudioAnalysis> openWithAnalysis(QuillonAudioProcessorEditor& editor)
    {
        EXPECT_TRUE(testing::openFileAndWait(editor, earFile));
        return replaceResults(editor, inputs->analysis);
    }

    std::unique_ptr<testing::ReportInputs> inputs;
};

TEST_F(MixReportFeedTest, ResultForAnEarlierAnalysisIsDroppedAndTheCurrentOneShown)
{
    EditorWindow window(true, 1000, 700);
    auto& editor = window.editor();
    openWithAnalysis(editor);

    // A new analysis replaces the one the job was started for: its result never shows.
    Inspect::startMixReportJob(editor);
    Inspect::audioAnalysis(editor) = std::make_shared<const AudioAnalysis>(inputs->analysis);
    ASSERT_TRUE(testing::runUntilJobsAreDone());
    EXPECT_FALSE(Inspect::baseMixReport(editor).valid);
    EXPECT_FALSE(Inspect::mixAnalysisView(editor).hasReport());

    // Nor does a report handed over for an analysis that is no longer held (a previous file's).
    Inspect::mixReportResultHandler(editor, std::make_shared<const MixAnalysisReport>(testing::validMixReport()),
                                    std::make_shared<const AudioAnalysis>(inputs->analysis));
    EXPECT_FALSE(Inspect::mixAnalysisView(editor).hasReport());

    Inspect::startMixReportJob(editor);
    ASSERT_TRUE(testing::runUntilJobsAreDone());
    ASSERT_TRUE(Inspect::baseMixReport(editor).valid);
    ASSERT_TRUE(Inspect::mixAnalysisView(editor).hasReport());
    EXPECT_EQ(Inspect::mixAnalysisView(editor).getReport().observations.size(),
              Inspect::baseMixReport(editor).observations.size());
    EXPECT_FALSE(hasMetric(Inspect::mixAnalysisView(editor).getReport(), "binaural.trim"));

    // A file opened since empties the report and the page.
    Inspect::resetViews(editor);
    EXPECT_FALSE(Inspect::baseMixReport(editor).valid);
    EXPECT_FALSE(Inspect::mixAnalysisView(editor).hasReport());
}

TEST_F(MixReportFeedTest, RenderBeforeTheBaseReportIsInItsFirstFullReport)
{
    EditorWindow window(true, 1000, 700);
    auto& editor = window.editor();
    openWithAnalysis(editor);

    // The render's results arrive first: the page stays empty.
    Inspect::binauralCalibration(editor) = inputs->calibration;
    Inspect::mixRender(editor) = std::make_shared<const MixRender>(inputs->calibration.mixRender);
    Inspect::updateMixAnalysisView(editor);
    EXPECT_FALSE(Inspect::mixAnalysisView(editor).hasReport());

    Inspect::startMixReportJob(editor);
    ASSERT_TRUE(testing::runUntilJobsAreDone());
    ASSERT_TRUE(Inspect::mixAnalysisView(editor).hasReport());
    const MixAnalysisReport& shown = Inspect::mixAnalysisView(editor).getReport();
    EXPECT_TRUE(hasMetric(shown, "binaural.trim"));
    EXPECT_FALSE(hasMetric(Inspect::baseMixReport(editor), "binaural.trim"));
    EXPECT_GT(shown.metrics.size(), Inspect::baseMixReport(editor).metrics.size());

    editor.showTabFor(&Inspect::mixAnalysisView(editor));
    testing::runMessageLoopFor(50ms);
    window.snapshot("mix-analysis-report");
}

TEST_F(MixReportFeedTest, RemovingTheStereoVersionDropsItsSectionAtOnce)
{
    EditorWindow window(true, 1000, 700);
    auto& editor = window.editor();
    openWithAnalysis(editor);
    Inspect::startMixReportJob(editor);
    ASSERT_TRUE(testing::runUntilJobsAreDone());

    StereoComparisonState& stereo = window.processor().stereoState;
    stereo.track = std::make_shared<const StereoTrack>();
    stereo.comparison = madeComparison();
    Inspect::updateMixAnalysisView(editor);
    EXPECT_TRUE(Inspect::mixAnalysisView(editor).getReport().hasComparison);

    // The page's remove button: the report without the comparison shows at once.
    ASSERT_TRUE(Inspect::mixAnalysisView(editor).onRemoveStereo);
    Inspect::mixAnalysisView(editor).onRemoveStereo();
    EXPECT_FALSE(Inspect::mixAnalysisView(editor).getReport().hasComparison);
    EXPECT_TRUE(Inspect::mixAnalysisView(editor).hasReport());

    // A comparison kept without its track adds nothing.
    stereo.comparison = madeComparison();
    EXPECT_FALSE(Inspect::buildFullMixReport(editor).hasComparison);

    // Nor does a track whose comparison failed.
    stereo.track = std::make_shared<const StereoTrack>();
    stereo.comparison.ok = false;
    EXPECT_FALSE(Inspect::buildFullMixReport(editor).hasComparison);
}
} // namespace
} // namespace quillon
