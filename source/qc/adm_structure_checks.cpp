#include "qc/adm_structure_checks.h"

#include <cstddef>
#include <map>
#include <string>
#include <utility>

namespace quillon
{
namespace
{
/** The FAIL finding of a document that could not be parsed. */
void addParseFailure(QcReport& report, const std::string& error)
{
    if (error.empty() || error == "unknown")
        report.addFinding(qcSeverityFail, "ADM parse error (unknown)", "Erreur de lecture de l'ADM (inconnue)");
    else
        report.addFinding(qcSeverityFail, "ADM parse error: " + error, "Erreur de lecture de l'ADM : " + error);
}

/** The warnings of one object; counts its name in `names` when it has one. */
void checkObject(QcReport& report, const adm::AudioObject& object, std::map<std::string, int>& names)
{
    const std::string idText = object.id.text();
    const std::string& label = object.name.empty() ? idText : object.name;
    if (object.name.empty())
        report.addFinding(qcSeverityWarn, "Object " + idText + " has an empty name.",
                          "L'objet " + idText + " n'a pas de nom.");
    else
        ++names[object.name];
    if (object.packFormats.empty())
        report.addFinding(qcSeverityWarn, "Object '" + label + "' references no audioPackFormat.",
                          "L'objet « " + label + " » ne référence aucun audioPackFormat.");
    if (object.trackUids.empty())
        report.addFinding(qcSeverityWarn, "Object '" + label + "' references no audioTrackUID.",
                          "L'objet « " + label + " » ne référence aucun audioTrackUID.");
}

/** The structure summary, always the first finding of a parsed document. */
QcFinding structureSummary(std::size_t programmes, std::size_t objects, std::size_t packs)
{
    const std::string p = std::to_string(programmes);
    const std::string o = std::to_string(objects);
    const std::string k = std::to_string(packs);
    return QcFinding{qcSeverityOk, "Structure: " + p + " programme(s), " + o + " object(s), " + k + " pack(s) defined.",
                     "Structure : " + p + " programme(s), " + o + " objet(s), " + k + " pack(s) définis.", false};
}
} // namespace

QcReport checkAdmStructure(const ParsedAdm& parsed)
{
    QcReport report;
    if (!parsed.document)
    {
        addParseFailure(report, parsed.error);
        return report;
    }
    const adm::Document& document = *parsed.document;

    const std::size_t programmeCount = document.audioProgrammes().size();
    if (programmeCount == 0)
        report.addFinding(qcSeverityWarn, "No audioProgramme found (an immersive master normally has one).",
                          "Aucun audioProgramme (un master immersif en a normalement un).");

    // Ordered by the bytes of the name (std::string compares as unsigned char), as the duplicates are listed.
    std::map<std::string, int> names;
    for (const adm::AudioObject& object : document.audioObjects())
        checkObject(report, object, names);

    for (const auto& [name, count] : names)
        if (count > 1)
            report.addFinding(qcSeverityWarn,
                              "Duplicate object name '" + name + "' (" + std::to_string(count) + " objects).",
                              "Nom d'objet en double « " + name + " » (" + std::to_string(count) + " objets).");

    // The common definitions merged into the document are packs of it too: they are checked and counted.
    for (const adm::AudioPackFormat& pack : document.audioPackFormats())
        if (pack.channelFormats.empty())
            report.addFinding(qcSeverityWarn, "Pack '" + pack.name + "' references no audioChannelFormat.",
                              "Le pack « " + pack.name + " » ne référence aucun audioChannelFormat.");

    report.findings.insert(report.findings.begin(), structureSummary(programmeCount, document.audioObjects().size(),
                                                                     document.audioPackFormats().size()));
    return report;
}

QcReport parseAndCheckAdm(std::string axml)
{
    AdmData data;
    data.axml = std::move(axml);
    return checkAdmStructure(parseAdmXml(data));
}
} // namespace quillon
