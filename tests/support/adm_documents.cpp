/*
 * Builds ADM metadata as XML text and runs it through the parser and the spatial analysis. The
 * object builder returns a bare fragment without a root, so several can be joined with + before
 * admDocumentXml wraps them once; spatialAnalysisOfXml takes such a joined string through
 * wrapping, parsing and analysis. Text is inserted without XML escaping, so names must not contain
 * characters such as & or a double quote.
 */
#include "support/adm_documents.h"

#include "support/fixtures.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

#include "model/parsed_adm.h"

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
namespace
{
// The shortest text that reads back as the same double, with a point as separator in any locale.
// to_chars writes no terminator, so its end pointer bounds the string.
std::string number(double value)
{
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Hours and minutes are fixed at zero, so seconds must stay below 60; 0.5 gives 00:00:00.50000.
std::string admTime(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "00:00:%08.5f", seconds);
    return text;
}
} // namespace

std::string cartesianObjectXml(int index, const std::string& name, const std::vector<CartesianBlock>& blocks)
{
    // The same digits link the pack, channel and block IDs: index 1 gives 00031001. Two objects in
    // one document need different indexes.
    const std::string digits = "0003" + std::to_string(1000 + index);
    std::string xml = "<audioObject audioObjectID=\"AO_" + std::to_string(1000 + index) + "\" audioObjectName=\"" +
                      name + "\"><audioPackFormatIDRef>AP_" + digits + "</audioPackFormatIDRef></audioObject>";
    xml += "<audioPackFormat audioPackFormatID=\"AP_" + digits +
           "\" typeDefinition=\"Objects\"><audioChannelFormatIDRef>AC_" + digits +
           "</audioChannelFormatIDRef></audioPackFormat>";
    xml += "<audioChannelFormat audioChannelFormatID=\"AC_" + digits + "\" typeDefinition=\"Objects\">";
    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        const CartesianBlock& b = blocks[i];
        char id[24];
        std::snprintf(id, sizeof id, "%08zx", i + 1);
        xml += "<audioBlockFormat audioBlockFormatID=\"AB_" + digits + "_" + id + "\" rtime=\"" + admTime(b.time) +
               "\" duration=\"00:00:00.02000\"><cartesian>1</cartesian><position coordinate=\"X\">" + number(b.x) +
               "</position><position coordinate=\"Y\">" + number(b.y) + "</position><position coordinate=\"Z\">" +
               number(b.z) + "</position>";
        if (b.size > 0.0)
            xml += "<width>" + number(b.size) + "</width><height>" + number(b.size) + "</height><depth>" +
                   number(b.size) + "</depth>";
        xml += "</audioBlockFormat>";
    }
    return xml + "</audioChannelFormat>";
}

SpatialAnalysis spatialAnalysisOfXml(const std::string& elements)
{
    const ParsedAdm parsed = parseAdmXml(admDataWithAxml(admDocumentXml(elements)));
    // A parse error fails the test but does not stop it, so the analysis below still runs.
    EXPECT_EQ(parsed.error, "");
    return buildSpatialAnalysis(parsed, 0.1f);
}

std::string glitchAndSizesXml()
{
    std::vector<CartesianBlock> spiky, sized, parked;
    for (int i = 0; i <= 50; ++i)
    {
        const double t = 0.02 * i;
        // Blocks 25 and 26 start at 0.50 s and 0.52 s. At block 25 x is -0.6 + 0.4 + 0.6 = 0.4,
        // while the path without the spike would be at -0.2.
        const bool spike = i == 25 || i == 26;
        spiky.push_back({t, -0.6 + 0.8 * t + (spike ? 0.6 : 0.0), 0.2 + 0.3 * t, 0.0});
        sized.push_back({t, 0.5 * std::cos(3.0 * t), -0.4 + 0.2 * t, 0.3, 0.12});
    }
    parked.push_back({0.0, -0.2, -0.5, 0.0, 0.3});
    return cartesianObjectXml(1, "Spiky", spiky) + cartesianObjectXml(2, "Sized", sized) +
           cartesianObjectXml(3, "Parked wide", parked);
}
} // namespace quillon::testing
