#include "model/adm_data.h"

#include "model/bw64_reader.h"
#include "model/utf8_path.h"

#include <fstream>
#include <sstream>

namespace quillon
{
namespace
{
// The first dbmd chunk of a usable size, read through a stream of its own; empty when that read fails.
std::vector<std::uint8_t> readDbmd(const std::string& path, const std::vector<bw64::ChunkHeader>& headers)
{
    for (const auto& header : headers)
    {
        if (header.id != bw64::fourCC("dbmd") || header.size == 0 || header.size > maxDbmdBytes)
            continue;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(header.size), 0);
        std::ifstream stream(pathFromUtf8(path), std::ios::binary);
        stream.seekg(static_cast<std::streamoff>(header.position + 8));
        stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (stream.fail() || stream.bad())
            bytes.clear();
        return bytes;
    }
    return {};
}
} // namespace

std::string trimFixedId(std::string field)
{
    const auto nul = field.find('\0');
    if (nul != std::string::npos)
        field.resize(nul);
    const auto last = field.find_last_not_of(" \t");
    field.resize(last == std::string::npos ? 0 : last + 1);
    return field;
}

std::optional<AdmData> readAdmData(const std::string& path)
{
    try
    {
        const bw64::Bw64Reader reader(path);
        const auto axml = reader.axmlChunk();
        if (!axml)
            return std::nullopt;

        AdmData result;
        {
            // The stream starts on a buffer of the chunk's size, so the text is allocated once, never more than
            // the chunk holds, and moved out at the end.
            std::ostringstream text(std::string(axml->data().size(), '\0'));
            axml->write(text);
            result.axml = std::move(text).str();
        }
        if (const auto chna = reader.chnaChunk())
        {
            result.chnaTrackCount = chna->numTracks();
            result.chnaUidCount = chna->numUids();
            result.chna.reserve(chna->audioIds().size());
            for (const auto& audioId : chna->audioIds())
                result.chna.push_back({audioId.trackIndex, trimFixedId(audioId.uid), trimFixedId(audioId.trackRef),
                                       trimFixedId(audioId.packRef)});
        }
        result.dbmd = readDbmd(path, reader.chunkHeaders());
        return result;
    }
    catch (...)
    {
        // Unreadable, malformed or too large for memory: the caller treats it as a file without metadata.
        return std::nullopt;
    }
}
} // namespace quillon
