// PDF reports of real files, as the program builds them, read back by real PDF tools run directly (no shell):
// qpdf checks the file, poppler's pdftotext gives the texts back, and pdftoppm turns the pages into images whose
// header band and badges are checked for their colours where the layout puts them. The reports and their page
// images stay in the build tree (snapshots/qc/) for a reviewer.

#include "qc/pdf_report.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/adm_labels.h"
#include "qc/pdf_text.h"
#include "qc/report_numbers.h"
#include "support/child_process.h"
#include "support/fixtures.h"
#include "support/installed_program.h"
#include "support/report_inputs.h"
#include "support/temporary_folder.h"
#include "support/text_search.h"

namespace quillon
{
namespace
{
namespace fs = std::filesystem;
using testing::runChildProcess;

constexpr int kEnglish = 0;
constexpr int kFrench = 1;

/** An image as pdftoppm writes it in binary PPM (P6, 8 bits per sample). */
struct PixelImage
{
    int width = 0;
    int height = 0;
    std::string rgb;

    /** The colour of the pixel at (x, y), each sample from 0 to 1. */
    PdfColour at(int x, int y) const
    {
        const std::size_t offset = (static_cast<std::size_t>(y) * width + x) * 3;
        const auto sample = [&](std::size_t i) { return static_cast<unsigned char>(rgb[offset + i]) / 255.0; };
        return {sample(0), sample(1), sample(2)};
    }
};

std::optional<PixelImage> readPpm(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    PixelImage image;
    in >> magic >> image.width >> image.height >> maxValue;
    if (!in || magic != "P6" || maxValue != 255 || image.width <= 0 || image.height <= 0)
        return std::nullopt;
    in.get(); // the one blank after the header
    image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    in.read(image.rgb.data(), static_cast<std::streamsize>(image.rgb.size()));
    if (!in)
        return std::nullopt;
    return image;
}

/** Anti-aliasing and rounding to 8 bits stay within this of the drawn colour, well apart from any other colour of
    the palette. */
bool sameColour(PdfColour a, PdfColour b)
{
    return std::abs(a.r - b.r) < 0.02 && std::abs(a.g - b.g) < 0.02 && std::abs(a.b - b.b) < 0.02;
}

std::string describe(PdfColour c)
{
    std::ostringstream out;
    out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
    return out.str();
}

/** Runs of blanks, line breaks and form feeds become one blank: the reader lays out the words of a line as it
    sees fit. */
std::string collapseBlanks(const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        const bool blank = c == ' ' || c == '\n' || c == '\f' || c == '\t' || c == '\r';
        if (blank && (out.empty() || out.back() == ' '))
            continue;
        out += blank ? ' ' : c;
    }
    return out;
}

fs::path snapshotFolder()
{
    const auto folder = fs::path(QUILLON_SNAPSHOT_DIR) / "qc";
    fs::create_directories(folder);
    return folder;
}

struct RealFileCase
{
    const char* name;
    const char* path;
    const char* comparedPath; // empty: no ADM comparison
    bool bed;                 // the file has bed tracks
    bool render;              // the render job succeeds
};

void PrintTo(const RealFileCase& c, std::ostream* out)
{
    *out << c.name;
}

/** What the report of the inputs must show: texts that are drawn whole on one line, as the reader gives them
    back with blanks collapsed. */
std::vector<std::string> expectedTexts(const testing::ReportInputs& inputs, int language)
{
    const ReportData& data = inputs.data;
    const bool french = language == kFrench;
    std::vector<std::string> texts = {
        "QUILLON",
        pickText(language, "QC, Loudness & Delivery Report", "Rapport QC, loudness et livraison"),
        pickText(language, "File: ", "Fichier : ") + data.fileName,
        pickText(language, "DELIVERY VERDICT", "VERDICT DE LIVRAISON"),
        deliveryVerdictName(data.delivery->verdict, language),
        "Loudness (ITU-R BS.1770 / EBU R128)",
        pickText(language, "Delivery check", "Contrôle de livraison"),
        data.delivery->profileName,
        pickText(language, "Channels", "Canaux"),
        pickText(language, "ADM quality control", "Contrôle qualité ADM"),
    };
    texts.push_back(pickText(language, "File tracks (bed + objects, no render): true peak ",
                             "Pistes du fichier (bed + objets, sans rendu) : true peak ") +
                    formatValueWithUnit(inputs.analysis.allTracksLoudness.truePeak, "dBTP", language));
    if (data.render)
        texts.push_back(formatValueWithUnit(data.render->loudness.integrated, "LUFS", language));
    if (inputs.analysis.hasBed)
    {
        texts.push_back(pickText(language, "BED - EXACT", "BED - EXACTE"));
        texts.push_back(formatValueWithUnit(inputs.analysis.bedLoudness.integrated, "LUFS", language));
    }
    for (const auto& check : data.delivery->checks)
        texts.push_back(ellipsizeText(check.name, 167, 9, false));
    for (const auto& finding : data.qc->findings)
        texts.push_back(
            wordWrapText(french && !finding.textFr.empty() ? finding.textFr : finding.textEn, 451, 8.5).front());
    for (std::size_t i = 0; i < inputs.analysis.tracks.size(); ++i)
        texts.push_back(ellipsizeText(inputs.analysis.tracks[i].name, 190, 8.5, false));
    if (data.mixAnalysis)
    {
        texts.push_back(pickText(language, "Mix analysis", "Analyse du mix"));
        texts.push_back(pickText(language, "Limits", "Limites"));
    }
    if (data.diff)
    {
        texts.push_back(pickText(language, "Compared with: ", "Comparé avec : ") + data.comparedWith);
        texts.push_back(pickText(language, "Semantic diff (A vs B)", "Comparaison sémantique (A / B)"));
        for (const auto& entry : data.diff->entries)
            texts.push_back(std::string("[") + diffKindSign(entry.kind) + "] " +
                            translateAdmLabel(entry.label, french));
    }
    return texts;
}

class PdfReportOfRealFile : public ::testing::TestWithParam<RealFileCase>
{
};

TEST_P(PdfReportOfRealFile, PassesTheReadersInBothLanguages)
{
    const RealFileCase& c = GetParam();
    const auto qpdf = testing::findInstalledProgram("qpdf");
    const auto pdftotext = testing::findInstalledProgram("pdftotext");
    const auto pdftoppm = testing::findInstalledProgram("pdftoppm");
    if (!qpdf || !pdftotext || !pdftoppm)
        GTEST_SKIP() << "qpdf or poppler-utils not installed (scripts/install-deps.sh installs them)";
    const fs::path path = testing::fixturePath(c.path);
    QUILLON_REQUIRE_FIXTURE(path);
    const fs::path compared = *c.comparedPath ? testing::fixturePath(c.comparedPath) : fs::path();
    if (!compared.empty())
        QUILLON_REQUIRE_FIXTURE(compared);

    for (const int language : {kEnglish, kFrench})
    {
        const std::string stem = std::string("pdf_report_") + c.name + (language == kFrench ? "_fr" : "_en");
        SCOPED_TRACE(stem);
        const auto inputs = testing::reportInputsOfFile(path.string(), path.filename().string(), language,
                                                        compared.string(), compared.filename().string());
        ASSERT_TRUE(inputs->analysis.ok) << inputs->analysis.error;
        ASSERT_EQ(inputs->analysis.hasBed, c.bed);
        ASSERT_EQ(inputs->data.render != nullptr, c.render);
        ASSERT_EQ(inputs->data.diff != nullptr, !compared.empty());

        const fs::path pdfPath = snapshotFolder() / (stem + ".pdf");
        {
            const std::string bytes = buildQcPdfReport(inputs->data);
            std::ofstream file(pdfPath, std::ios::binary);
            file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            ASSERT_TRUE(file.good());
        }
        const testing::TemporaryFolder work;

        const auto check = runChildProcess(*qpdf, {"--check", pdfPath.string()}, work.path());
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        EXPECT_TRUE(testing::contains(check.out, "No syntax or stream encoding errors found")) << check.out;
        const auto count = runChildProcess(*qpdf, {"--show-npages", pdfPath.string()}, work.path());
        const int pageCount = std::atoi(count.out.c_str());
        ASSERT_GE(pageCount, 1);

        const fs::path textPath = work.path() / "report.txt";
        const auto extract =
            runChildProcess(*pdftotext, {"-enc", "UTF-8", pdfPath.string(), textPath.string()}, work.path());
        ASSERT_EQ(extract.exitCode, 0) << extract.err;
        EXPECT_EQ(extract.err, "");
        const std::string text = testing::readWholeFile(textPath);
        const auto pages = testing::formFeedPages(text);
        ASSERT_EQ(pages.size(), static_cast<std::size_t>(pageCount));
        const std::string allText = collapseBlanks(text);
        for (const auto& expected : expectedTexts(*inputs, language))
            EXPECT_TRUE(testing::contains(allText, collapseBlanks(expected))) << "missing: " << expected;
        for (int i = 0; i < pageCount; ++i)
            EXPECT_TRUE(
                testing::contains(pages[i], "page " + std::to_string(i + 1) + " / " + std::to_string(pageCount)));
        EXPECT_EQ(testing::contains(allText, "Compared with") || testing::contains(allText, "Comparé avec"),
                  !compared.empty());

        // Page images for a reviewer, then the first page at one pixel per point for the colour checks.
        const auto images = runChildProcess(
            *pdftoppm, {"-png", "-r", "110", pdfPath.string(), (snapshotFolder() / stem).string()}, work.path());
        EXPECT_EQ(images.exitCode, 0) << images.err;
        const auto firstPage = runChildProcess(
            *pdftoppm,
            {"-r", "72", "-f", "1", "-l", "1", "-singlefile", pdfPath.string(), (work.path() / "page").string()},
            work.path());
        ASSERT_EQ(firstPage.exitCode, 0) << firstPage.err;
        const auto image = readPpm(work.path() / "page.ppm");
        ASSERT_TRUE(image.has_value());
        ASSERT_EQ(image->width, 595);
        ASSERT_EQ(image->height, 842);

        // The loudness note does not fit beside its heading, so the heading takes 47 points from 110 and the
        // column badges stand at y = 157.
        struct Spot
        {
            const char* what;
            int x;
            int y;
            PdfColour colour;
        };
        std::vector<Spot> spots = {
            {"band, top left", 5, 5, pdfPalette::band},
            {"band, bottom right", 590, 90, pdfPalette::band},
            {"band, between the texts", 300, 80, pdfPalette::band},
            {"verdict badge", 438, 39, pdfVerdictColour(inputs->data.delivery->verdict)},
            {"verdict badge, far corner", 552, 56, pdfVerdictColour(inputs->data.delivery->verdict)},
            {"below the band", 300, 96, {1.0, 1.0, 1.0}},
            {"mix badge", 402, 159, pdfPalette::warnAmber},
            {"mix badge, far corner", 548, 169, pdfPalette::warnAmber},
            {"first loudness row", 38, 180, pdfPalette::zebra},
        };
        if (c.bed)
            spots.push_back({"bed badge", 242, 159, pdfPalette::passGreen});
        else
            spots.push_back({"no bed badge", 242, 159, {1.0, 1.0, 1.0}});
        for (const Spot& spot : spots)
            EXPECT_TRUE(sameColour(image->at(spot.x, spot.y), spot.colour))
                << spot.what << " at " << spot.x << ", " << spot.y << ": " << describe(image->at(spot.x, spot.y))
                << " instead of " << describe(spot.colour);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, PdfReportOfRealFile,
    ::testing::Values(RealFileCase{"bed_only", "adm-wav/eps/channels_stereo_adm.wav", "", true, true},
                      RealFileCase{"objects_rendered", "adm-wav/eps/panned_noise_adm.wav", "", false, true},
                      RealFileCase{"compared", "adm-wav/eps/two_prog_st.wav", "adm-wav/eps/two_prog.wav", true, true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });
} // namespace
} // namespace quillon
