/*
 * Takes one file through metadata, ADM parsing, audio analysis and geometry, in this order because
 * the last two steps both use the parsed ADM.
 */
#include "support/analysed_file.h"

#include "model/adm_data.h"
#include "model/parsed_adm.h"

namespace quillon::testing
{
AnalysedFile analyseFile(const std::string& path)
{
    AnalysedFile file;
    const auto adm = readAdmData(path);
    if (!adm)
    {
        file.analysis.error = "no metadata";
        return file;
    }
    const ParsedAdm parsed = parseAdmXml(*adm);
    file.analysis = analyseAudio(path, *adm, &parsed, {});
    file.spatial = std::make_shared<const SpatialAnalysis>(buildSpatialAnalysis(parsed, 0.1f));
    return file;
}
} // namespace quillon::testing
