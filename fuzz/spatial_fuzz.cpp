// The track table, the spatial analysis and the activity counts of the documents that parse. The `chna` list is
// the one a writer would make: one track per audioTrackUID of the document, with its track and pack references.
#include <cstdint>
#include <string>

#include "model/adm_data.h"
#include "model/adm_document.h"
#include "model/object_activity.h"
#include "model/parsed_adm.h"
#include "model/spatial_analysis.h"
#include "model/track_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillon;
    AdmData adm;
    adm.axml.assign(reinterpret_cast<const char*>(data), size);
    const ParsedAdm parsed = parseAdmXml(adm);
    if (!parsed.document)
        return 0;
    std::uint16_t track = 0;
    for (const adm::AudioTrackUid& uid : parsed.document->audioTrackUids())
    {
        if (track == 1024)
            break;
        ChnaEntry entry;
        entry.trackIndex = ++track;
        entry.audioTrackUid = uid.id.text();
        if (uid.trackFormat != nullptr)
            entry.trackFormatRef = uid.trackFormat->id.text();
        if (uid.packFormat != nullptr)
            entry.packFormatRef = uid.packFormat->id.text();
        adm.chna.push_back(std::move(entry));
    }
    adm.chnaTrackCount = track;
    adm.chnaUidCount = track;
    (void) buildTrackTable(adm, parsed, track + 1);
    const SpatialAnalysis analysis = buildSpatialAnalysis(parsed, 0.1f);
    (void) activeObjectCounts(analysis);
    return 0;
}
