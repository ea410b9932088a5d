// The findings and the render sections of real files, made as the program makes them once a file is open:
// structure checks and the findings of the parse, the audio analysis, the render job, the phase findings and
// the mix-analysis report with its monitoring and full-mix sections.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio_analysis.h"
#include "engine/binaural_calibration.h"
#include "engine/builtin_hrir.h"
#include "engine/speaker_layouts.h"
#include "model/adm_data.h"
#include "model/parsed_adm.h"
#include "model/spatial_analysis.h"
#include "qc/adm_structure_checks.h"
#include "qc/analysis_findings.h"
#include "qc/full_mix_section.h"
#include "qc/mix_analysis.h"
#include "qc/monitoring_section.h"
#include "qc/phase_findings.h"
#include "support/fixtures.h"
#include "support/mix_inputs.h"

namespace quillon
{
namespace
{
/** What the program holds of one opened file once its render job has run. */
struct OpenedFile
{
    QcReport qc;
    AudioAnalysis analysis;
    BinauralCalibration calibration;
    MixAnalysisReport base;
    MixAnalysisReport shown; ///< the base report with the monitoring and full-mix sections
};

OpenedFile openAndRender(const std::string& path)
{
    OpenedFile file;
    const auto adm = readAdmData(path);
    if (!adm)
        return file;
    // The parse job.
    const ParsedAdm parsed = parseAdmXml(*adm);
    const auto spatial = std::make_shared<const SpatialAnalysis>(buildSpatialAnalysis(parsed, 0.1f));
    file.qc = checkAdmStructure(parsed);
    addAnalysisFindings(file.qc, spatial->objects, *adm, parsed);
    // The audio analysis and the render job, with the built-in HRIR set the program starts with.
    file.analysis = analyseAudio(path, *adm, &parsed, {});
    if (file.analysis.ok)
    {
        const auto hrtf = loadBuiltinHrtfSet(file.analysis.sampleRate, findSpeakerLayout("7.1.4"), {}).set;
        file.calibration = buildBinauralCalibration(path, file.analysis, spatial, {}, -1.0f, hrtf);
    }
    if (file.calibration.ok)
        refreshPhaseFindings(file.qc, file.analysis, &file.calibration.mixRender);
    // The mix-analysis job, then the copy the page shows.
    file.base = buildMixAnalysisReport(*spatial, file.analysis, &file.qc, MixAnalysisThresholds{});
    file.shown = file.base;
    addMonitoringSection(file.shown, file.calibration);
    if (file.calibration.mixRender.ok)
        addFullMixSection(file.shown, file.calibration.mixRender);
    return file;
}

/** The QC findings of a file after its render, one line per finding: severity, the phase flag, both texts. */
std::vector<std::string> findingLines(const QcReport& report)
{
    std::vector<std::string> lines;
    for (const auto& f : report.findings)
        lines.push_back(std::to_string(f.severity) + (f.fromPhaseAnalysis ? " phase | " : " | ") + f.textEn + " | " +
                        f.textFr);
    return lines;
}

/** The items the monitoring and full-mix sections add to a report of their own, one line per item. */
std::vector<std::string> sectionLines(const BinauralCalibration& calibration)
{
    MixAnalysisReport report = testing::validMixReport();
    addMonitoringSection(report, calibration);
    addFullMixSection(report, calibration.mixRender);
    std::vector<std::string> lines;
    for (const auto& m : report.metrics)
        lines.push_back(m.key + " | " + m.label.en + " = " + m.value.en + " | " + m.label.fr + " = " + m.value.fr);
    for (const auto& o : report.observations)
        lines.push_back(o.key + " | " + o.title.en + " | " + o.title.fr);
    return lines;
}

// ear/test_bwf.wav, checked by hand: five audioObjects all named "unnamed" (a duplicate name, the only WARN),
// object 1 jumps once from M+000 to M-030 without coming back (a jump, not a glitch), no rendering parameter the
// listening render leaves out, no dbmd. 0.25 s is shorter than one 400 ms window: no pair is measured, so no
// phase finding and no pair metric; no gating block, so no integrated loudness, the default -1.5 dB headphone
// gain, no PLR and no 5.1 balance; the loudness range reads the meter's 0 and is not taken as a low range.
TEST(FileFindings, TestBwfGivesTheFindingsCheckedByHand)
{
    const auto path = testing::fixturePath("adm-wav/ear/test_bwf.wav").string();
    QUILLON_REQUIRE_FIXTURE(path);
    const OpenedFile file = openAndRender(path);
    ASSERT_TRUE(file.analysis.ok) << file.analysis.error;
    ASSERT_TRUE(file.calibration.ok) << file.calibration.error;

    EXPECT_EQ(findingLines(file.qc),
              (std::vector<std::string>{
                  "0 | Structure: 1 programme(s), 5 object(s), 48 pack(s) defined. | Structure : 1 programme(s), 5 "
                  "objet(s), 48 pack(s) définis.",
                  "2 | Duplicate object name 'unnamed' (5 objects). | Nom d'objet en double « unnamed » (5 objets).",
                  "0 | Headphone (binaural) render modes: not present in this file. | Modes de rendu casque "
                  "(binaural) : absents de ce fichier.",
              }));
    EXPECT_EQ(file.qc.worstSeverity, qcSeverityWarn);

    EXPECT_EQ(sectionLines(file.calibration),
              (std::vector<std::string>{
                  "binaural.trim | Headphone render matched to the 7.1.4 render = -1.5 dB (7.1.4 - LUFS; headphones - "
                  "LUFS, true peak -11.0 dBTP) | Rendu casque calé sur le rendu 7.1.4 = -1,5 dB (7.1.4 - LUFS ; "
                  "casque - LUFS, true peak -11,0 dBTP)",
                  "loudness.full | Integrated loudness, full mix (Quillon 7.1.4 render) = - | Loudness intégrée, mix "
                  "complet (rendu 7.1.4 de Quillon) = -",
                  // A quarter of a second has no loudness range.
                  "lra | Loudness range (LRA), full mix (Quillon 7.1.4 render) = - | Plage de loudness (LRA), "
                  "mix complet (rendu 7.1.4 de Quillon) = -",
                  "truepeak.render | True peak, full mix (Quillon 7.1.4 render) = -16.6 dBTP | True peak, mix "
                  "complet (rendu 7.1.4 de Quillon) = -16,6 dBTP",
              }));
}

bool sortedBySeverityThenSection(const std::vector<MixObservation>& observations)
{
    for (std::size_t i = 1; i < observations.size(); ++i)
    {
        const auto& a = observations[i - 1];
        const auto& b = observations[i];
        if (a.severity < b.severity || (a.severity == b.severity && a.section > b.section))
            return false;
    }
    return true;
}

TEST(FileFindings, EveryRealFileIsJudgedAfterItsAnalysisAndRender)
{
    const auto files = testing::fixtureFiles("adm-wav", ".wav");
    if (files.empty())
        GTEST_SKIP() << "fixtures not available: " << testing::fixturesDir();
    int rendered = 0;
    for (const auto& path : files)
    {
        SCOPED_TRACE(path.string());
        if (!readAdmData(path.string()))
            continue; // no ADM metadata: the program does not open it as a programme
        const OpenedFile file = openAndRender(path.string());
        ASSERT_FALSE(file.qc.findings.empty());
        for (const auto& f : file.qc.findings)
        {
            EXPECT_FALSE(f.textEn.empty());
            EXPECT_FALSE(f.textFr.empty());
            EXPECT_TRUE(!f.fromPhaseAnalysis || f.severity == qcSeverityWarn);
        }
        // The render-mode note closes the findings of the parse when no phase finding follows.
        EXPECT_TRUE(file.qc.findings.back().fromPhaseAnalysis ||
                    file.qc.findings.back().textEn.starts_with("Headphone"));

        EXPECT_TRUE(file.base.valid);
        EXPECT_TRUE(file.shown.valid);
        EXPECT_TRUE(sortedBySeverityThenSection(file.shown.observations));
        if (!file.calibration.ok)
            continue;
        ++rendered;
        std::vector<std::string> added;
        for (std::size_t i = file.base.metrics.size(); i < file.shown.metrics.size(); ++i)
            added.push_back(file.shown.metrics[i].key);
        ASSERT_GE(added.size(), 4u);
        EXPECT_EQ(added.front(), "binaural.trim");
        for (const auto& m : file.shown.metrics)
        {
            EXPECT_FALSE(m.value.en.empty()) << m.key;
            EXPECT_FALSE(m.value.fr.empty()) << m.key;
        }
        bool renderPhase = false, phaseOk = false;
        for (const auto& o : file.shown.observations)
        {
            renderPhase |= o.key == "phase.render";
            phaseOk |= o.key == "phase.ok";
        }
        EXPECT_FALSE(renderPhase && phaseOk);
    }
    EXPECT_GT(rendered, 20);
}
} // namespace
} // namespace quillon
