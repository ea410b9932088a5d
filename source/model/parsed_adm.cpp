/*
 * Turns the parser's exceptions into a record: success fills the document and leaves the error
 * empty, failure clears the document and keeps a text.
 */
#include "model/parsed_adm.h"

#include "model/adm_parser.h"

#include <exception>

namespace quillon
{
ParsedAdm parseAdmXml(const AdmData& data)
{
    ParsedAdm parsed;
    try
    {
        parsed.document = adm::parseDocument(data.axml);
    }
    catch (const std::exception& error)
    {
        parsed.document.reset();
        parsed.error = error.what();
    }
    catch (...)
    {
        parsed.document.reset();
        parsed.error = "unknown";
    }
    return parsed;
}
} // namespace quillon
