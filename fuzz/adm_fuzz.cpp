// The ADM parser and the display tree on any text, with and without the common definitions merged in.
#include <cstdint>
#include <string>

#include "model/adm_data.h"
#include "model/adm_parser.h"
#include "model/adm_tree.h"
#include "model/parsed_adm.h"
#include "qc/adm_structure_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillon;
    AdmData adm;
    adm.axml.assign(reinterpret_cast<const char*>(data), size);
    const ParsedAdm parsed = parseAdmXml(adm);
    (void) buildAdmTree(parsed);
    if (parsed.document)
        (void) checkAdmStructure(parsed);
    return 0;
}
