// Damaged files: a small BW64 file cut at every byte offset, and with every size field made hostile. Reading
// never crashes, never throws out of readAdmData, and never asks for more memory than the file holds. This
// program counts every allocation.

#include "model/adm_data.h"
#include "model/bw64_reader.h"

#include "support/bw64_writer.h"
#include "support/heap_counter.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace quillon::testing;

namespace
{
struct Allocations
{
    std::size_t largest = 0;
    std::size_t total = 0;
};

template <typename Work> Allocations measure(Work&& work)
{
    const HeapCounts heap = heapCountsOf(work);
    return {heap.largest, heap.bytes};
}

// The sample file: every chunk the metadata reader looks at, odd sizes, a ds64 table and audio.
std::string sampleFile()
{
    std::string xml = "<?xml version=\"1.0\"?><ebuCoreMain><coreMetadata><format><audioFormatExtended>";
    for (int i = 0; i < 8; ++i)
        xml += "<audioObject audioObjectID=\"AO_100" + std::to_string(i) + "\"/>";
    xml += "</audioFormatExtended></format></coreMetadata></ebuCoreMain>";
    return WaveFileBuilder(WaveForm::bw64)
        .chunk("fmt ", fmtPayload(formatFor(SampleCoding::pcm24, 2)))
        .chunk("chna", chnaPayload({{1, "ATU_00000001", "AT_00010001_01", "AP_00010002"},
                                    {2, "ATU_00000002", "AT_00010002_01", "AP_00010002"}}))
        .chunk("axml", xml, ChunkOptions::largeSize())
        .chunk("dbmd", std::string("\x07\x01\x02\x03\x04", 5))
        .chunk("data", encodeFrames(std::vector<float>(40, 0.25f), SampleCoding::pcm24))
        .chunk("LIST", "INFOISFT")
        .bytes();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// What one file stream needs for its own buffer, whatever the file: the allowance above the file's size.
std::size_t streamBufferAllowance(const std::filesystem::path& path)
{
    writeFile(path, "x");
    return measure(
               [&]
               {
                   std::ifstream in(path, std::ios::binary);
                   in.get();
               })
        .largest;
}

// Reads a damaged file both ways and checks what the reading did.
void readDamaged(const TemporaryFile& file, const std::string& bytes, std::size_t allowance, const std::string& what)
{
    SCOPED_TRACE(what);
    writeFile(file.path(), bytes);
    const auto metadata = measure(
        [&]
        {
            try
            {
                (void)quillon::readAdmData(file.utf8());
            }
            catch (...)
            {
                ADD_FAILURE() << "readAdmData let an exception escape";
            }
        });
    EXPECT_LE(metadata.largest, std::max(bytes.size(), allowance));
    EXPECT_LE(metadata.total, 4 * bytes.size() + 4 * allowance);

    const auto audio = measure(
        [&]
        {
            try
            {
                bw64::Bw64Reader reader(file.utf8());
                std::vector<float> samples(7 * 2);
                std::uint64_t frames = 0;
                while (const auto got = reader.read(samples.data(), 7))
                    frames += got;
                EXPECT_LE(frames, reader.numberOfFrames());
            }
            catch (const std::exception& error)
            {
                EXPECT_GT(std::string(error.what()).size(), 0u);
            }
            catch (...)
            {
                ADD_FAILURE() << "the reader threw something that is not a std::exception";
            }
        });
    EXPECT_LE(audio.largest, std::max(bytes.size(), allowance));
}
} // namespace

TEST(DamagedBw64File, CutAtEveryByteOffset)
{
    const auto whole = sampleFile();
    const TemporaryFile file;
    const auto allowance = streamBufferAllowance(file.path());
    for (std::size_t cut = 0; cut <= whole.size(); ++cut)
        readDamaged(file, whole.substr(0, cut), allowance, "cut at " + std::to_string(cut));

    writeFile(file.path(), whole);
    const auto data = quillon::readAdmData(file.utf8());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->chnaUidCount, 2);
    EXPECT_EQ(data->dbmd.size(), 5u);
}

TEST(DamagedBw64File, HostileSizeFields)
{
    const auto whole = sampleFile();
    const TemporaryFile file;
    const auto allowance = streamBufferAllowance(file.path());
    writeFile(file.path(), whole);
    const bw64::Bw64Reader reader(file.utf8());

    // Every 32-bit chunk size, the form size, the chna counts and every 64-bit ds64 field.
    std::vector<std::pair<std::size_t, int>> fields = {{4, 4}};
    for (const auto& header : reader.chunkHeaders())
        fields.push_back({static_cast<std::size_t>(header.position + 4), 4});
    const auto ds64 = reader.chunkHeaders().front().position + 8;
    for (std::size_t at = 0; at < 3; ++at)
        fields.push_back({static_cast<std::size_t>(ds64 + 8 * at), 8});
    fields.push_back({static_cast<std::size_t>(ds64 + 24), 4});     // table length
    fields.push_back({static_cast<std::size_t>(ds64 + 28 + 4), 8}); // the table's axml size
    for (const auto& header : reader.chunkHeaders())
        if (header.id == bw64::fourCC("chna"))
        {
            fields.push_back({static_cast<std::size_t>(header.position + 8), 2});
            fields.push_back({static_cast<std::size_t>(header.position + 10), 2});
        }

    const std::uint64_t hostile[] = {
        0, 1, 39, 0x7FFFFFFF, 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFF, 0x7FFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF};
    for (const auto& [at, width] : fields)
        for (const auto value : hostile)
        {
            auto bytes = whole;
            for (int i = 0; i < width; ++i)
                bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
            readDamaged(file, bytes, allowance, "field at " + std::to_string(at) + " = " + std::to_string(value));
        }
}
