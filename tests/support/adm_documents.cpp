#include "support/adm_documents.h"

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
} // namespace quillon::testing
