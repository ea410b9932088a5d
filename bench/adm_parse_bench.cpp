// Parsing a large ADM document: 100 objects of 2000 Objects blocks each (about 300 bytes of XML per block, as
// real masters carry), the size of a long programme's axml chunk. Reports the throughput and the peak memory of
// one parse: "PeakPerXmlByte" is the largest heap the parse takes on top of what was in use before it (the
// caller's XML text not counted; the copy that `parseDocument` makes is) divided by the size of the text. The
// same programme is read once more with a namespace prefix on every element. Both are also read in turns with the
// XML parser's bare parse of their text, which gives the reader's share of the parser's speed.

#include "model/adm_parser.h"

#include "support/heap_counter.h"

#include <chrono>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

namespace
{
constexpr int objectCount = 100;
constexpr int blocksPerObject = 2000;

std::string hex(unsigned value, int digits)
{
    static constexpr char letters[] = "0123456789abcdef";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = letters[value & 0xF];
    return text;
}

std::string blockTime(int twentieths)
{
    const int seconds = twentieths / 20;
    std::string text = "00:" + std::string(seconds / 60 < 10 ? "0" : "") + std::to_string(seconds / 60) + ":" +
                       std::string(seconds % 60 < 10 ? "0" : "") + std::to_string(seconds % 60) + ".";
    const int fraction = (twentieths % 20) * 5000;
    const std::string digits = std::to_string(fraction);
    return text + std::string(5 - digits.size(), '0') + digits;
}

/** The generated programme: one programme and content, objects with their pack, channel (the blocks), stream,
    track format and track UID. */
const std::string& largeDocument()
{
    static const std::string xml = []
    {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ebuCoreMain><coreMetadata><format>\n"
                           "<audioFormatExtended version=\"ITU-R_BS.2076-2\">\n"
                           "<audioProgramme audioProgrammeID=\"APR_1001\" audioProgrammeName=\"Programme\">"
                           "<audioContentIDRef>ACO_1001</audioContentIDRef></audioProgramme>\n"
                           "<audioContent audioContentID=\"ACO_1001\" audioContentName=\"Content\">\n";
        for (int o = 0; o < objectCount; ++o)
            text += "  <audioObjectIDRef>AO_" + hex(0x1001u + o, 4) + "</audioObjectIDRef>\n";
        text += "</audioContent>\n";
        for (int o = 0; o < objectCount; ++o)
        {
            const std::string n = hex(0x1001u + o, 4);
            const std::string name = "Object " + std::to_string(o + 1);
            text +=
                "<audioObject audioObjectID=\"AO_" + n + "\" audioObjectName=\"" + name +
                "\" start=\"00:00:00.00000\">\n  <audioPackFormatIDRef>AP_0003" + n +
                "</audioPackFormatIDRef>\n  <audioTrackUIDRef>ATU_0000" + n +
                "</audioTrackUIDRef>\n"
                "</audioObject>\n<audioPackFormat audioPackFormatID=\"AP_0003" +
                n + "\" audioPackFormatName=\"" + name +
                "\" typeLabel=\"0003\" typeDefinition=\"Objects\">\n  <audioChannelFormatIDRef>AC_0003" + n +
                "</audioChannelFormatIDRef>\n</audioPackFormat>\n<audioChannelFormat audioChannelFormatID=\"AC_0003" +
                n + "\" audioChannelFormatName=\"" + name + "\" typeLabel=\"0003\" typeDefinition=\"Objects\">\n";
            for (int b = 0; b < blocksPerObject; ++b)
            {
                const double azimuth = -180.0 + (o * 37 + b * 3) % 360;
                const double elevation = (b % 90) - 45.0;
                text += "  <audioBlockFormat audioBlockFormatID=\"AB_0003" + n + "_" + hex(b + 1u, 8) + "\" rtime=\"" +
                        blockTime(b) +
                        "\" duration=\"00:00:00.05000\">\n"
                        "    <position coordinate=\"azimuth\">" +
                        std::to_string(azimuth) +
                        "</position>\n"
                        "    <position coordinate=\"elevation\">" +
                        std::to_string(elevation) +
                        "</position>\n"
                        "    <position coordinate=\"distance\">1.000000</position>\n"
                        "    <gain>1.000000</gain>\n"
                        "    <jumpPosition interpolationLength=\"0.010000\">1</jumpPosition>\n"
                        "  </audioBlockFormat>\n";
            }
            text += "</audioChannelFormat>\n<audioStreamFormat audioStreamFormatID=\"AS_0003" + n +
                    "\" audioStreamFormatName=\"PCM_" + name +
                    "\" formatLabel=\"0001\" formatDefinition=\"PCM\">"
                    "<audioChannelFormatIDRef>AC_0003" +
                    n + "</audioChannelFormatIDRef><audioTrackFormatIDRef>AT_0003" + n +
                    "_01</audioTrackFormatIDRef></audioStreamFormat>\n<audioTrackFormat audioTrackFormatID=\"AT_0003" +
                    n + "_01\" audioTrackFormatName=\"PCM_" + name +
                    "\" formatLabel=\"0001\" formatDefinition=\"PCM\">"
                    "<audioStreamFormatIDRef>AS_0003" +
                    n +
                    "</audioStreamFormatIDRef></audioTrackFormat>\n"
                    "<audioTrackUID UID=\"ATU_0000" +
                    n + "\"><audioTrackFormatIDRef>AT_0003" + n +
                    "_01</audioTrackFormatIDRef><audioPackFormatIDRef>AP_0003" + n +
                    "</audioPackFormatIDRef></audioTrackUID>\n";
        }
        text += "</audioFormatExtended>\n</format></coreMetadata></ebuCoreMain>\n";
        return text;
    }();
    return xml;
}

/** The same programme with a namespace prefix on every element, as some writers make it: each element name
    is then rewritten while the document is read. */
const std::string& prefixedLargeDocument()
{
    static const std::string xml = []
    {
        const std::string& plain = largeDocument();
        std::string text;
        text.reserve(plain.size() + plain.size() / 8);
        for (std::size_t i = 0; i < plain.size(); ++i)
        {
            text += plain[i];
            if (plain[i] != '<')
                continue;
            if (plain[i + 1] == '/')
                text += plain[++i];
            if (plain[i + 1] >= 'a' && plain[i + 1] <= 'z')
                text += "adm:";
        }
        const std::string root = "<adm:ebuCoreMain";
        text.insert(text.find(root) + root.size(), " xmlns:adm=\"urn:ebu:metadata-schema:ebuCore_2014\"");
        return text;
    }();
    return xml;
}

void setUpCounting()
{
    pugi::set_memory_management_functions(quillon::testing::countedMalloc, quillon::testing::countedFree);
}

/** Runs one parse of a text and returns its peak heap beyond the heap in use before it, per byte of the text. */
template <typename Parse> double peakPerXmlByte(const std::string& xml, Parse parse)
{
    const std::size_t before = quillon::testing::heapCounts().live;
    const auto heap = quillon::testing::heapCountsOf(
        [&]
        {
            const auto document = parse();
            benchmark::DoNotOptimize(document.get());
        });
    return static_cast<double>(heap.peak - before) / static_cast<double>(xml.size());
}

void reportCounters(benchmark::State& state, const std::string& xml, double peak)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
    state.counters["XmlMB"] = static_cast<double>(xml.size()) / 1e6;
    state.counters["PeakPerXmlByte"] = peak;
}

/** Parses a copy of the text in every iteration, then reports its counters. */
void parseCopies(benchmark::State& state, const std::string& xml)
{
    setUpCounting();
    for (auto _ : state)
    {
        const auto document = adm::parseDocument(xml);
        benchmark::DoNotOptimize(document.get());
    }
    reportCounters(state, xml, peakPerXmlByte(xml, [&] { return adm::parseDocument(xml); }));
}

void BM_ParseLargeDocument(benchmark::State& state)
{
    parseCopies(state, largeDocument());
}

void BM_ParseLargeDocumentInPlace(benchmark::State& state)
{
    setUpCounting();
    const std::string& xml = largeDocument();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::string buffer = xml;
        state.ResumeTiming();
        const auto document = adm::parseDocumentInPlace(std::move(buffer));
        benchmark::DoNotOptimize(document.get());
    }
    // The buffer handed over is the caller's text: it is made before the measure starts.
    std::string buffer = xml;
    const std::size_t before = quillon::testing::heapCounts().live;
    const auto heap = quillon::testing::heapCountsOf(
        [&]
        {
            const auto document = adm::parseDocumentInPlace(std::move(buffer));
            benchmark::DoNotOptimize(document.get());
        });
    reportCounters(state, xml, static_cast<double>(heap.peak - before) / static_cast<double>(xml.size()));
}

void BM_ParseLargePrefixedDocument(benchmark::State& state)
{
    parseCopies(state, prefixedLargeDocument());
}

/** The bare XML parse of the same text with the same options and its copy, as `parseDocument` makes them. */
std::unique_ptr<pugi::xml_document> bareParse(const std::string& xml)
{
    auto document = std::make_unique<pugi::xml_document>();
    document->load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_embed_pcdata,
                          pugi::encoding_auto);
    return document;
}

/** `parseDocument` and the bare XML parse of the same text in turns, so that both meet the same load of a shared
    machine: each speed in MB/s, and "RatioToBare", the reader's speed over the bare parse's (the reader's time is
    the benchmark's). */
void parseInTurnsWithTheBareParse(benchmark::State& state, const std::string& xml)
{
    using Clock = std::chrono::steady_clock;
    double readerSeconds = 0.0;
    double bareSeconds = 0.0;
    for (auto _ : state)
    {
        const auto bareStart = Clock::now();
        {
            const auto bare = bareParse(xml);
            benchmark::DoNotOptimize(bare.get());
        }
        const auto readerStart = Clock::now();
        {
            const auto document = adm::parseDocument(xml);
            benchmark::DoNotOptimize(document.get());
        }
        const auto end = Clock::now();
        const double reader = std::chrono::duration<double>(end - readerStart).count();
        readerSeconds += reader;
        bareSeconds += std::chrono::duration<double>(readerStart - bareStart).count();
        state.SetIterationTime(reader);
    }
    const double megabytes = static_cast<double>(xml.size()) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["ReaderMBps"] = megabytes / readerSeconds;
    state.counters["BareMBps"] = megabytes / bareSeconds;
    state.counters["RatioToBare"] = bareSeconds / readerSeconds;
    state.counters["XmlMB"] = static_cast<double>(xml.size()) / 1e6;
}

void BM_ParseLargeDocumentAgainstBareParse(benchmark::State& state)
{
    parseInTurnsWithTheBareParse(state, largeDocument());
}

void BM_ParseLargePrefixedDocumentAgainstBareParse(benchmark::State& state)
{
    parseInTurnsWithTheBareParse(state, prefixedLargeDocument());
}

void BM_ParseSmallDocument(benchmark::State& state)
{
    // A short programme: the cost is mostly the merge of the common definitions.
    const std::string xml = "<audioFormatExtended><audioObject audioObjectID=\"AO_1001\" audioObjectName=\"x\">"
                            "<audioPackFormatIDRef>AP_00010002</audioPackFormatIDRef></audioObject>"
                            "</audioFormatExtended>";
    for (auto _ : state)
    {
        const auto document = adm::parseDocument(xml);
        benchmark::DoNotOptimize(document.get());
    }
}
} // namespace

BENCHMARK(BM_ParseLargeDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseLargeDocumentInPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseLargePrefixedDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseLargeDocumentAgainstBareParse)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ParseLargePrefixedDocumentAgainstBareParse)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ParseSmallDocument)->Unit(benchmark::kMicrosecond);
