#include "support/adm_documents.h"

#include "support/fixtures.h"

namespace quillon::testing
{
std::string admDocumentXml(const std::string& elements)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><ebuCoreMain><coreMetadata><format><audioFormatExtended>" +
           elements + "</audioFormatExtended></format></coreMetadata></ebuCoreMain>";
}

AdmData admDataWithAxml(std::string axml)
{
    AdmData data;
    data.axml = std::move(axml);
    return data;
}

std::vector<std::pair<std::filesystem::path, AdmData>> realAdmFiles()
{
    std::vector<std::pair<std::filesystem::path, AdmData>> files;
    for (const auto& path : fixtureFiles("adm-wav", ".wav"))
        if (auto data = readAdmData(path.string()))
            files.emplace_back(path, std::move(*data));
    return files;
}
} // namespace quillon::testing
