#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio_analysis.h"
#include "engine/binaural_calibration.h"
#include "qc/delivery_profile.h"

namespace quillon
{
/** The verdict of one delivery row and of a whole report. */
enum class DeliveryVerdict : std::int32_t
{
    Pass = 0, ///< the value meets the target
    Warn = 1, ///< to look at; does not fail the delivery
    Fail = 2, ///< the delivery target is not met
    Info = 3, ///< information only; never changes the overall verdict
};

/** The section of the delivery page and of the PDF report a row belongs to. */
enum class CheckGroup : std::int32_t
{
    FileAndFormat = 0,
    Loudness = 1,
    Peaks = 2,
    Phase = 3,
};

/** One row of a delivery check. */
struct DeliveryCheck
{
    DeliveryVerdict verdict = DeliveryVerdict::Pass;
    /** The check's name in the report language. */
    std::string name;
    /** The measured value as display text. */
    std::string value;
    /** The requirement as display text. */
    std::string expected;
    /** Measured on the full-mix render rather than on the file's own tracks. */
    bool fullMix = false;
    CheckGroup group = CheckGroup::FileAndFormat;
};

/** The result of checking one file (and its full-mix render, once measured) against a profile. A plain value. */
struct DeliveryReport
{
    /** Name of the profile the file was compared with. */
    std::string profileName;
    /** Overall verdict: always PASS, WARN or FAIL. */
    DeliveryVerdict verdict = DeliveryVerdict::Pass;
    /** The rows, file and format first, then loudness, peaks, loudness range and phase. */
    std::vector<DeliveryCheck> checks;
    /** Integrated loudness and true peak of the full-mix render; -1000 until a render was measured. */
    float renderIntegratedLufs = -1000.0f;
    float renderTruePeakDbtp = -1000.0f;
    /** The profile's four loudness limits, copied. */
    float maxIntegratedLufs = -18.0f;
    float maxTruePeakDbtp = -1.0f;
    float maxLoudnessRangeLu = 0.0f;
    float loudnessMarginLu = 0.5f;
};

/** Checks a file against a profile: file and format from the analysis (integrity, rate, bit depth, track,
    object and bed counts, silent tracks, downmix mode), the full mix's integrated loudness, true peak and
    loudness range from the render (pending rows while `render` is null or not ok), the file tracks' true peak
    and clipping, and phase opposition of the file's and the render's pairs. A failed analysis gives the one
    row "Audio analysis" FAIL. Texts in the language (1 French, anything else English).

    A reading that is not finite (damaged data) is shown as no value and its row warns: no limit test can pass
    on it. A pure function of its arguments; never throws but for memory exhaustion. */
DeliveryReport runDeliveryChecks(const AudioAnalysis& analysis, const MixRender* render, const DeliveryProfile& profile,
                                 int language);

/** The name of a verdict: "PASS" / "OK", "WARN" / "ATTENTION", "FAIL" / "ÉCHEC", "INFO", and "?" for a value
    that is no verdict. */
const char* deliveryVerdictName(DeliveryVerdict verdict, int language);
} // namespace quillon
