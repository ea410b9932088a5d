/*
 * Runs addPointsOfAttentionItems on small hand-made inputs and checks which observations it adds,
 * with their keys, severities and texts. Most tests go through run(), which first measures the
 * blocks and then applies the rules to an empty report, so whatever is found there comes from
 * these rules. Inputs start from tracks sounding at -20 dB and change one thing at a time: an
 * object position, a downmix mode, a silent track, a truncated file or a QC finding.
 * isStaticPosition, the test for a fixed object, is also called directly.
 */
#include "qc/mix_attention_rules.h"

#include "support/mix_inputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace quillon;
using quillon::testing::analysisOfTracks;
using quillon::testing::bedRows714;
using quillon::testing::objectAt;
using quillon::testing::observationKeys;
using quillon::testing::observationWithKey;
using quillon::testing::trackRow;

// The measurements are taken from the same spatial and audio data that the rules receive, so the
// two always agree. Leaving qc out passes a null pointer, which the rules accept: they then add
// nothing about metadata findings.
MixAnalysisReport run(const SpatialAnalysis& spatial, const AudioAnalysis& audio, const QcReport* qc = nullptr)
{
    const auto measurements = measureMixBlocks(spatial, audio, MixAnalysisThresholds{});
    MixAnalysisReport report;
    addPointsOfAttentionItems(report, spatial, audio, measurements, qc);
    return report;
}

/** One sounding object track per object, each the only track of its own audioObject. */
AudioAnalysis objectTracksFor(const SpatialAnalysis& spatial)
{
    std::vector<TrackRow> rows;
    // The row count before the append serves as the track number, so object i gets track i. The
    // object id ties the row to its trajectory, and the level of -20 dB keeps these tracks out of
    // the silent-track rule.
    for (const ObjectTrack& object : spatial.objects)
        rows.push_back(trackRow(static_cast<int>(rows.size()), TrackKind::object, object.name, object.id));
    return analysisOfTracks(std::move(rows), 4, -20.0f);
}

struct Parked
{
    float x;
    float y;
    float z;
    bool muted = false;
};

TEST(AttentionRules, ObjectsParkedOnBedPlacesInAFileWithoutBed)
{
    struct Case
    {
        const char* name;
        std::vector<Parked> objects;
        const char* title; // nullptr: no observation
    };
    const Parked left{-1.0f, 1.0f, 0.0f};
    const Parked right{1.0f, 1.0f, 0.0f};
    const Parked centre{0.0f, 1.0f, 0.0f};
    // The count in the title is of objects, while the brackets list distinct places in the order
    // first met: left, left, right, centre gives 4 but L, R, C. The tolerance holds for each axis
    // on its own. In the 0.02 case the last object is 0.01 off C in y and 0.02 in z, about 0.022
    // in a straight line, and still counts; at 0.021 on z alone it does not, which leaves two
    // places and no observation.
    const Case cases[] = {
        {"two places are not enough", {left, right}, nullptr},
        {"a third place",
         {left, right, centre},
         "3 fixed objects sit on bed speaker positions (L, R, C), and the "
         "file has no bed."},
        {"places keep the order met",
         {centre, right, left},
         "3 fixed objects sit on bed speaker positions (C, R, L), "
         "and the file has no bed."},
        {"one speaker twice counts twice but lists once",
         {left, left, right, centre},
         "4 fixed objects sit on bed speaker positions (L, R, C), and the file has no bed."},
        {"within 0.02 of the speaker",
         {{-0.98f, 1.0f, 0.0f}, right, {0.0f, 0.99f, 0.02f}},
         "3 fixed objects sit on bed speaker positions (L, R, C), and the file has no bed."},
        {"Ltf is a height, never a bed place", {left, right, {-1.0f, 0.5f, 1.0f}}, nullptr},
        {"the LFE position is no place", {left, right, {0.0f, 1.0f, -1.0f}}, nullptr},
        // No 7.1.4 speaker lies within 0.02 of it; the 5.1 Ls does.
        {"a 5.1 surround",
         {left, right, {-1.0f, -0.36f, 0.0f}},
         "3 fixed objects sit on bed speaker positions (L, R, "
         "Ls), and the file has no bed."},
        {"a 7.1.4 side",
         {left, right, {1.0f, 0.0f, 0.0f}},
         "3 fixed objects sit on bed speaker "
         "positions (L, R, Rss), and the "
         "file has no bed."},
        {"a muted object is not counted", {left, right, {0.0f, 1.0f, 0.0f, true}}, nullptr},
        {"0.021 away is off the place", {left, right, {0.0f, 1.0f, 0.021f}}, nullptr},
    };
    for (const Case& c : cases)
    {
        SpatialAnalysis spatial;
        for (std::size_t i = 0; i < c.objects.size(); ++i)
        {
            const Parked& p = c.objects[i];
            // Each object gets an id of its own, AO_1001 onwards, so that it pairs with its own
            // row in objectTracksFor.
            spatial.objects.push_back(objectAt("AO_" + std::to_string(1001 + i), p.x, p.y, p.z));
            spatial.objects.back().muted = p.muted;
        }
        // The track of a muted object still sounds at -20 dB here, so in that case it is the muted
        // flag, not silence, that takes the object out of the count.
        const auto report = run(spatial, objectTracksFor(spatial));
        const auto* o = observationWithKey(report, "space.objects.bedplaces");
        // A null title means the observation must be absent; the loop moves on because there is
        // nothing to read from it.
        if (!c.title)
        {
            EXPECT_EQ(o, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(o, nullptr) << c.name;
        EXPECT_EQ(o->title.en, c.title) << c.name;
        EXPECT_EQ(o->section, MixSection::UseOfSpace) << c.name;
        EXPECT_EQ(o->severity, ObservationSeverity::Info) << c.name;
    }
}

TEST(AttentionRules, BedPlacesNeedFixedObjectsAndNoBed)
{
    // Returns a fresh L, R, C trio on each call, so the variations below each start from the
    // arrangement that does trigger the observation and differ from it in one respect.
    const auto parkedTrio = []
    {
        SpatialAnalysis spatial;
        spatial.objects = {objectAt("AO_1001", -1.0f, 1.0f, 0.0f), objectAt("AO_1002", 1.0f, 1.0f, 0.0f),
                           objectAt("AO_1003", 0.0f, 1.0f, 0.0f)};
        return spatial;
    };
    const auto parked = parkedTrio();
    const auto placed = run(parked, objectTracksFor(parked));
    const auto* o = observationWithKey(placed, "space.objects.bedplaces");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->title.fr, "3 objets fixes occupent les places des enceintes du bed (L, R, C), et le fichier n'a pas "
                           "de bed.");
    EXPECT_EQ(o->detail.en, "Positions read from the ADM metadata.");
    EXPECT_TRUE(o->why.en.starts_with("Not an anomaly"));

    // A later keyframe 0.021 away on one axis: not a fixed object.
    auto drifting = parkedTrio();
    drifting.objects[2].keyframes.push_back(drifting.objects[2].keyframes.front());
    drifting.objects[2].keyframes.back().time = 5.0;
    drifting.objects[2].keyframes.back().y += 0.021f;
    EXPECT_EQ(observationWithKey(run(drifting, objectTracksFor(drifting)), "space.objects.bedplaces"), nullptr);

    // Without a keyframe the third object has no position to match, which leaves L and R, too few.
    // The rule has to exclude it explicitly, since isStaticPosition returns true for an empty
    // list.
    auto empty = parkedTrio();
    empty.objects[2].keyframes.clear();
    EXPECT_EQ(observationWithKey(run(empty, objectTracksFor(empty)), "space.objects.bedplaces"), nullptr);

    // The same three objects beside a bed track.
    auto audio = objectTracksFor(parked);
    // Row, channel count and level series are extended together: the new row names track 3, so
    // there must be four channels and a fourth series for it to be a sounding bed track.
    audio.tracks.push_back(trackRow(3, TrackKind::speaker, "C"));
    audio.channels = 4;
    audio.levelSeries.push_back(std::vector<float>(4, -20.0f));
    EXPECT_EQ(observationWithKey(run(parked, audio), "space.objects.bedplaces"), nullptr);
}

TEST(AttentionRules, IsStaticPosition)
{
    ObjectKeyframe reference;
    reference.x = 0.5f;
    reference.y = 0.25f;
    reference.z = 0.0f;
    const auto at = [](float x, float y, float z)
    {
        ObjectKeyframe k;
        k.x = x;
        k.y = y;
        k.z = z;
        return k;
    };
    // With no keyframes nothing departs from the reference, so the result is true; callers that
    // need an actual position must check for one themselves.
    EXPECT_TRUE(isStaticPosition({}, reference));
    const std::vector<ObjectKeyframe> still = {reference, at(0.51f, 0.24f, 0.015f)};
    EXPECT_TRUE(isStaticPosition(still, reference));
    // Each position leaves the reference by 0.021 on a single axis, twice downwards, so one axis
    // is enough to fail and the sign does not matter. The still case above stays within 0.015 on
    // all three.
    for (const ObjectKeyframe& off : {at(0.521f, 0.25f, 0.0f), at(0.5f, 0.229f, 0.0f), at(0.5f, 0.25f, -0.021f)})
    {
        const std::vector<ObjectKeyframe> moved = {reference, off};
        EXPECT_FALSE(isStaticPosition(moved, reference));
    }
}

TEST(AttentionRules, DownmixMode)
{
    struct Case
    {
        std::int32_t mode;
        const char* titleEn; // nullptr: no observation
        const char* titleFr;
    };
    const Case cases[] = {
        {0, nullptr, nullptr},
        {5, nullptr, nullptr},
        {1, "The 5.1 downmix mode is set to Direct Render.", "Le mode de downmix 5.1 est réglé sur Direct Render."},
        {2, "The 5.1 downmix mode is set to Direct Render + room balance.",
         "Le mode de downmix 5.1 est réglé sur Direct Render + room balance."},
        {3, "The 5.1 downmix mode is set to matrix.", "Le mode de downmix 5.1 est réglé sur matriciel."},
        {4, "The 5.1 downmix mode is set to Lo/Ro.", "Le mode de downmix 5.1 est réglé sur Lo/Ro."},
    };
    for (const Case& c : cases)
    {
        // One sounding bed track gives the other rules nothing to report, so an observation found
        // here comes from the downmix mode.
        auto audio = analysisOfTracks({trackRow(0, TrackKind::speaker, "C")}, 4, -20.0f);
        audio.downmixMode = c.mode;
        const auto report = run(SpatialAnalysis{}, audio);
        const auto* o = observationWithKey(report, "att.downmix");
        if (!c.titleEn)
        {
            // Modes 0 and 5 must leave the whole list empty, not just lack the downmix key.
            EXPECT_TRUE(report.observations.empty()) << c.mode;
            continue;
        }
        ASSERT_NE(o, nullptr) << c.mode;
        EXPECT_EQ(o->section, MixSection::PointsOfAttention);
        EXPECT_EQ(o->severity, ObservationSeverity::Note);
        EXPECT_EQ(o->title.en, c.titleEn);
        EXPECT_EQ(o->title.fr, c.titleFr);
        EXPECT_TRUE(o->why.en.starts_with("Check that this choice matches the applicable delivery specification."));
    }
}

TEST(AttentionRules, SilentTracks)
{
    // A 7.1.4 bed whose LFE, Ltf and Rtr carry nothing, and eleven object tracks of which only the sixth sounds.
    std::vector<TrackRow> rows = bedRows714();
    for (int i = 0; i < 11; ++i)
        rows.push_back(trackRow(12 + i, TrackKind::object, "Obj " + std::to_string(i + 1)));
    auto audio = analysisOfTracks(rows, 4, -1000.0f);
    // These are the tracks that sound. The bed fills 0 to 11 in the order L R C LFE Lss Rss Lrs
    // Rrs Ltf Rtf Ltr Rtr, so 3, 8 and 11 stay silent; the objects start at 12, so 17 is Obj 6.
    for (const std::size_t sounding : {0, 1, 2, 4, 5, 6, 7, 9, 10, 17})
        audio.levelSeries[sounding].assign(4, -20.0f);
    const auto report = run(SpatialAnalysis{}, audio);
    EXPECT_EQ(observationKeys(report), (std::vector<std::string>{"att.silent", "att.silent.bed"}));

    const auto* objects = observationWithKey(report, "att.silent");
    ASSERT_NE(objects, nullptr);
    EXPECT_EQ(objects->severity, ObservationSeverity::Check);
    EXPECT_EQ(objects->title.en, "10 object track(s) are silent for the whole programme.");
    EXPECT_EQ(objects->title.fr, "10 piste(s) d'objet sont muettes sur tout le programme.");
    // Ten names are still listed in full; the shortened form starts with the eleventh.
    EXPECT_EQ(objects->detail.en, "Obj 1, Obj 2, Obj 3, Obj 4, Obj 5, Obj 7, Obj 8, Obj 9, Obj 10, Obj 11.");
    EXPECT_EQ(objects->detail.fr, objects->detail.en);

    const auto* bed = observationWithKey(report, "att.silent.bed");
    ASSERT_NE(bed, nullptr);
    EXPECT_EQ(bed->severity, ObservationSeverity::Note);
    // Three bed tracks are silent but 2 are counted: a silent LFE is left out of both the number
    // and the names.
    EXPECT_EQ(bed->title.en, "2 bed channel(s) are silent for the whole programme.");
    EXPECT_EQ(bed->title.fr, "2 canal(aux) du bed sont muets sur tout le programme.");
    EXPECT_EQ(bed->detail.en, "Ltf, Rtr.");

    // Eleven silent objects: ten names, then ", ..." and ".".
    audio.levelSeries[17].assign(4, -1000.0f);
    const auto eleven = run(SpatialAnalysis{}, audio);
    EXPECT_EQ(observationWithKey(eleven, "att.silent")->detail.en,
              "Obj 1, Obj 2, Obj 3, Obj 4, Obj 5, Obj 6, Obj 7, Obj 8, Obj 9, Obj 10, ....");
    EXPECT_EQ(observationWithKey(eleven, "att.silent")->title.en,
              "11 object track(s) are silent for the whole programme.");
}

TEST(AttentionRules, SilentTracksOfUndescribedChannels)
{
    // Rows not recognised go to the object list; a channel without a row of its own too, under its track name.
    auto audio = analysisOfTracks(
        {trackRow(0, TrackKind::unrecognised, "Track 1"), trackRow(1, TrackKind::speaker, "L")}, 4, -1000.0f);
    // Adds a third channel that no row describes. It is reported under its index plus one, hence
    // Track 3 for index 2.
    audio.channels = 3;
    audio.levelSeries.push_back(std::vector<float>(4, -1000.0f));
    const auto report = run(SpatialAnalysis{}, audio);
    ASSERT_NE(observationWithKey(report, "att.silent"), nullptr);
    EXPECT_EQ(observationWithKey(report, "att.silent")->detail.en, "Track 1, Track 3.");
    EXPECT_EQ(observationWithKey(report, "att.silent.bed")->detail.en, "L.");
    const auto* unmapped = observationWithKey(report, "att.unmapped");
    ASSERT_NE(unmapped, nullptr);
    EXPECT_EQ(unmapped->severity, ObservationSeverity::Note);
    EXPECT_EQ(unmapped->title.en, "1 track(s) are not described by the ADM metadata.");
    EXPECT_EQ(unmapped->title.fr, "1 piste(s) ne sont pas décrites par les métadonnées ADM.");
}

TEST(AttentionRules, TruncatedFile)
{
    auto audio = analysisOfTracks({trackRow(0, TrackKind::speaker, "C")}, 4, -20.0f);
    // The same input without the flag gives no observation, so the single one found below is due
    // to truncated alone.
    EXPECT_TRUE(run(SpatialAnalysis{}, audio).observations.empty());
    audio.truncated = true;
    const auto report = run(SpatialAnalysis{}, audio);
    ASSERT_EQ(report.observations.size(), 1u);
    const auto& o = report.observations[0];
    EXPECT_EQ(o.key, "att.truncated");
    EXPECT_EQ(o.severity, ObservationSeverity::Check);
    EXPECT_EQ(o.title.en, "The file is truncated: the end of the programme is missing.");
    EXPECT_EQ(o.title.fr, "Le fichier est tronqué : la fin du programme manque.");
}

TEST(AttentionRules, MetadataFindings)
{
    struct Finding
    {
        std::int32_t severity;
        const char* en;
        const char* fr;
    };
    struct Case
    {
        const char* name;
        std::vector<Finding> findings;
        std::vector<std::string> keys;
        ObservationSeverity qcSeverity;
        const char* qcTitle;
    };
    // Findings are treated by severity. OK adds nothing, and each Important one becomes an
    // att.notice of its own. Failures and warnings are instead counted together into a single
    // att.qc, which is a Check when there is a failure and a Note when there are just warnings:
    // three warnings give one observation, not three.
    const Case cases[] = {
        {"only OK findings", {{qcSeverityOk, "Structure", "Structure"}}, {}, ObservationSeverity::Info, nullptr},
        {"two notices",
         {{qcSeverityOk, "Structure", "Structure"},
          {qcSeverityImportant, "Binaural render modes set.", "Modes de rendu binaural définis."},
          {qcSeverityImportant, "English only.", ""}},
         {"att.notice", "att.notice"},
         ObservationSeverity::Info,
         nullptr},
        {"one failure",
         {{qcSeverityFail, "Broken", "Cassé"}},
         {"att.qc"},
         ObservationSeverity::Check,
         "Metadata QC: 1 failure(s), 0 warning(s) (see the QC tab)."},
        {"three warnings",
         {{qcSeverityWarn, "a", "a"}, {qcSeverityWarn, "b", "b"}, {qcSeverityWarn, "c", "c"}},
         {"att.qc"},
         ObservationSeverity::Note,
         "Metadata QC: 0 failure(s), 3 warning(s) (see the QC tab)."},
    };
    for (const Case& c : cases)
    {
        QcReport qc;
        for (const Finding& f : c.findings)
            qc.addFinding(f.severity, f.en, f.fr);
        const auto audio = analysisOfTracks({trackRow(0, TrackKind::speaker, "C")}, 4, -20.0f);
        const auto report = run(SpatialAnalysis{}, audio, &qc);
        EXPECT_EQ(observationKeys(report), c.keys) << c.name;
        // Cases without att.qc carry a null title and skip this block; the key comparison above
        // has already settled whether the observation should exist.
        if (const auto* o = observationWithKey(report, "att.qc"); o && c.qcTitle)
        {
            EXPECT_EQ(o->severity, c.qcSeverity) << c.name;
            EXPECT_EQ(o->title.en, c.qcTitle) << c.name;
        }
        // Without the report no finding is read.
        EXPECT_TRUE(run(SpatialAnalysis{}, audio).observations.empty()) << c.name;
    }

    // All kinds at once: the notices come first, in the order they were added, and the summary
    // last. One failure beside one warning is enough to make the summary a Check.
    QcReport qc;
    qc.addFinding(qcSeverityImportant, "Binaural render modes set.", "Modes de rendu binaural définis.");
    qc.addFinding(qcSeverityImportant, "English only.", "");
    qc.addFinding(qcSeverityWarn, "w", "w");
    qc.addFinding(qcSeverityFail, "f", "f");
    const auto report =
        run(SpatialAnalysis{}, analysisOfTracks({trackRow(0, TrackKind::speaker, "C")}, 4, -20.0f), &qc);
    ASSERT_EQ(report.observations.size(), 3u);
    EXPECT_EQ(report.observations[0].severity, ObservationSeverity::Important);
    EXPECT_EQ(report.observations[0].title.fr, "Modes de rendu binaural définis.");
    EXPECT_TRUE(report.observations[0].detail.en.empty());
    // The French side was given empty, and the observation already holds the English text in its
    // place, so the fallback does not wait for the text to be printed.
    EXPECT_EQ(report.observations[1].title.fr, "English only.");
    EXPECT_EQ(report.observations[2].severity, ObservationSeverity::Check);
    EXPECT_EQ(report.observations[2].title.fr,
              "QC des métadonnées : 1 échec(s), 1 avertissement(s) (voir l'onglet QC).");
}
} // namespace
