// The delivery check of a master against a profile: the rows in order in both languages, and tables of the
// cases that decide a verdict (rates, counts, truncation, silent tracks, loudness around the margin, peaks,
// loudness range, phase coverage, missing and damaged readings, a missing render, unreadable audio).

#include "qc/delivery_checks.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/mix_inputs.h"

namespace quillon
{
namespace
{
using testing::trackRow;

// Stands for a damaged reading. Every ordered comparison with it is false, so a check that only
// asks whether a value exceeds its limit would let it through; the tests below require a warning
// instead.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int kEnglish = 0;
constexpr int kFrench = 1;

/** A 7.1.2 bed: ten bed channels with the LFE, the most the built-in profiles accept. */
std::vector<TrackRow> bedRows712()
{
    std::vector<TrackRow> rows;
    // The order fixes the indices used further down: 0 is L, 3 is the LFE, 8 is Ltf and 9 is Rtf,
    // so the first object added to this bed has index 10.
    for (const char* name : {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf"})
        rows.push_back(trackRow(static_cast<int>(rows.size()),
                                std::string(name) == "LFE" ? TrackKind::lfe : TrackKind::speaker, name));
    return rows;
}

/** Appends `count` object tracks named "Object n". */
std::vector<TrackRow> withObjects(std::vector<TrackRow> rows, int count)
{
    // Indices continue from the rows already there, while names and IDs count from the first
    // object: behind the ten-channel bed, index 12 is "Object 3" with the ID AO_1003. The rows
    // come in by value, so the caller's list is not changed.
    for (int i = 0; i < count; ++i)
        rows.push_back(trackRow(static_cast<int>(rows.size()), TrackKind::object, "Object " + std::to_string(i + 1),
                                "AO_" + std::to_string(1001 + i)));
    return rows;
}

/** A complete three-minute 48 kHz, 24-bit master of these tracks: every track sounds (true peak -6 dBTP, sample
    peak -7 dBFS), the whole file at -5 dBTP and -6 dBFS, the bed at -20 LUFS. */
AudioAnalysis masterOf(std::vector<TrackRow> rows)
{
    // The rows are moved away here, so the code below has to take the track count from the
    // analysis and not from the parameter.
    AudioAnalysis audio = testing::analysisOfTracks(std::move(rows), 1800);
    audio.bitsPerSample = 24;
    // 180 seconds at 48000 frames each, 8,640,000 frames. The number of frames matters to the
    // integrity row only when a test marks the file as truncated.
    audio.frames = 180 * 48000;
    // One entry per track, in the order true peak, sample peak, loudness. Tests that lengthen this
    // list afterwards create levels for a track without a row.
    audio.channelLevels.assign(audio.tracks.size(), ChannelLevels{-6.0f, -7.0f, -20.0f});
    // The whole-file values differ from the per-track ones on purpose of telling them apart: a
    // true peak row showing -6.0 comes from the tracks, not from this -5.0, and a clipping row
    // showing -6.0 comes from the file, not from the tracks' -7.0.
    audio.allTracksLoudness.truePeak = -5.0f;
    audio.allTracksLoudness.samplePeak = -6.0f;
    audio.bedLoudness.integrated = -20.0f;
    return audio;
}

// Marks the render as usable and fills in the three measured figures. The layout keeps its
// default, which the expected texts name as 7.1.4, and there are no speaker pairs until a test
// adds them.
MixRender renderAt(float integrated, float truePeak, float loudnessRange = 6.0f)
{
    MixRender render;
    render.ok = true;
    render.loudness.integrated = integrated;
    render.loudness.truePeak = truePeak;
    render.loudness.loudnessRange = loudnessRange;
    return render;
}

// The share is a fraction from 0 to 1 of the measured windows, not of the programme. How much of
// the programme it covers also depends on the window count and the duration.
PairSummary pairOf(std::string left, std::string right, int windows, float belowMinus03, float monoLossDb = -6.0f)
{
    PairSummary pair;
    pair.leftName = std::move(left);
    pair.rightName = std::move(right);
    pair.windowCount = windows;
    pair.markedNegativeFraction = belowMinus03;
    pair.monoLossDb = monoLossDb;
    return pair;
}

// Takes the first built-in profile, the one for 7.1.4 monitoring, as a copy that a test may change
// without affecting the others.
DeliveryProfile firstProfile(int language = kEnglish)
{
    return builtInDeliveryProfiles(language).front();
}

/** A row as the tables below expect it. */
struct Row
{
    DeliveryVerdict verdict;
    std::string name;
    std::string value;
    std::string expected;
    bool fullMix;
    CheckGroup group;
};

void expectRows(const DeliveryReport& report, const std::vector<Row>& rows)
{
    // Comparing the sizes first keeps the loop inside both lists. The assertion ends only this
    // helper, and the calling test goes on.
    ASSERT_EQ(report.checks.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        // Adds the row's index and expected name to each failure message, since the comparisons
        // below look alike for every row.
        SCOPED_TRACE("row " + std::to_string(i) + " " + rows[i].name);
        const DeliveryCheck& check = report.checks[i];
        EXPECT_EQ(check.verdict, rows[i].verdict);
        EXPECT_EQ(check.name, rows[i].name);
        EXPECT_EQ(check.value, rows[i].value);
        EXPECT_EQ(check.expected, rows[i].expected);
        EXPECT_EQ(check.fullMix, rows[i].fullMix);
        EXPECT_EQ(check.group, rows[i].group);
    }
}

// Returns the first row with this name, or null when the report has none, which some tests expect.
// The pointer refers into the report, so it must not be used after the report is gone.
const DeliveryCheck* rowNamed(const DeliveryReport& report, const std::string& name)
{
    for (const auto& check : report.checks)
        if (check.name == name)
            return &check;
    return nullptr;
}

constexpr auto kPass = DeliveryVerdict::Pass;
constexpr auto kWarn = DeliveryVerdict::Warn;
constexpr auto kFail = DeliveryVerdict::Fail;
constexpr auto kInfo = DeliveryVerdict::Info;
constexpr auto kFile = CheckGroup::FileAndFormat;
constexpr auto kLoudness = CheckGroup::Loudness;
constexpr auto kPeaks = CheckGroup::Peaks;
constexpr auto kPhase = CheckGroup::Phase;

// A 7.1.4 bed cannot pass the profiles (12 bed channels against 10), so the master whose only concern is a
// loudness just under the limit has a 7.1.2 bed.
TEST(DeliveryChecks, AMasterJustUnderTheLoudnessLimitWarnsWithEveryRowInOrder)
{
    // Ten bed channels and twenty objects make the 30 channels, 20 object tracks and 10-channel
    // bed of the expected rows. Each of these is within its limit.
    AudioAnalysis audio = masterOf(withObjects(bedRows712(), 20));
    // 450 windows of 0.4 s span the whole 180 s programme, so the pair covers 5% of it, well below
    // the 30% that would flag it.
    audio.pairs = {pairOf("L", "R", 450, 0.05f)};
    // The limit is -18.0 with a margin of 0.5, so -18.2 is inside the warning band between -18.5
    // and -18.0. The true peak of -1.3 is below its limit of -1.0.
    MixRender render = renderAt(-18.2f, -1.3f);
    render.speakerPairs = {pairOf("Ltf", "Rtf", 450, 0.0f)};

    const DeliveryReport english = runDeliveryChecks(audio, &render, firstProfile(kEnglish), kEnglish);
    EXPECT_EQ(english.profileName, "Immersive master - 7.1.4 monitoring");
    // One warning among rows that pass or inform is enough to make the whole report a warning.
    EXPECT_EQ(english.verdict, kWarn);
    // The report also hands on the render's figures as numbers, apart from the rounded text in the
    // rows.
    EXPECT_FLOAT_EQ(english.renderIntegratedLufs, -18.2f);
    EXPECT_FLOAT_EQ(english.renderTruePeakDbtp, -1.3f);
    // Rows are not sorted by group: the loudness range and the measurement note belong to loudness
    // but stand after the peaks. There is no downmix row because this master carries no mode, and
    // the phase row closes the list.
    expectRows(
        english,
        {
            {kPass, "File integrity", "complete", "complete file", false, kFile},
            {kPass, "Sample rate", "48000 Hz", "48000 Hz", false, kFile},
            {kPass, "Bit depth", "24 bit", ">= 24 bit", false, kFile},
            {kPass, "Channel count", "30", "<= 128", false, kFile},
            {kPass, "Object tracks", "20", "<= 118", false, kFile},
            {kPass, "Bed width", "10 ch (incl. LFE)", "<= 10 ch (7.1.2)", false, kFile},
            {kPass, "Silent tracks", "0", "0", false, kFile},
            {kWarn, "Integrated loudness (full mix)",
             "-18.2 LUFS (Quillon 7.1.4 render): close to the limit, another renderer may measure up to 0.5 LU more",
             "< -18.0 LUFS (keep a 0.5 LU margin)", true, kLoudness},
            {kInfo, "Integrated loudness (bed)", "-20.0 LUFS (bed tracks as recorded)", "reference", false, kLoudness},
            {kPass, "True peak (full mix)", "-1.3 dBTP (Quillon 7.1.4 render)", "< -1.0 dBTP", true, kPeaks},
            {kPass, "True peak (file tracks)", "-6.0 dBTP", "< -1.0 dBTP", false, kPeaks},
            {kPass, "Clipping (file tracks)", "-6.0 dBFS", "< 0.0 dBFS", false, kPeaks},
            {kInfo, "Loudness range (full mix)", "6.0 LU (Quillon 7.1.4 render)", "not checked", true, kLoudness},
            {kInfo, "Full-mix measurement", "BS.1770-5 Annex 4, heights -3 dB",
             "Quillon 7.1.4 render, as in mixing-software meters; another renderer may measure a few tenths of a LU "
             "more or less: keep the margin",
             false, kLoudness},
            {kPass, "Phase opposition", "none measured", "correlation below -0.3 on less than 30% of the programme",
             false, kPhase},
        });

    // The same audio and render are checked again, so verdicts, groups and full-mix marks must
    // match the English rows; only names, wording and the decimal comma change.
    const DeliveryReport french = runDeliveryChecks(audio, &render, firstProfile(kFrench), kFrench);
    EXPECT_EQ(french.profileName, "Master immersif - écoute 7.1.4");
    EXPECT_EQ(french.verdict, kWarn);
    expectRows(
        french,
        {
            {kPass, "Intégrité du fichier", "complet", "fichier complet", false, kFile},
            {kPass, "Fréquence d'échantillonnage", "48000 Hz", "48000 Hz", false, kFile},
            {kPass, "Résolution", "24 bit", ">= 24 bit", false, kFile},
            {kPass, "Nombre de canaux", "30", "<= 128", false, kFile},
            {kPass, "Pistes d'objets", "20", "<= 118", false, kFile},
            {kPass, "Largeur du bed", "10 canaux (LFE compris)", "<= 10 canaux (7.1.2)", false, kFile},
            {kPass, "Pistes muettes", "0", "0", false, kFile},
            {kWarn, "Loudness intégrée (mix complet)",
             "-18,2 LUFS (rendu 7.1.4 de Quillon) : proche de la limite, un autre moteur de rendu peut mesurer "
             "jusqu'à 0,5 LU de plus",
             "< -18,0 LUFS (gardez 0,5 LU de marge)", true, kLoudness},
            {kInfo, "Loudness intégrée (bed)", "-20,0 LUFS (pistes du bed telles qu'enregistrées)", "référence", false,
             kLoudness},
            {kPass, "True peak (mix complet)", "-1,3 dBTP (rendu 7.1.4 de Quillon)", "< -1,0 dBTP", true, kPeaks},
            {kPass, "True peak (pistes du fichier)", "-6,0 dBTP", "< -1,0 dBTP", false, kPeaks},
            {kPass, "Écrêtage (pistes du fichier)", "-6,0 dBFS", "< 0,0 dBFS", false, kPeaks},
            {kInfo, "Plage de loudness (mix complet)", "6,0 LU (rendu 7.1.4 de Quillon)", "non contrôlée", true,
             kLoudness},
            {kInfo, "Mesure du mix complet", "BS.1770-5 annexe 4, hauteurs -3 dB",
             "rendu 7.1.4 de Quillon, comme les compteurs des logiciels de mixage ; un autre moteur peut mesurer "
             "quelques dixièmes de LU de plus ou de moins : gardez la marge",
             false, kLoudness},
            {kPass, "Opposition de phase", "aucune mesurée", "corrélation sous -0,3 sur moins de 30 % du programme",
             false, kPhase},
        });
}

/** One change to the standard master (a 7.1.2 bed with 20 objects and a render at -20 LUFS / -3 dBTP) and the
    row it shows in. */
struct RowCase
{
    const char* what;
    // Receives the audio, the render and the profile by reference, so a case can change a
    // measurement, a limit or both before the check runs.
    std::function<void(AudioAnalysis&, MixRender&, DeliveryProfile&)> change;
    int language;
    std::string rowName;
    DeliveryVerdict verdict;
    std::string value;
    // Left empty where another case already covers this text or where it has no bearing on the
    // case.
    std::string expected; ///< not compared when empty
    // The verdict of the whole report, which shows whether the row under test affects it. An
    // information row, for instance, leaves a pass.
    DeliveryVerdict overall;
};

void runRowCases(const std::vector<RowCase>& cases)
{
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        // Built anew for each case, so a change made by one cannot carry over into the next.
        // Unchanged, this master passes overall.
        AudioAnalysis audio = masterOf(withObjects(bedRows712(), 20));
        MixRender render = renderAt(-20.0f, -3.0f);
        DeliveryProfile profile = firstProfile(test.language);
        test.change(audio, render, profile);
        const DeliveryReport report = runDeliveryChecks(audio, &render, profile, test.language);
        const DeliveryCheck* row = rowNamed(report, test.rowName);
        // Has to come before the row is read. A missing name stops this helper, so the cases after
        // it do not run either.
        ASSERT_NE(row, nullptr) << test.rowName;
        EXPECT_EQ(row->verdict, test.verdict);
        EXPECT_EQ(row->value, test.value);
        if (!test.expected.empty())
        {
            EXPECT_EQ(row->expected, test.expected);
        }
        // The rest of the master passes, so a warning or failure here can be traced to the change
        // the case made.
        EXPECT_EQ(report.verdict, test.overall);
    }
}

TEST(DeliveryChecks, FileAndFormatRows)
{
    // Leaves the master as it is, to show that the starting point passes by itself.
    const auto none = [](AudioAnalysis&, MixRender&, DeliveryProfile&) {};
    // The rate is compared with a tolerance that ends before 0.5 Hz: 48000.4 passes, while 47999.5
    // fails although it is also printed as 48000 Hz. The bit depth is a minimum, so 32 bit passes
    // where 24 is asked for. A file without a bed gets a row named "Bed" that only informs, in
    // place of the width row. The downmix rows inform as well, and an unknown code shows a dash
    // instead of a name.
    runRowCases({
        {"the standard master passes", none, kEnglish, "Sample rate", kPass, "48000 Hz", "48000 Hz", kPass},
        {"96 kHz", [](AudioAnalysis& a, MixRender&, DeliveryProfile&) { a.sampleRate = 96000.0; }, kEnglish,
         "Sample rate", kFail, "96000 Hz", "48000 Hz", kFail},
        {"44.1 kHz", [](AudioAnalysis& a, MixRender&, DeliveryProfile&) { a.sampleRate = 44100.0; }, kFrench,
         "Fréquence d'échantillonnage", kFail, "44100 Hz", "48000 Hz", kFail},
        {"0.4 Hz away is the same rate", [](AudioAnalysis& a, MixRender&, DeliveryProfile&) { a.sampleRate = 48000.4; },
         kEnglish, "Sample rate", kPass, "48000 Hz", "", kPass},
        {"0.5 Hz away is another rate", [](AudioAnalysis& a, MixRender&, DeliveryProfile&) { a.sampleRate = 47999.5; },
         kEnglish, "Sample rate", kFail, "48000 Hz", "", kFail},
        {"16 bit", [](AudioAnalysis& a, MixRender&, DeliveryProfile&) { a.bitsPerSample = 16; }, kEnglish, "Bit depth",
         kFail, "16 bit", ">= 24 bit", kFail},
        {"32 bit", [](AudioAnalysis& a, MixRender&, DeliveryProfile&) { a.bitsPerSample = 32; }, kEnglish, "Bit depth",
         kPass, "32 bit", ">= 24 bit", kPass},
        {"129 tracks", [](AudioAnalysis& a, MixRender&, DeliveryProfile&) { a.channels = 129; }, kEnglish,
         "Channel count", kFail, "129", "<= 128", kFail},
        {"119 objects",
         [](AudioAnalysis& a, MixRender&, DeliveryProfile&) { a.tracks = withObjects(bedRows712(), 119); }, kEnglish,
         "Object tracks", kFail, "119", "<= 118", kFail},
        {"a 7.1.4 bed is too wide",
         [](AudioAnalysis& a, MixRender&, DeliveryProfile&) { a.tracks = withObjects(testing::bedRows714(), 20); },
         kEnglish, "Bed width", kFail, "12 ch (incl. LFE)", "<= 10 ch (7.1.2)", kFail},
        {"a bed without LFE",
         [](AudioAnalysis& a, MixRender&, DeliveryProfile&) {
             // Two speaker rows and no LFE: the value then reads "2 ch", without the words about
             // the LFE.
             a.tracks = {trackRow(0, TrackKind::speaker, "L"), trackRow(1, TrackKind::speaker, "R")};
         },
         kEnglish, "Bed width", kPass, "2 ch", "<= 10 ch (7.1.2)", kPass},
        {"no bed: information only",
         [](AudioAnalysis& a, MixRender&, DeliveryProfile&) { a.tracks = withObjects({}, 30); }, kFrench, "Bed", kInfo,
         "aucun canal de bed",
         "Valable ; certains logiciels de mixage peuvent avoir des difficultés à ouvrir correctement un ADM sans bed.",
         kPass},
        {"unrecognised tracks count nowhere",
         [](AudioAnalysis& a, MixRender&, DeliveryProfile&) {
             // The unrecognised track is left out of the bed width, which leaves the LFE alone:
             // one channel.
             a.tracks = {trackRow(0, TrackKind::unrecognised, "Track 1"), trackRow(1, TrackKind::lfe, "LFE")};
         },
         kEnglish, "Bed width", kPass, "1 ch (incl. LFE)", "", kPass},
        {"truncated",
         [](AudioAnalysis& a, MixRender&, DeliveryProfile&)
         {
             // The flag comes with both lengths: 5,000,000 of 10,000,000 frames at 48 kHz are
             // 104.2 s of 208.3 s. The expected text also changes, adding the advice to export or
             // download again.
             a.truncated = true;
             a.frames = 5000000;
             a.declaredFrames = 10000000;
         },
         kEnglish, "File integrity", kFail, "truncated: 104.2 s of 208.3 s", "complete file (re-export or re-download)",
         kFail},
        {"truncated, in French",
         [](AudioAnalysis& a, MixRender&, DeliveryProfile&)
         {
             // Same lengths as in the English case, here to check the decimal comma and the
             // translated advice.
             a.truncated = true;
             a.frames = 5000000;
             a.declaredFrames = 10000000;
         },
         kFrench, "Intégrité du fichier", kFail, "tronqué : 104,2 s sur 208,3 s",
         "fichier complet (réexporter ou retélécharger)", kFail},
        {"truncated without a rate: counted in frames",
         [](AudioAnalysis& a, MixRender&, DeliveryProfile&)
         {
             // With a rate of 0 the frame counts cannot be divided by it, so 100 and 200 frames
             // are shown as they are, in the place of seconds.
             a.truncated = true;
             a.sampleRate = 0.0;
             a.frames = 100;
             a.declaredFrames = 200;
         },
         kEnglish, "File integrity", kFail, "truncated: 100.0 s of 200.0 s", "", kFail},
        {"downmix Lo/Ro", [](AudioAnalysis& a, MixRender&, DeliveryProfile&) { a.downmixMode = 4; }, kEnglish,
         "5.1 downmix mode", kInfo, "Lo/Ro", "", kPass},
        {"downmix Direct Render", [](AudioAnalysis& a, MixRender&, DeliveryProfile&) { a.downmixMode = 1; }, kFrench,
         "Mode de downmix 5.1", kInfo, "Direct Render", "", kPass},
        {"downmix matrix, in French", [](AudioAnalysis& a, MixRender&, DeliveryProfile&) { a.downmixMode = 3; },
         kFrench, "Mode de downmix 5.1", kInfo, "matriciel", "", kPass},
        {"downmix not indicated", [](AudioAnalysis& a, MixRender&, DeliveryProfile&) { a.downmixMode = 5; }, kEnglish,
         "5.1 downmix mode", kInfo, "not indicated",
         "Check against the applicable delivery specification (Lo/Ro: reference renderer default; many "
         "specifications recommend Direct Render)",
         kPass},
        {"an unknown downmix code", [](AudioAnalysis& a, MixRender&, DeliveryProfile&) { a.downmixMode = 9; }, kEnglish,
         "5.1 downmix mode", kInfo, "-", "", kPass},
    });

    // No downmix information, no row.
    const AudioAnalysis audio = masterOf(withObjects(bedRows712(), 20));
    // The report is a temporary that lives until the end of this statement. That is long enough
    // for the comparison with null, but the pointer could not be kept.
    EXPECT_EQ(rowNamed(runDeliveryChecks(audio, nullptr, firstProfile(), kEnglish), "5.1 downmix mode"), nullptr);
}

TEST(DeliveryChecks, SilentTracks)
{
    // Builds a change that silences the given tracks. The list is passed as indices into the
    // standard master, where 3 is the LFE and 12 an object.
    const auto silence = [](std::vector<std::size_t> tracks)
    {
        // Captures the list by copy, because the returned function runs after the parameter of the
        // outer one has gone.
        return [tracks](AudioAnalysis& a, MixRender&, DeliveryProfile&)
        {
            // Only the sample peak is lowered and the true peak stays at -6 dBTP, so the row has
            // to judge silence by the sample peak.
            for (const std::size_t t : tracks)
                a.channelLevels[t].samplePeakDb = -1000.0f;
        };
    };
    const std::string lfeAllowed = "0 (a silent LFE is allowed)";
    // An accepted LFE is not counted: with the LFE and L silent the value is 1. Six silent
    // channels out of ten are more than half of the bed, so the LFE loses its exception and all
    // six count. The exact value -999 is already silence. Silence only warns and never fails in
    // these cases.
    runRowCases({
        {"a silent LFE in a 10-channel bed is accepted", silence({3}), kEnglish, "Silent tracks", kPass,
         "0 (silent LFE accepted)", lfeAllowed, kPass},
        {"in French", silence({3}), kFrench, "Pistes muettes", kPass, "0 (LFE muet accepté)",
         "0 (un LFE muet est admis)", kPass},
        {"a silent LFE and a silent speaker: the LFE still accepted", silence({3, 0}), kEnglish, "Silent tracks", kWarn,
         "1 (silent LFE accepted)", lfeAllowed, kWarn},
        {"a silent object", silence({12}), kEnglish, "Silent tracks", kWarn, "1", "0", kWarn},
        {"a bed more than half silent: the LFE is not accepted", silence({3, 0, 1, 2, 4, 5}), kEnglish, "Silent tracks",
         kWarn, "6", "0", kWarn},
        {"a speaker and an LFE, both silent",
         [](AudioAnalysis& a, MixRender&, DeliveryProfile&)
         {
             // The tracks and levels are replaced together so that they stay the same length.
             // Default levels count as silent, and with both channels of this small bed silent the
             // LFE is counted too.
             a.tracks = {trackRow(0, TrackKind::speaker, "C"), trackRow(1, TrackKind::lfe, "LFE")};
             a.channelLevels = {ChannelLevels{}, ChannelLevels{}};
         },
         kEnglish, "Silent tracks", kWarn, "2", "0", kWarn},
        {"a silent track beyond the track table counts, but not as the LFE",
         [](AudioAnalysis& a, MixRender&, DeliveryProfile&) { a.channelLevels.push_back(ChannelLevels{}); }, kEnglish,
         "Silent tracks", kWarn, "1", "0", kWarn},
        {"exactly -999 dBFS is silence",
         [](AudioAnalysis& a, MixRender&, DeliveryProfile&) { a.channelLevels[12].samplePeakDb = -999.0f; }, kEnglish,
         "Silent tracks", kWarn, "1", "0", kWarn},
        {"a peak that is not a number is no value: silent",
         [](AudioAnalysis& a, MixRender&, DeliveryProfile&) { a.channelLevels[12].samplePeakDb = kNaN; }, kEnglish,
         "Silent tracks", kWarn, "1", "0", kWarn},
    });
}

TEST(DeliveryChecks, IntegratedLoudnessAtInsideAndOutsideTheMargin)
{
    // Changes just the integrated value; the render's true peak stays at -3 dBTP, so no other
    // full-mix row can alter the overall verdict.
    const auto renderIntegrated = [](float lufs)
    { return [lufs](AudioAnalysis&, MixRender& r, DeliveryProfile&) { r.loudness.integrated = lufs; }; };
    const std::string name = "Integrated loudness (full mix)";
    // The ending expected when the value is inside the band. Values at or above the limit fail
    // without it, since closeness no longer matters there.
    const std::string close = ": close to the limit, another renderer may measure up to 0.5 LU more";
    // The verdict uses the unrounded value: -18.49 and -18.5 are both printed as -18.5, yet the
    // first warns and the second passes. At exactly -18.0 the check fails, because the limit must
    // be undercut. Missing, infinite and non-numeric values show a dash and warn, so that an
    // unmeasured loudness is not taken for a quiet one.
    runRowCases({
        {"at the limit fails", renderIntegrated(-18.0f), kEnglish, name, kFail, "-18.0 LUFS (Quillon 7.1.4 render)", "",
         kFail},
        {"above the limit fails", renderIntegrated(-12.0f), kEnglish, name, kFail, "-12.0 LUFS (Quillon 7.1.4 render)",
         "", kFail},
        {"inside the band warns", renderIntegrated(-18.2f), kEnglish, name, kWarn,
         "-18.2 LUFS (Quillon 7.1.4 render)" + close, "", kWarn},
        {"just inside the lower end warns", renderIntegrated(-18.49f), kEnglish, name, kWarn,
         "-18.5 LUFS (Quillon 7.1.4 render)" + close, "", kWarn},
        {"the band is open at its lower end", renderIntegrated(-18.5f), kEnglish, name, kPass,
         "-18.5 LUFS (Quillon 7.1.4 render)", "", kPass},
        {"a wider margin",
         [](AudioAnalysis&, MixRender& r, DeliveryProfile& p)
         {
             // A margin of 1.5 starts the band at -19.5, so -19.0 now warns, although it would
             // pass with the usual 0.5. The margin also appears in both texts.
             r.loudness.integrated = -19.0f;
             p.loudnessMarginLu = 1.5f;
         },
         kEnglish, name, kWarn,
         "-19.0 LUFS (Quillon 7.1.4 render): close to the limit, another renderer may measure up to 1.5 LU more",
         "< -18.0 LUFS (keep a 1.5 LU margin)", kWarn},
        {"no value warns", renderIntegrated(-1000.0f), kEnglish, name, kWarn, "- LUFS (Quillon 7.1.4 render)", "",
         kWarn},
        {"not a number is no value", renderIntegrated(kNaN), kEnglish, name, kWarn, "- LUFS (Quillon 7.1.4 render)", "",
         kWarn},
        {"infinite is no value", renderIntegrated(kInf), kEnglish, name, kWarn, "- LUFS (Quillon 7.1.4 render)", "",
         kWarn},
        {"in French", renderIntegrated(-18.2f), kFrench, "Loudness intégrée (mix complet)", kWarn,
         "-18,2 LUFS (rendu 7.1.4 de Quillon) : proche de la limite, un autre moteur de rendu peut mesurer jusqu'à "
         "0,5 LU de plus",
         "< -18,0 LUFS (gardez 0,5 LU de marge)", kWarn},
        {"a render of another layout names it",
         [](AudioAnalysis&, MixRender& r, DeliveryProfile&) { r.layout = "9.1.4"; }, kEnglish, name, kPass,
         "-20.0 LUFS (Quillon 9.1.4 render)", "", kPass},
    });
}

TEST(DeliveryChecks, PeaksOfTheRenderAndOfTheFileTracks)
{
    // Sets the peak of the render, whose limit is a hard one: reaching it fails, whereas a file
    // track over the same limit only warns.
    const auto renderPeak = [](float dbtp)
    { return [dbtp](AudioAnalysis&, MixRender& r, DeliveryProfile&) { r.loudness.truePeak = dbtp; }; };
    // Takes pairs of track index and true peak. Tracks that are not listed keep -6 dBTP, so a
    // listed value has to be higher than that to become the loudest.
    const auto trackPeaks = [](std::vector<std::pair<std::size_t, float>> peaks)
    {
        return [peaks](AudioAnalysis& a, MixRender&, DeliveryProfile&)
        {
            for (const auto& [track, dbtp] : peaks)
                a.channelLevels[track].truePeakDb = dbtp;
        };
    };
    // Changes the whole-file sample peak, which is the one the clipping row reads; the sample
    // peaks of the tracks play no part in that row.
    const auto samplePeak = [](float dbfs)
    { return [dbfs](AudioAnalysis& a, MixRender&, DeliveryProfile&) { a.allTracksLoudness.samplePeak = dbfs; }; };
    const std::string render = "True peak (full mix)";
    const std::string tracks = "True peak (file tracks)";
    const std::string clipping = "Clipping (file tracks)";
    // Comparisons are again made before rounding: -1.01 is printed as -1.0 and passes, and -0.01
    // is printed as -0.0 and does not clip. When Ltf and Rtf tie at -0.5, the first is named.
    // Index 15 is the sixth object, after ten bed channels. A silent render passes here, unlike in
    // the loudness row, since silence cannot exceed a peak limit, but infinite and non-numeric
    // peaks warn.
    runRowCases({
        {"render at the limit fails", renderPeak(-1.0f), kEnglish, render, kFail, "-1.0 dBTP (Quillon 7.1.4 render)",
         "< -1.0 dBTP", kFail},
        {"render just below passes", renderPeak(-1.01f), kEnglish, render, kPass, "-1.0 dBTP (Quillon 7.1.4 render)",
         "", kPass},
        {"a silent render is below the limit", renderPeak(-1000.0f), kEnglish, render, kPass,
         "- dBTP (Quillon 7.1.4 render)", "", kPass},
        {"a render peak that is not a number cannot pass", renderPeak(kNaN), kEnglish, render, kWarn,
         "- dBTP (Quillon 7.1.4 render)", "", kWarn},
        {"an infinite render peak cannot pass", renderPeak(kInf), kEnglish, render, kWarn,
         "- dBTP (Quillon 7.1.4 render)", "", kWarn},
        {"the loudest track is named", trackPeaks({{8, -0.5f}, {9, -0.5f}}), kEnglish, tracks, kWarn,
         "-0.5 dBTP (Ltf: no headroom on this track)", "< -1.0 dBTP", kWarn},
        {"in French", trackPeaks({{15, 0.2f}}), kFrench, "True peak (pistes du fichier)", kWarn,
         "0,2 dBTP (Object 6 : marge nulle sur cette piste)", "< -1,0 dBTP", kWarn},
        {"a track beyond the table has no name",
         [](AudioAnalysis& a, MixRender&, DeliveryProfile&) {
             // A level without a matching track row. At -0.3 dBTP it is the loudest, so it has to
             // be reported even though there is no name to give.
             a.channelLevels.push_back({-0.3f, -7.0f, -20.0f});
         },
         kEnglish, tracks, kWarn, "-0.3 dBTP", "", kWarn},
        {"a track peak that is not a number is passed over", trackPeaks({{2, kNaN}, {3, -2.0f}}), kEnglish, tracks,
         kPass, "-2.0 dBTP", "", kPass},
        {"no track value: the whole file's peak, unnamed",
         [](AudioAnalysis& a, MixRender&, DeliveryProfile&)
         {
             // Removes the peak of every track, which makes the row fall back on the whole-file
             // value set below. No track can be blamed for that value, so none is named.
             for (auto& levels : a.channelLevels)
                 levels.truePeakDb = -1000.0f;
             a.allTracksLoudness.truePeak = -0.8f;
         },
         kEnglish, tracks, kWarn, "-0.8 dBTP", "", kWarn},
        {"no peak at all: damaged readings cannot pass",
         [](AudioAnalysis& a, MixRender&, DeliveryProfile&)
         {
             // Damages every track's reading, so that none can be picked as the loudest.
             for (auto& levels : a.channelLevels)
                 levels.truePeakDb = kNaN;
             // The fallback has to be damaged too; otherwise the whole-file peak of -5 dBTP would
             // stand in for the tracks and the row would pass.
             a.allTracksLoudness.truePeak = kNaN;
         },
         kEnglish, tracks, kWarn, "- dBTP", "", kWarn},
        {"full scale clips", samplePeak(0.0f), kEnglish, clipping, kFail, "0.0 dBFS", "< 0.0 dBFS", kFail},
        {"just below full scale", samplePeak(-0.01f), kFrench, "Écrêtage (pistes du fichier)", kPass, "-0,0 dBFS",
         "< 0,0 dBFS", kPass},
        {"a sample peak that is not a number cannot pass", samplePeak(kNaN), kEnglish, clipping, kWarn, "- dBFS", "",
         kWarn},
    });
}

TEST(DeliveryChecks, LoudnessRangeLimit)
{
    // The measured range belongs to the render and the limit to the profile, so this change sets
    // both.
    const auto range = [](float lu, float limit)
    {
        return [lu, limit](AudioAnalysis&, MixRender& r, DeliveryProfile& p)
        {
            r.loudness.loudnessRange = lu;
            p.maxLoudnessRangeLu = limit;
        };
    };
    const std::string name = "Loudness range (full mix)";
    // A limit of zero or less switches the check off and leaves an information row. Unlike the
    // loudness and peak limits this one is inclusive, so 15.0 passes against 15.0, and going over
    // it warns instead of failing. The value -1000 passes with a dash, but a non-numeric range
    // warns.
    runRowCases({
        {"no limit", range(25.0f, 0.0f), kEnglish, name, kInfo, "25.0 LU (Quillon 7.1.4 render)", "not checked", kPass},
        {"a negative limit checks nothing", range(25.0f, -3.0f), kEnglish, name, kInfo,
         "25.0 LU (Quillon 7.1.4 render)", "not checked", kPass},
        {"inside", range(12.0f, 15.0f), kEnglish, name, kPass, "12.0 LU (Quillon 7.1.4 render)", "<= 15.0 LU", kPass},
        {"at the limit", range(15.0f, 15.0f), kEnglish, name, kPass, "15.0 LU (Quillon 7.1.4 render)", "", kPass},
        {"above", range(15.1f, 15.0f), kFrench, "Plage de loudness (mix complet)", kWarn,
         "15,1 LU (rendu 7.1.4 de Quillon)", "<= 15,0 LU", kWarn},
        {"not a number cannot pass", range(kNaN, 15.0f), kEnglish, name, kWarn, "- LU (Quillon 7.1.4 render)", "",
         kWarn},
        // A programme shorter than the short-term window has no range: nothing over the limit, and no figure.
        {"no range", range(-1000.0f, 15.0f), kEnglish, name, kPass, "- LU (Quillon 7.1.4 render)", "", kPass},
        {"a steady programme", range(0.0f, 15.0f), kEnglish, name, kPass, "0.0 LU (Quillon 7.1.4 render)", "", kPass},
    });
}

TEST(DeliveryChecks, WithoutAMeasuredRenderTheFullMixRowsArePending)
{
    const AudioAnalysis audio = masterOf(withObjects(bedRows712(), 20));
    // The failed render carries figures that would pass. They must not show up anywhere in the
    // report, which proves that the ok flag is consulted before them.
    MixRender failed = renderAt(-30.0f, -10.0f);
    failed.ok = false;
    DeliveryProfile profile = firstProfile(kEnglish);
    // A limit is set so that the missing range row below cannot be put down to a profile that
    // checks no range.
    profile.maxLoudnessRangeLu = 15.0f;

    // Both entries are cast to one pointer type because a braced list in a range loop needs a
    // single element type. A missing and a failed render are held to the same expectations.
    for (const MixRender* render : {static_cast<const MixRender*>(nullptr), static_cast<const MixRender*>(&failed)})
    {
        SCOPED_TRACE(render ? "failed render" : "no render");
        const DeliveryReport report = runDeliveryChecks(audio, render, profile, kEnglish);
        const DeliveryCheck* integrated = rowNamed(report, "Integrated loudness (full mix)");
        ASSERT_NE(integrated, nullptr);
        EXPECT_EQ(integrated->verdict, kInfo);
        EXPECT_EQ(integrated->value, "pending (7.1.4 render in progress)");
        // While the value is pending the limit is shown without the advice about the margin, which
        // appears only beside a measured value.
        EXPECT_EQ(integrated->expected, "< -18.0 LUFS");
        EXPECT_TRUE(integrated->fullMix);
        const DeliveryCheck* peak = rowNamed(report, "True peak (full mix)");
        ASSERT_NE(peak, nullptr);
        EXPECT_EQ(peak->verdict, kInfo);
        EXPECT_EQ(peak->value, "pending (7.1.4 render in progress)");
        EXPECT_EQ(peak->expected, "< -1.0 dBTP");
        // The range row is left out altogether, unlike the loudness and peak rows, which stay in
        // place as pending.
        EXPECT_EQ(rowNamed(report, "Loudness range (full mix)"), nullptr);
        // The note on how the full mix is measured does not depend on a result, so it is present
        // in any case.
        EXPECT_NE(rowNamed(report, "Full-mix measurement"), nullptr);
        // -1000 is the value for no measurement. Seeing it here, and not the failed render's -30,
        // confirms that nothing was copied.
        EXPECT_FLOAT_EQ(report.renderIntegratedLufs, -1000.0f);
        EXPECT_FLOAT_EQ(report.renderTruePeakDbtp, -1000.0f);
        // Pending rows only inform, so the report passes on the file's own rows until a render is
        // measured.
        EXPECT_EQ(report.verdict, kPass);
        // The profile's limit is still passed on although no row used it.
        EXPECT_FLOAT_EQ(report.maxLoudnessRangeLu, 15.0f);
    }

    const DeliveryReport french = runDeliveryChecks(audio, nullptr, firstProfile(kFrench), kFrench);
    EXPECT_EQ(rowNamed(french, "Loudness intégrée (mix complet)")->value, "en attente (rendu 7.1.4 en cours)");
}

TEST(DeliveryChecks, PhaseOppositionCoverage)
{
    // Pairs from the file and from the render are judged together, and the worst one is named in a
    // single row.
    struct Case
    {
        const char* what;
        // Coverage is the share times the windows' 0.4 s each, divided by the duration. A share of
        // 0.9 over 100 windows is 36 s, or 36% of 100 s. For 1000 windows the result is capped at
        // 100%.
        std::vector<PairSummary> filePairs;
        std::vector<PairSummary> renderPairs;
        // Given separately because coverage is measured against it. With a duration of 0 there is
        // nothing to divide by, so the pair gets no coverage and the row passes.
        double durationSeconds;
        int language;
        // False where no pair has any windows; the report then ends without a phase row. A pair
        // that was measured but not flagged keeps the row, with the value "none measured".
        bool rowExpected;
        DeliveryVerdict verdict;
        // Names the pair with the greatest coverage, the first one on a tie, and counts the other
        // flagged pairs of both sources: 0.42, 0.35 and 0.31 give the first pair and "+2". A share
        // of 0.425 becomes 43%, while a mono loss of -9.25 is printed as -9.2.
        std::string value;
        // True only when the named pair comes from the render, even if pairs of the file are
        // flagged too.
        bool fullMix;
    };
    // 250 windows of 0.4 s are the whole of a 100 s programme.
    const Case cases[] = {
        {"no pair: no row", {}, {}, 100.0, kEnglish, false, kPass, "", false},
        {"a pair without windows is not measured: no row",
         {pairOf("L", "R", 0, 0.9f)},
         {},
         100.0,
         kEnglish,
         false,
         kPass,
         "",
         false},
        {"a measured pair below the threshold",
         {pairOf("L", "R", 250, 0.3f)},
         {},
         100.0,
         kEnglish,
         true,
         kPass,
         "none measured",
         false},
        {"a flagged file pair with two more",
         {pairOf("L", "R", 250, 0.42f), pairOf("Lss", "Rss", 250, 0.35f), pairOf("Lrs", "Rrs", 250, 0.31f)},
         {},
         100.0,
         kEnglish,
         true,
         kWarn,
         "L / R (file tracks) : 42% of the programme, mono -6.0 dB (+2 other pair(s))",
         false},
        {"in French",
         {pairOf("L", "R", 250, 0.42f), pairOf("Lss", "Rss", 250, 0.35f)},
         {},
         100.0,
         kFrench,
         true,
         kWarn,
         "L / R (pistes du fichier) : 42 % du programme, mono -6,0 dB (+1 autre(s) paire(s))",
         false},
        {"of two equal pairs the first is named",
         {pairOf("L", "R", 250, 0.5f)},
         {pairOf("Ltf", "Rtf", 250, 0.5f)},
         100.0,
         kEnglish,
         true,
         kWarn,
         "L / R (file tracks) : 50% of the programme, mono -6.0 dB (+1 other pair(s))",
         false},
        {"a worse render pair is a full-mix row",
         {pairOf("L", "R", 250, 0.4f)},
         {pairOf("Ltf", "Rtf", 250, 0.6f, -9.25f)},
         100.0,
         kEnglish,
         true,
         kWarn,
         "Ltf / Rtf (Quillon 7.1.4 render) : 60% of the programme, mono -9.2 dB (+1 other pair(s))",
         true},
        {"coverage counts the windows against the programme",
         {pairOf("L", "R", 100, 0.9f)},
         {},
         100.0,
         kEnglish,
         true,
         kWarn,
         "L / R (file tracks) : 36% of the programme, mono -6.0 dB",
         false},
        {"coverage is at most the whole programme",
         {pairOf("L", "R", 1000, 1.0f)},
         {},
         100.0,
         kEnglish,
         true,
         kWarn,
         "L / R (file tracks) : 100% of the programme, mono -6.0 dB",
         false},
        {"halves round away from zero",
         {pairOf("L", "R", 250, 0.425f)},
         {},
         100.0,
         kEnglish,
         true,
         kWarn,
         "L / R (file tracks) : 43% of the programme, mono -6.0 dB",
         false},
        {"no duration: no coverage",
         {pairOf("L", "R", 250, 0.9f)},
         {},
         0.0,
         kEnglish,
         true,
         kPass,
         "none measured",
         false},
        {"a share that is not a number has no coverage",
         {pairOf("L", "R", 250, kNaN)},
         {},
         100.0,
         kEnglish,
         true,
         kPass,
         "none measured",
         false},
        {"a mono loss that is not a number shows no value",
         {pairOf("L", "R", 250, 0.5f, kNaN)},
         {},
         100.0,
         kEnglish,
         true,
         kWarn,
         "L / R (file tracks) : 50% of the programme, mono - dB",
         false},
    };
    // The cases share one master and render that pass everywhere else, which leaves the phase row
    // as the only possible cause of a warning.
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        AudioAnalysis audio = masterOf(withObjects(bedRows712(), 20));
        // Overrides the duration alone. The frame count still stands for 180 s, but coverage has
        // to follow this field.
        audio.durationSeconds = test.durationSeconds;
        audio.pairs = test.filePairs;
        MixRender render = renderAt(-20.0f, -3.0f);
        render.speakerPairs = test.renderPairs;
        const DeliveryReport report = runDeliveryChecks(audio, &render, firstProfile(test.language), test.language);
        // The phase row is the last one when it exists, so looking at the end of the list is
        // enough to find it or to see that it is missing.
        const DeliveryCheck& last = report.checks.back();
        if (!test.rowExpected)
        {
            // Without measured pairs the list must end with a row of another group.
            EXPECT_NE(last.group, kPhase);
            continue;
        }
        EXPECT_EQ(last.group, kPhase);
        EXPECT_EQ(last.verdict, test.verdict);
        EXPECT_EQ(last.value, test.value);
        EXPECT_EQ(last.fullMix, test.fullMix);
        EXPECT_EQ(report.verdict, test.verdict);
    }

    // Without a render its pairs are not looked at.
    AudioAnalysis audio = masterOf(withObjects(bedRows712(), 20));
    // A pair with 10% of its windows marked is not flagged, but being measured it makes the phase
    // row appear, so there is a value to compare.
    audio.pairs = {pairOf("L", "R", 250, 0.1f)};
    EXPECT_EQ(runDeliveryChecks(audio, nullptr, firstProfile(), kEnglish).checks.back().value, "none measured");
}

TEST(DeliveryChecks, UnreadableAudioIsOneFailingRow)
{
    struct Case
    {
        std::string error;
        int language;
        Row row;
    };
    // An empty error gets a general word in the chosen language, while a given error is shown word
    // for word as the value.
    const Case cases[] = {
        {"", kEnglish, {kFail, "Audio analysis", "unreadable", "readable BW64 audio", false, kFile}},
        {"", kFrench, {kFail, "Analyse audio", "illisible", "audio BW64 lisible", false, kFile}},
        {"cannot open audio",
         kEnglish,
         {kFail, "Audio analysis", "cannot open audio", "readable BW64 audio", false, kFile}},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.error);
        // All measurements stay in place and only the ok flag is cleared, so the rows are dropped
        // because of the flag and not for lack of data.
        AudioAnalysis audio = masterOf(withObjects(bedRows712(), 20));
        audio.ok = false;
        audio.error = test.error;
        // A loudness of -10 and a peak of 0 would both fail. They must not add rows, since nothing
        // beyond the unreadable audio is judged.
        const MixRender render = renderAt(-10.0f, 0.0f);
        DeliveryProfile profile = firstProfile(test.language);
        profile.maxLoudnessRangeLu = 12.0f;
        const DeliveryReport report = runDeliveryChecks(audio, &render, profile, test.language);
        // A list of one row also asserts that the usual format, loudness, peak and phase rows are
        // absent.
        expectRows(report, {test.row});
        EXPECT_EQ(report.verdict, kFail);
        EXPECT_EQ(report.profileName, profile.name);
        // The profile's name and limits are filled in even though no check used them, including
        // the range limit changed above.
        EXPECT_FLOAT_EQ(report.maxIntegratedLufs, -18.0f);
        EXPECT_FLOAT_EQ(report.maxTruePeakDbtp, -1.0f);
        EXPECT_FLOAT_EQ(report.maxLoudnessRangeLu, 12.0f);
        EXPECT_FLOAT_EQ(report.loudnessMarginLu, 0.5f);
        // The render is valid, yet its loudness is not passed on when the audio cannot be read:
        // the report keeps the value for no measurement.
        EXPECT_FLOAT_EQ(report.renderIntegratedLufs, -1000.0f);
    }
}

TEST(DeliveryChecks, VerdictNamesAndBuiltInProfiles)
{
    // The last two entries are numbers outside the named verdicts, above and below them. Both must
    // give a question mark in either language.
    const struct
    {
        DeliveryVerdict verdict;
        const char* english;
        const char* french;
    } names[] = {
        {kPass, "PASS", "OK"},
        {kWarn, "WARN", "ATTENTION"},
        {kFail, "FAIL", "ÉCHEC"},
        {kInfo, "INFO", "INFO"},
        {static_cast<DeliveryVerdict>(7), "?", "?"},
        {static_cast<DeliveryVerdict>(-1), "?", "?"},
    };
    for (const auto& name : names)
    {
        EXPECT_STREQ(deliveryVerdictName(name.verdict, kEnglish), name.english);
        // A language number other than the French one, here 2, falls back to English.
        EXPECT_STREQ(deliveryVerdictName(name.verdict, 2), name.english);
        EXPECT_STREQ(deliveryVerdictName(name.verdict, kFrench), name.french);
    }

    const auto english = builtInDeliveryProfiles(kEnglish);
    const auto french = builtInDeliveryProfiles(kFrench);
    ASSERT_EQ(english.size(), 2u);
    ASSERT_EQ(french.size(), 2u);
    EXPECT_EQ(english[0].name, "Immersive master - 7.1.4 monitoring");
    EXPECT_EQ(english[1].name, "Immersive master - 9.1.4 monitoring");
    EXPECT_EQ(french[0].name, "Master immersif - écoute 7.1.4");
    EXPECT_EQ(french[1].name, "Master immersif - écoute 9.1.4");
    // The two profiles differ in name and monitoring layout but share every limit checked here.
    // For French only the layout is compared, because the name is the part that is translated.
    for (std::size_t i = 0; i < 2; ++i)
    {
        const DeliveryProfile& p = english[i];
        EXPECT_EQ(p.monitoringLayout, i == 0 ? "7.1.4" : "9.1.4");
        EXPECT_EQ(french[i].monitoringLayout, p.monitoringLayout);
        EXPECT_FLOAT_EQ(p.maxIntegratedLufs, -18.0f);
        EXPECT_FLOAT_EQ(p.maxTruePeakDbtp, -1.0f);
        // Zero means that the loudness range is not checked, which is why the standard master
        // shows that row as information.
        EXPECT_FLOAT_EQ(p.maxLoudnessRangeLu, 0.0f);
        EXPECT_FLOAT_EQ(p.loudnessMarginLu, 0.5f);
        EXPECT_DOUBLE_EQ(p.sampleRate, 48000.0);
        EXPECT_EQ(p.minBitDepth, 24);
        EXPECT_EQ(p.maxChannels, 128);
        EXPECT_EQ(p.maxObjectTracks, 118);
        // Ten bed channels let a 7.1.2 bed through but not a 7.1.4 one, which has twelve, although
        // the profile is monitored in 7.1.4.
        EXPECT_EQ(p.maxBedChannels, 10);
    }
}
} // namespace
} // namespace quillon
