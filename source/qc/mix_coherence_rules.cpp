/*
 * Turns object keyframes into report metrics and observations about size, movement, speed,
 * position jumps, gain automation and close approaches. scanObjects reads every object once and
 * collects the results in an ObjectScan; the add functions then put that scan into English and
 * French. Close pairs are the exception: they are taken ready-made from the SpatialAnalysis. Each
 * observation function returns early when it has nothing to report, so addSpatialCoherenceItems
 * can call them all in a fixed order.
 */
#include "qc/mix_coherence_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "model/number_text.h"
#include "qc/gain_automation_record.h"
#include "qc/mix_numbers.h"
#include "qc/mix_value_format.h"

namespace quillon
{
namespace
{
constexpr MixSection kCoherence = MixSection::SpatialCoherence;
// Limits the names written into a detail text; the count in the headline still covers every
// record.
constexpr std::size_t kListedRecords = 3;
constexpr std::size_t kShownTimes = 6;
// Keyframes this close after another one count for its speed; the margin keeps a gap of 0.1 s written as a
// sum of two doubles (1.0 + 0.1) inside the window.
constexpr double kSpeedWindowSeconds = 0.100000001;
// Distances are divided by the full window rather than by the real gap, so two keyframes 0.001 s
// apart do not produce a huge speed. A move of 0.5 within the window counts as 5 units/s.
constexpr double kSpeedDivisorSeconds = 0.1;
// A distance of 0.3 corresponds to 3 units/s, so this minimum only has an effect when the speed
// threshold is set below 3.
constexpr double kFastMinDistance = 0.3;
constexpr double kFastRepeatSeconds = 1.0;
// Travel on a single axis up to this value still counts as static.
constexpr float kMovingRange = 0.05f;
// Gains at or below this count as silence. It is also the floor of the dB calculation, so an
// object whose highest gain is 1 shows a range of at most 60 dB.
constexpr double kSilentGain = 0.001;

/** An object with a size: its largest extent over its keyframes, and when. */
struct SizeRecord
{
    std::string objectName;
    float size = 0.0f;
    double time = 0.0;
};

/** What the scan of every object gives the texts. */
struct ObjectScan
{
    // Both record lists are sorted largest first when scanObjects returns, and the texts rely on
    // this when they take the first entries.
    std::vector<SizeRecord> sizes;
    std::vector<GainAutomationRecord> gains;
    int moving = 0;
    int stationary = 0;
    // Counts every event, while the time lists below go through mergeCloseTimes, so a count can be
    // higher than the number of times.
    std::size_t fastCount = 0;
    std::size_t glitchCount = 0;
    double fastest = 0.0;
    float largest = 0.0f;
    std::vector<double> fastTimes;
    std::vector<double> glitchTimes;
};

void scanSize(const ObjectTrack& object, const std::vector<const ObjectKeyframe*>& steady,
              const MixAnalysisThresholds& thresholds, ObjectScan& scan)
{
    float size = 0.0f;
    double time = 0.0;
    for (const ObjectKeyframe* k : steady)
    {
        const float extent = largestExtent(*k);
        // The strict comparison keeps the earliest time at which the largest size is reached.
        if (extent > size)
        {
            size = extent;
            time = k->time;
        }
    }
    if (static_cast<double>(size) > static_cast<double>(thresholds.objectSizeMin))
        scan.sizes.push_back({object.name, size, time});
    // Updated even when the object stays under the threshold, so the metric can show no objects
    // with a size next to a largest value above zero.
    scan.largest = std::max(scan.largest, size);
}

bool isMoving(const std::vector<const ObjectKeyframe*>& steady)
{
    // Unbounded start values: a static object far outside the unit cube is still static.
    constexpr float kInf = std::numeric_limits<float>::infinity();
    float low[3] = {kInf, kInf, kInf};
    float high[3] = {-kInf, -kInf, -kInf};
    for (const ObjectKeyframe* k : steady)
    {
        const float position[3] = {k->x, k->y, k->z};
        for (int axis = 0; axis < 3; ++axis)
        {
            low[axis] = std::min(low[axis], position[axis]);
            high[axis] = std::max(high[axis], position[axis]);
        }
    }
    // Each axis is judged by itself: a drift of 0.04 on x, y and z together is still static.
    // Without steady keyframes the range is minus infinity, which also means static.
    const float range = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
    return range > kMovingRange;
}

// Stays squared so that searching a window needs no square root per pair; scanSpeed takes one root
// of the maximum.
double squaredDistance(const ObjectKeyframe& a, const ObjectKeyframe& b)
{
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    const double dz = static_cast<double>(a.z) - b.z;
    return dx * dx + dy * dy + dz * dz;
}

/** The largest squared distance from steady[i] to the keyframes steady[i + 1] to steady[end - 1]: all of them
    while the budget allows, else an even sample that ends on the last one. */
double farthestInWindow(const std::vector<const ObjectKeyframe*>& steady, std::size_t i, std::size_t end,
                        std::size_t& budget)
{
    const ObjectKeyframe& k = *steady[i];
    // Needs end to be at least i + 1, since the unsigned subtraction would wrap otherwise;
    // scanSpeed ensures it. A keyframe alone in its window gives a count of 0 and a distance of 0.
    const std::size_t count = end - i - 1;
    double d2 = 0.0;
    if (count <= budget)
    {
        budget -= count;
        for (std::size_t j = i + 1; j < end; ++j)
            d2 = std::max(d2, squaredDistance(k, *steady[j]));
        return d2;
    }
    // A window that no longer fits uses up the rest of the budget, so later windows holding any
    // other keyframe are sampled too. Sampling can miss the farthest keyframe but never reports
    // too large a distance.
    budget = 0;
    const std::size_t samples = std::min(count, sampledSpeedComparisons);
    // Starting at 1 and ending at samples makes the last pick steady[end - 1]. For a count of 10
    // and 4 samples the offsets are 2, 5, 7 and 10.
    for (std::size_t s = 1; s <= samples; ++s)
        d2 = std::max(d2, squaredDistance(k, *steady[i + (count * s) / samples]));
    return d2;
}

// Slides a window over the keyframes and measures how far the object gets from the first one in
// it. The end only moves forward, which keeps the walk linear but requires keyframes in time
// order.
void scanSpeed(const std::vector<const ObjectKeyframe*>& steady, const MixAnalysisThresholds& thresholds,
               std::size_t& budget, ObjectScan& scan)
{
    // Far enough before zero that a fast movement at the very start passes the repeat test.
    double lastFast = -10.0;
    std::size_t end = 0; // one past the last keyframe within the window of the current one
    for (std::size_t i = 0; i < steady.size(); ++i)
    {
        const ObjectKeyframe& k = *steady[i];
        // Keeps the window from ending before the current keyframe when the previous one reached
        // no further.
        end = std::max(end, i + 1);
        while (end < steady.size() && steady[end]->time - k.time <= kSpeedWindowSeconds)
            ++end;
        const double d = std::sqrt(farthestInWindow(steady, i, end, budget));
        const double v = d / kSpeedDivisorSeconds;
        scan.fastest = std::max(scan.fastest, v);
        // A sweep has many fast keyframes, so another is counted only more than 1 s after the last
        // counted one. Fast keyframes at 2.0, 2.4 and 3.1 s give two movements, at 2.0 and 3.1 s.
        // The fastest speed above is recorded regardless of these conditions.
        if (v > static_cast<double>(thresholds.fastMoveUnitsPerSecond) && d > kFastMinDistance &&
            k.time - lastFast > kFastRepeatSeconds)
        {
            ++scan.fastCount;
            scan.fastTimes.push_back(k.time);
            lastFast = k.time;
        }
    }
}

// Reads all keyframes, including those inside a position jump, because a jump in position does not
// make the gain invalid.
void scanGain(const ObjectTrack& object, const MixAnalysisThresholds& thresholds, ObjectScan& scan)
{
    // With no usable keyframe gMax stays at minus infinity and the silence test below ends the
    // function.
    double gMax = -std::numeric_limits<double>::infinity();
    double gMin = std::numeric_limits<double>::infinity();
    double lowestTime = 0.0;
    for (const ObjectKeyframe& k : object.keyframes)
    {
        // A negative gain inverts the polarity but is just as loud, so only the magnitude counts.
        const double g = std::fabs(static_cast<double>(k.gain));
        if (std::isnan(g))
            continue;
        gMax = std::max(gMax, g);
        if (g < gMin)
        {
            gMin = g;
            lowestTime = k.time;
        }
    }
    // An object that is never above silence has no meaningful range.
    if (!(gMax > kSilentGain))
        return;
    // The floor avoids a division by zero: gains between 1 and 0.25 give about 12 dB, and between
    // 1 and 0 they give 60 dB.
    const double rangeDb = 20.0 * std::log10(gMax / std::max(kSilentGain, gMin));
    if (rangeDb > static_cast<double>(thresholds.gainRangeDb))
        scan.gains.push_back({object.name, rangeDb, gMin <= kSilentGain, lowestTime});
}

ObjectScan scanObjects(const SpatialAnalysis& spatial, const MixAnalysisThresholds& thresholds)
{
    ObjectScan scan;
    std::vector<const ObjectKeyframe*> steady;
    // One budget for all objects bounds the comparisons of the whole scan. Objects early in the
    // list are therefore compared in full first, and later ones may be sampled.
    std::size_t speedBudget = speedDistanceBudget;
    for (const ObjectTrack& object : spatial.objects)
    {
        // Keyframes inside a position jump say nothing about the object's size, extent of travel or speed.
        steady.clear();
        for (const ObjectKeyframe& k : object.keyframes)
            if (!k.glitch)
                steady.push_back(&k);

        scanSize(object, steady, thresholds, scan);
        scan.glitchCount += object.glitchTimes.size();
        scan.glitchTimes.insert(scan.glitchTimes.end(), object.glitchTimes.begin(), object.glitchTimes.end());
        (isMoving(steady) ? scan.moving : scan.stationary) += 1;
        scanSpeed(steady, thresholds, speedBudget, scan);
        scanGain(object, thresholds, scan);
    }
    // The times were appended object by object, so objects that move together leave the same
    // instant several times.
    scan.fastTimes = mergeCloseTimes(std::move(scan.fastTimes));
    scan.glitchTimes = mergeCloseTimes(std::move(scan.glitchTimes));
    // The stable sort keeps objects with equal values in file order, so the texts come out the
    // same on every run.
    std::stable_sort(scan.gains.begin(), scan.gains.end(),
                     [](const GainAutomationRecord& a, const GainAutomationRecord& b)
                     { return a.rangeDb > b.rangeDb; });
    std::stable_sort(scan.sizes.begin(), scan.sizes.end(),
                     [](const SizeRecord& a, const SizeRecord& b) { return a.size > b.size; });
    return scan;
}

// Writes its figures even when they are zero, unlike the observations, which are left out then.
void addMetrics(MixAnalysisReport& report, const SpatialAnalysis& spatial, const ObjectScan& scan)
{
    addMetric(report, "objects.motion", kCoherence, {"Objects moving / static", "Objets mobiles / statiques"},
              std::to_string(scan.moving) + " / " + std::to_string(scan.stationary), MeasurementKind::Measured);
    addMetric(report, "objects.speed", kCoherence, {"Fastest movement", "Mouvement le plus rapide"},
              formatDecimal(scan.fastest, 1) + " units/s", MeasurementKind::Measured);
    addMetric(
        report, "objects.collisions", kCoherence,
        {"Close approaches (collisions, gap between edges)", "Rapprochements (collisions, écart entre les bords)"},
        std::to_string(spatial.closePairs) + " (< " + formatDecimal(spatial.proximityThreshold, 2) + ")",
        MeasurementKind::Measured);
    addMetric(report, "objects.size", MixSection::UseOfSpace,
              {"Objects with a size (largest)", "Objets avec une taille (la plus grande)"},
              std::to_string(scan.sizes.size()) + " (" + formatDecimal(scan.largest, 2) + ")",
              MeasurementKind::Measured);

    std::string english = std::to_string(scan.gains.size());
    std::string french = english;
    if (!scan.gains.empty())
    {
        // The first record has the largest range because scanObjects sorted the list. The two
        // languages are built separately since the range is formatted differently in each.
        english += " (" + formatGainRange(scan.gains.front(), false) + ")";
        french += " (" + formatGainRange(scan.gains.front(), true) + ")";
    }
    addMetric(report, "objects.gain", MixSection::DynamicsAndBalance,
              {"Objects with gain automation in the metadata (largest range)",
               "Objets avec automation de gain dans les métadonnées (écart le plus grand)"},
              std::move(english), MeasurementKind::Measured, std::move(french));
}

void addGainAutomation(MixAnalysisReport& report, const ObjectScan& scan)
{
    if (scan.gains.empty())
        return;
    const std::string n = std::to_string(scan.gains.size());
    auto& o = addObservation(report, "coh.gain", MixSection::DynamicsAndBalance, ObservationSeverity::Info,
                             MeasurementKind::Measured,
                             {n + " object(s) with gain automation in the ADM metadata.",
                              n + " objet(s) avec une automation de gain dans les métadonnées ADM."});
    for (std::size_t i = 0; i < scan.gains.size() && i < kListedRecords; ++i)
    {
        const GainAutomationRecord& r = scan.gains[i];
        const std::string lowest = formatMinutesSeconds(r.lowestTime);
        // Once silence is reached the range only reflects the floor of the calculation, so words
        // replace the dB figure.
        o.detail.en += (i == 0 ? "" : "; ") + r.objectName + ": " +
                       (r.reachesSilence ? "down to silence" : formatDecimal(r.rangeDb, 1) + " dB range") +
                       ", lowest at " + lowest;
        o.detail.fr +=
            (i == 0 ? "" : " ; ") + r.objectName + " : " +
            (r.reachesSilence ? "jusqu'au silence" : "écart de " + formatDecimalComma(r.rangeDb, 1) + " dB") +
            ", minimum à " + lowest;
        o.times.push_back(r.lowestTime);
    }
    if (scan.gains.size() > kListedRecords)
    {
        o.detail.en += "…";
        o.detail.fr += "…";
    }
    o.detail.en += ".";
    o.detail.fr += ".";
    // The records were listed by range, so their times are put in order afterwards; the detail
    // text keeps the order by range.
    std::sort(o.times.begin(), o.times.end());
    o.why = {
        "Level changes written as ADM gain rather than in the audio: every renderer applies them, Quillon "
        "included. Fader moves printed into the audio (the usual case) do not appear here.",
        "Variations de niveau écrites en gain ADM plutôt que dans l'audio : tout moteur de rendu les applique, "
        "Quillon compris. Les mouvements de fader inscrits dans l'audio (le cas habituel) n'apparaissent pas ici."};
}

void addJumps(MixAnalysisReport& report, const ObjectScan& scan)
{
    if (scan.glitchCount == 0)
        return;
    const std::string n = std::to_string(scan.glitchCount);
    auto& o = addObservation(report, "coh.jumps", kCoherence, ObservationSeverity::Check, MeasurementKind::Measured,
                             {n + " brief position jump(s) (away and back in < 0.1 s).",
                              n + " saut(s) bref(s) de position (aller-retour en moins de 0,1 s)."});
    // The text is limited to six times, while o.times receives the whole merged list.
    const std::string times = formatTimeList(scan.glitchTimes, kShownTimes, true);
    o.detail = {"First at: " + times + ".", "Premiers à : " + times + "."};
    o.why = {"Usually an automation or export defect of the mixing software, audible as a brief displacement.",
             "Généralement un défaut d'automation ou d'export du logiciel de mixage, audible comme un déplacement "
             "bref."};
    o.listen = {"Listen at those instants; fix the automation if the jump is audible.",
                "Écouter à ces instants ; corriger l'automation si le saut est audible."};
    o.times = scan.glitchTimes;
}

void addFastMovements(MixAnalysisReport& report, const ObjectScan& scan, const MixAnalysisThresholds& thresholds)
{
    if (scan.fastCount == 0)
        return;
    const std::string n = std::to_string(scan.fastCount);
    // Quoted in the headline, so the text follows the threshold the scan used.
    const double limit = thresholds.fastMoveUnitsPerSecond;
    auto& o =
        addObservation(report, "coh.fast", kCoherence, ObservationSeverity::Info, MeasurementKind::Measured,
                       {n + " very fast movement(s) (over " + formatDecimal(limit, 0) + " units/s).",
                        n + " mouvement(s) très rapide(s) (plus de " + formatDecimalComma(limit, 0) + " unités/s)."});
    const std::string times = formatTimeList(scan.fastTimes, kShownTimes, true);
    o.detail = {"At: " + times + ".", "À : " + times + "."};
    o.why = {"Fast sweeps are effective effects but can feel like jumps on some systems.",
             "Les balayages rapides sont des effets efficaces mais peuvent sembler sauter sur certains systèmes."};
    o.times = scan.fastTimes;
}

void addCollisions(MixAnalysisReport& report, const SpatialAnalysis& spatial)
{
    if (spatial.closePairs <= 0)
        return;
    const std::string n = std::to_string(spatial.closePairs);
    auto& o = addObservation(
        report, "coh.collisions", kCoherence, ObservationSeverity::Note, MeasurementKind::Interpretation,
        {n + " pair(s) of objects come very close to each other.", n + " paire(s) d'objets se rapprochent fortement."});
    std::string list;
    for (const ObjectProximity& p : spatial.proximities)
    {
        if (!p.close)
            continue;
        // o.times doubles as the counter of listed pairs. Pairs that are not close were skipped
        // before this test and do not use up one of the three places.
        if (o.times.size() == kListedRecords)
            break;
        list += (o.times.empty() ? "" : "; ") + p.objectA + " / " + p.objectB + " @ " + formatMinutesSeconds(p.time);
        o.times.push_back(p.time);
    }
    // The list holds only names and times, so both languages share it.
    o.detail = {list + ".", list + "."};
    // Has to wait until the loop is done, so that the names and times in the text stay paired in
    // the order of the proximities.
    std::sort(o.times.begin(), o.times.end());
    o.why = {"Objects at the same place compete for the same speakers and can mask each other.",
             "Des objets au même endroit se disputent les mêmes enceintes et peuvent se masquer."};
    o.listen = {"Check that both elements stay distinct at those instants.",
                "Vérifier que les deux éléments restent distincts à ces instants."};
}

void addSizes(MixAnalysisReport& report, const ObjectScan& scan, const MixAnalysisThresholds& thresholds)
{
    if (scan.sizes.empty())
        return;
    const std::string n = std::to_string(scan.sizes.size());
    const double limit = thresholds.objectSizeMin;
    auto& o = addObservation(report, "space.size", MixSection::UseOfSpace, ObservationSeverity::Info,
                             MeasurementKind::Measured,
                             {n + " object(s) have a size (over " + formatDecimal(limit, 2) + ").",
                              n + " objet(s) ont une taille (plus de " + formatDecimalComma(limit, 2) + ")."});
    // Kept per language because the sizes are written with a decimal point in English and a comma
    // in French.
    BilingualText list;
    for (std::size_t i = 0; i < scan.sizes.size() && i < kListedRecords; ++i)
    {
        const SizeRecord& r = scan.sizes[i];
        const std::string separator = i == 0 ? "" : "; ";
        const std::string at = " @ " + formatMinutesSeconds(r.time);
        list.en += separator + r.objectName + " " + formatDecimal(r.size, 2) + at;
        list.fr += separator + r.objectName + " " + formatDecimalComma(r.size, 2) + at;
        o.times.push_back(r.time);
    }
    o.detail = {"Largest: " + list.en + ".", "Les plus grandes : " + list.fr + "."};
    std::sort(o.times.begin(), o.times.end());
    o.why = {"A size spreads the object over a wider area: it sounds broader and less precise. Shown as a halo in "
             "the 3D and Spatial views; Quillon's own playback does not apply it.",
             "Une taille étale l'objet sur une zone plus large : il paraît plus ample et moins précis. Elle est "
             "dessinée en halo dans les vues 3D et Spatial ; la lecture de Quillon ne l'applique pas."};
}

void addAllStatic(MixAnalysisReport& report, const SpatialAnalysis& spatial, const ObjectScan& scan)
{
    // Movement is judged without the keyframes inside jumps, so a file can report position jumps
    // and still have only static objects.
    if (spatial.objects.empty() || scan.moving > 0)
        return;
    auto& o = addObservation(report, "coh.static", kCoherence, ObservationSeverity::Info, MeasurementKind::Measured,
                             {"All objects are static.", "Tous les objets sont statiques."});
    o.why = {"Objects used as fixed sources (placement) rather than movement: a common, valid approach.",
             "Objets utilisés comme sources fixes (placement) plutôt qu'en mouvement : une approche courante et "
             "valable."};
}
} // namespace

// Takes the largest axis rather than a volume, so a wide but flat object counts with its full
// width: extents of 0.1, 0.4 and 0.2 give 0.4.
float largestExtent(const ObjectKeyframe& keyframe)
{
    return std::max({keyframe.extentX, keyframe.extentY, keyframe.extentZ});
}

void addSpatialCoherenceItems(MixAnalysisReport& report, const SpatialAnalysis& spatial,
                              const MixAnalysisThresholds& thresholds)
{
    const ObjectScan scan = scanObjects(spatial, thresholds);
    // A file without objects gets no metrics, which would only show zeros. The calls below need no
    // such test, as each checks its own data.
    if (!spatial.objects.empty())
        addMetrics(report, spatial, scan);
    addGainAutomation(report, scan);
    addJumps(report, scan);
    addFastMovements(report, scan, thresholds);
    addCollisions(report, spatial);
    addSizes(report, scan, thresholds);
    addAllStatic(report, spatial, scan);
}
} // namespace quillon
