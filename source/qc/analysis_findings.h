#pragma once

#include <string>
#include <vector>

#include "model/adm_data.h"
#include "model/object_track.h"
#include "model/parsed_adm.h"
#include "qc/qc_report.h"

namespace quillon
{
/** The findings of an opened file that need more than its structure, appended after the structure checks:
    one WARN per object track with position glitches (in object order), the IMPORTANT note on the ADM
    rendering parameters the listening render does not apply, the 5.1 downmix mode and the headphone render
    modes of the `dbmd` chunk (with the IMPORTANT note when every track that renders is Mid).

    Never throws: a failure part-way keeps the findings added so far and skips the rest. */
void addAnalysisFindings(QcReport& report, const std::vector<ObjectTrack>& objects, const AdmData& adm,
                         const ParsedAdm& parsed) noexcept;

/** The IMPORTANT finding listing the rendering parameters of the document that the listening render does not
    apply: diffuse, channel lock, divergence, screen edge lock and head-locked, each with the number of channel
    formats whose Objects blocks use it, then zone exclusion (without a count). Nothing without a document or
    when none is used. */
void addUnsupportedRenderParameterFindings(QcReport& report, const AdmData& adm, const ParsedAdm& parsed);

/** Appends one parameter and its channel count to both lists, after ", " when the list is not empty:
    "diffuse (1 channel)" / "diffuse (1 canal)", "(3 channels)" / "(3 canaux)". A count of 0 or below appends
    nothing. */
void appendParameterUse(std::string& english, std::string& french, int count, const char* englishName,
                        const char* frenchName);
} // namespace quillon
