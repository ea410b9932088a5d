/*
 * Turns a SOFA file into left and right impulse responses for the non-LFE speakers of a layout.
 * The path runs from reading the file whole, through checks on the raw bytes, to libmysofa in a
 * child process, where a filter is looked up for each speaker direction, delayed, and handed on to
 * finaliseHrtfSet. The order matters: later steps index, cast and allocate by values that earlier
 * checks have bounded. A failure found here comes back as a result with a null set and a text to
 * show.
 */
#include "engine/sofa_loader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <system_error>
#include <utility>

#include <mysofa.h>

#include "engine/hrir_preparation.h"
#include "engine/hrtf_load_isolation.h"
#include "model/utf8_path.h"

namespace quillon
{
namespace
{
constexpr unsigned char hdf5Signature[8] = {0x89, 0x48, 0x44, 0x46, 0x0D, 0x0A, 0x1A, 0x0A};
// Bounds the filter length that libmysofa reports, before the per-ear buffers are sized from it.
constexpr int maximumFilterLength = 1048576;
constexpr float maximumDelaySamples = 4096.0f;

HrtfLoadResult failure(std::string text)
{
    return HrtfLoadResult{nullptr, std::move(text)};
}

HrtfLoadResult unreadable(int code)
{
    return failure("unreadable SOFA file (code " + std::to_string(code) + ")");
}

bool isSupportedRate(double sampleRate)
{
    // A NaN rate fails both comparisons and so counts as unsupported.
    return sampleRate >= 8000.0 && sampleRate <= 384000.0;
}

// Lets the unique_ptr close the handle on each way out of parseCheckedSofa, including the early
// failures after a successful open.
struct SofaCloser
{
    void operator()(MYSOFA_EASY* easy) const { mysofa_close(easy); }
};
using SofaHandle = std::unique_ptr<MYSOFA_EASY, SofaCloser>;

/** How long the child process may take to read a file before it is taken as hung. */
constexpr std::chrono::milliseconds readerTimeout{120000};

/** The end of the data that the HDF5 superblock declares (base address plus end-of-file address), or -1 when
    the superblock is not one of versions 0 to 3 with 2-, 4- or 8-byte offsets; -2 when the bytes end before
    the address or it runs past 63 bits. A declared end beyond the bytes at hand means the file was cut short, which the
   reading library does not survive. */
std::int64_t declaredEndOfData(std::span<const char> bytes)
{
    // Sixteen bytes cover the version at byte 8 and the offset size at byte 9 or 13, so those
    // reads stay inside the span.
    if (bytes.size() < 16)
        return -2;
    const auto byteAt = [&](size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const int version = byteAt(8);
    size_t offsetSize = 0;
    size_t baseAt = 0;
    if (version == 0 || version == 1)
    {
        offsetSize = byteAt(13);
        baseAt = version == 0 ? 24 : 28;
    }
    else if (version == 2 || version == 3)
    {
        offsetSize = byteAt(9);
        baseAt = 12;
    }
    else
        return -1;
    if (offsetSize != 2 && offsetSize != 4 && offsetSize != 8)
        return -1;
    // Skips the base address and the address after it. Version 0 with 8-byte offsets gives 24 + 16
    // = 40, so 48 bytes are needed; version 2 gives 12 + 16 = 28, so 36 are.
    const size_t endAt = baseAt + 2 * offsetSize;
    if (bytes.size() < endAt + offsetSize)
        return -2;
    const auto address = [&](size_t at)
    {
        std::uint64_t value = 0;
        // The addresses are little-endian, so the loop starts at the highest byte: with 2-byte
        // offsets, 0x34 0x12 becomes 0x1234.
        for (size_t i = offsetSize; i-- > 0;)
            value = (value << 8) | byteAt(at + i);
        return value;
    };
    const std::uint64_t base = address(baseAt);
    const std::uint64_t end = address(endAt);
    // Compares against the maximum minus base instead of adding first, so the sum cannot wrap. The
    // test of base has to come first, or that subtraction could itself wrap.
    if (base > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
        end > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - base)
        return -2;
    return static_cast<std::int64_t>(base + end);
}

HrtfLoadResult parseCheckedSofa(std::span<const char> bytes, const std::string& fileName, double sampleRate,
                                const SpeakerLayout& layout, const HrtfLoadOptions& options);

std::string utf8FileName(const std::filesystem::path& path)
{
    const std::u8string name = path.filename().u8string();
    return std::string(name.begin(), name.end());
}
} // namespace

void applySofaDelays(const float* samples, std::size_t count, float delaySamples, std::vector<float>& output)
{
    // The finite test must precede the clamp: a NaN would pass through std::clamp, and converting
    // it to an integer is undefined.
    const float delay = std::isfinite(delaySamples) ? std::clamp(delaySamples, 0.0f, maximumDelaySamples) : 0.0f;
    const auto whole = static_cast<std::size_t>(delay);
    const float fraction = delay - static_cast<float>(whole);
    // Each sample is split between two neighbouring slots. With count 3 and a delay of 2.25, whole
    // is 2 and fraction 0.25: sample k adds 0.75 of itself at k + 2 and 0.25 at k + 3. The output
    // is 7 long, the last write lands at index 5, and the final slot stays zero.
    output.assign(count + whole + 2, 0.0f);
    for (std::size_t k = 0; k < count; ++k)
    {
        const float x = std::isfinite(samples[k]) ? samples[k] : 0.0f;
        output[k + whole] += (1.0f - fraction) * x;
        output[k + whole + 1] += fraction * x;
    }
}

std::string readSofaAttribute(const MYSOFA_HRTF* hrtf, const std::string& name)
{
    if (hrtf == nullptr)
        return {};
    // Walks the linked list and stops at the first match. A matching attribute with a null value
    // reads the same as an absent one.
    for (const MYSOFA_ATTRIBUTE* attribute = hrtf->attributes; attribute != nullptr; attribute = attribute->next)
        if (attribute->name != nullptr && name == attribute->name)
            return attribute->value != nullptr ? std::string(attribute->value) : std::string();
    return {};
}

HrtfLoadResult loadSofaHrtfFile(const std::string& path, double sampleRate, const SpeakerLayout& layout,
                                const HrtfLoadOptions& options)
{
    const std::filesystem::path filePath = pathFromUtf8(path);
    std::error_code error;
    // Only a regular file has a size to check: a device or a pipe could be read without end.
    if (!std::filesystem::is_regular_file(filePath, error))
        return failure("cannot open file");
    const std::uintmax_t size = std::filesystem::file_size(filePath, error);
    if (error)
        return failure("cannot open file");
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > maximumSofaFileSize)
        return failure("file too large");

    std::ifstream stream(filePath, std::ios::binary);
    if (!stream)
        return failure("cannot open file");
    std::vector<char> bytes(static_cast<std::size_t>(size));
    // A file that has become shorter since its size was taken fails here, because read must
    // deliver the full count. An empty file skips the read and is reported by checkSofaBytes.
    if (!bytes.empty() && !stream.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        return failure("cannot read file");
    return parseSofaHrtf(bytes, utf8FileName(filePath), sampleRate, layout, options);
}

std::string checkSofaBytes(std::span<const char> bytes, double sampleRate)
{
    // Must come before the signature comparison, which reads 8 bytes. Anything shorter, not just
    // zero bytes, gets this text.
    if (bytes.size() < sizeof hdf5Signature)
        return "empty file";
    if (bytes.size() > maximumSofaFileSize)
        return "file too large";
    if (!isSupportedRate(sampleRate))
        return "unsupported sample rate";
    if (std::memcmp(bytes.data(), hdf5Signature, sizeof hdf5Signature) != 0)
        return "not a SOFA file";
    // The two negative results map to different codes: -1 is a superblock kind that is not
    // handled, -2 is damaged or cut short.
    const std::int64_t end = declaredEndOfData(bytes);
    if (end == -1)
        return unreadable(MYSOFA_UNSUPPORTED_FORMAT).error;
    // The sign test guards the cast to unsigned. Bytes after the declared end are accepted: 1200
    // bytes declaring 1000 pass, 1000 bytes declaring 1200 do not.
    if (end < 0 || static_cast<std::uint64_t>(end) > bytes.size())
        return unreadable(MYSOFA_INVALID_FORMAT).error;
    return {};
}

HrtfLoadResult parseSofaHrtf(std::span<const char> bytes, const std::string& fileName, double sampleRate,
                             const SpeakerLayout& layout, const HrtfLoadOptions& options)
{
    if (std::string problem = checkSofaBytes(bytes, sampleRate); !problem.empty())
        return failure(std::move(problem));

    // The reading library has crashed on damaged files that pass every check above.
    return loadInChildProcess([&] { return parseCheckedSofa(bytes, fileName, sampleRate, layout, options); },
                              "unreadable SOFA file (code " + std::to_string(MYSOFA_INVALID_FORMAT) + ")",
                              readerTimeout);
}

namespace
{
// Does the libmysofa work inside the child process that parseSofaHrtf starts. It relies on
// checkSofaBytes having passed: the size limit makes the cast to long fit, and the rate is already
// in range.
HrtfLoadResult parseCheckedSofa(std::span<const char> bytes, const std::string& fileName, double sampleRate,
                                const SpeakerLayout& layout, const HrtfLoadOptions& options)
{
    int filterLength = 0;
    int code = 0;
    const SofaHandle easy(mysofa_open_data(bytes.data(), static_cast<long>(bytes.size()),
                                           static_cast<float>(sampleRate), &filterLength, &code));
    // Tested before the null handle so that this cause gets its own message instead of a bare
    // code.
    if (code == MYSOFA_INVALID_ATTRIBUTES)
        return failure("only free-field HRIR SOFA files are supported (SimpleFreeFieldHRIR)");
    if (!easy)
        return unreadable(code);
    const MYSOFA_HRTF* hrtf = easy->hrtf;
    if (hrtf != nullptr && hrtf->R != 2)
        return failure("SOFA file is not a two-ear HRTF");
    // A handle that comes with an error, or without its direction lookup, is not used: the library could not
    // finish loading it.
    if (hrtf == nullptr || code != 0 || filterLength < 1 || filterLength > maximumFilterLength ||
        static_cast<unsigned>(filterLength) != hrtf->N || easy->lookup == nullptr || easy->neighborhood == nullptr ||
        hrtf->M > static_cast<unsigned>(std::numeric_limits<std::int32_t>::max()))
        return unreadable(code);

    auto set = std::make_shared<HrtfSet>();
    set->title = fileName;
    set->description = readSofaAttribute(hrtf, "Title");
    set->licence = readSofaAttribute(hrtf, "License");
    set->database = readSofaAttribute(hrtf, "DatabaseName");
    set->builtIn = false;
    set->sampleRate = sampleRate;
    set->directionCount = static_cast<std::int32_t>(hrtf->M);

    std::vector<float> equaliser;
    if (options.diffuseFieldMode == 1)
        equaliser = collectDiffuseFieldIrs(*hrtf, sampleRate);

    // Takes the middle of the radius range in the lookup, so a range of 1 to 2 queries at 1.5. The
    // direction is what differs between speakers; the distance is the same for all.
    const float radius = 0.5f * (easy->lookup->radius_min + easy->lookup->radius_max);
    constexpr float pi = 3.1415927f;
    const bool interpolate = (options.interpolate & 0xFF) != 0;
    const auto taps = static_cast<std::size_t>(filterLength);
    std::vector<float> left(taps);
    std::vector<float> right(taps);
    std::vector<HrirPair> pairs;
    for (const auto& speaker : layout.speakers)
    {
        // Skipping the LFE shifts later indices against the layout: in 7.1.4, Lss is speaker 4 but
        // pair 3. Names and pairs are pushed together, so they share one index.
        if (speaker.isLfe)
            continue;
        const SpeakerDirection direction = speakerDirection(speaker);
        const float azimuth = direction.azimuth * pi / 180.0f;
        const float elevation = direction.elevation * pi / 180.0f;
        // Spherical to Cartesian: azimuth 0 points along +x, azimuth 90 along +y, and elevation 90
        // along +z.
        const float x = std::cos(azimuth) * std::cos(elevation) * radius;
        const float y = std::sin(azimuth) * std::cos(elevation) * radius;
        const float z = std::sin(elevation) * radius;
        float leftDelay = 0.0f;
        float rightDelay = 0.0f;
        if (interpolate)
            mysofa_getfilter_float(easy.get(), x, y, z, left.data(), right.data(), &leftDelay, &rightDelay);
        else
            mysofa_getfilter_float_nointerp(easy.get(), x, y, z, left.data(), right.data(), &leftDelay, &rightDelay);
        const auto rate = static_cast<float>(sampleRate);
        HrirPair pair;
        // The delays arrive in seconds: 0.0005 at 48000 Hz is 24 samples. Each ear has its own
        // delay, so the two responses of a pair can differ in length.
        applySofaDelays(left.data(), taps, std::isfinite(leftDelay) ? leftDelay * rate : 0.0f, pair.left);
        applySofaDelays(right.data(), taps, std::isfinite(rightDelay) ? rightDelay * rate : 0.0f, pair.right);
        set->speakerNames.push_back(speaker.name);
        pairs.push_back(std::move(pair));
    }
    // Reached when the layout has no speakers or nothing but LFE.
    if (pairs.empty())
        return failure("no virtual speaker");
    return finaliseHrtfSet(std::move(set), std::move(pairs), std::move(equaliser), options);
}
} // namespace
} // namespace quillon
