/*
 * Decodes the bit-packed `dec3` payload into the fields of an `Mp4Track`. `parseDec3` checks once
 * that the whole payload lies in the buffer, then pulls fields in stream order through a
 * `BitReader`, so each read or skip must keep its width and place. The first substream's fields
 * are held back until all substreams have been read, and `setLayout` then turns them into the
 * layout text.
 */
#include "model/mp4_dec3.h"

#include <string>

namespace quillon
{
namespace
{
/** Reads bits most significant first inside [start, start + size) of the buffer; a read past the end gives 0
    and is remembered. */
class BitReader
{
  public:
    BitReader(const Mp4Buffer& source, std::uint64_t start, std::uint64_t size) noexcept
        : buffer(source), first(start), totalBits(size * 8)
    {
    }

    std::uint32_t read(int count) noexcept
    {
        // A failed read leaves the position where it was, so bitsLeft cannot wrap, and each later
        // read fails too. Callers can therefore read several fields and test ranPastEnd once.
        if (pastEnd || static_cast<std::uint64_t>(count) > bitsLeft())
        {
            pastEnd = true;
            return 0;
        }
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++position)
        {
            // `byteAt` does no checking of its own: this relies on the caller having confirmed
            // that the range lies in the buffer. Position 10 picks bit 5 of the second byte.
            const std::uint8_t byte = buffer.byteAt(first + position / 8);
            value = (value << 1) | ((byte >> (7 - position % 8)) & 1u);
        }
        return value;
    }

    void skip(int count) noexcept { read(count); }
    bool ranPastEnd() const noexcept { return pastEnd; }
    std::uint64_t bitsLeft() const noexcept { return totalBits - position; }

  private:
    const Mp4Buffer& buffer;
    std::uint64_t first;
    std::uint64_t totalBits;
    std::uint64_t position = 0;
    bool pastEnd = false;
};

// Full-range channels for each acmod value, without the LFE; value 0 is two independent mono
// channels, hence 2.
constexpr int acmodChannels[8] = {2, 1, 2, 3, 3, 4, 4, 5};

int bit(std::uint32_t chanLoc, int index) noexcept
{
    return static_cast<int>((chanLoc >> index) & 1u);
}

/** The fields of the first independent substream that describe its channels. */
struct FirstSubstream
{
    std::uint32_t acmod = 0;
    std::uint32_t lfeon = 0;
    std::uint32_t chanLoc = 0;
};

int baseChannels(const FirstSubstream& first) noexcept
{
    return acmodChannels[first.acmod & 7u];
}

// Bits that stand for a pair count twice. With acmod 7, lfeon 1 and chanLoc 0x84 (bits 7 and 2),
// main is 5 + 2 = 7, lfe is 1 and height is 2, giving "7.1.2"; without bit 2 the height part is
// dropped and the text is "7.1".
void setLayout(Mp4Track& track, const FirstSubstream& first)
{
    const int base = baseChannels(first);
    const int lfeFlag = static_cast<int>(first.lfeon);
    const std::uint32_t chanLoc = first.chanLoc;
    // chan_loc bit 8 is the first bit read: Lc/Rc, Lrs/Rrs, Cs, Ts, Lsd/Rsd, Lw/Rw, Lvh/Rvh, Cvh, LFE2.
    const int main =
        base + 2 * bit(chanLoc, 8) + 2 * bit(chanLoc, 7) + bit(chanLoc, 6) + 2 * bit(chanLoc, 4) + 2 * bit(chanLoc, 3);
    const int height = bit(chanLoc, 5) + 2 * bit(chanLoc, 2) + bit(chanLoc, 1);
    const int lfe = lfeFlag + bit(chanLoc, 0);
    if (main > 0)
    {
        std::string layout = std::to_string(main);
        layout.append(".").append(std::to_string(lfe));
        if (height > 0)
            layout.append(".").append(std::to_string(height));
        track.dec3Layout = std::move(layout);
    }
}
} // namespace

void parseDec3(Mp4Buffer& buffer, const Mp4Box& dec3, Mp4Track& track)
{
    if (dec3.payloadSize < 5 || !buffer.holds(dec3.payloadOffset, dec3.payloadSize))
        return;
    track.hasDec3 = true;
    BitReader bits(buffer, dec3.payloadOffset, dec3.payloadSize);
    const std::uint32_t dataRate = bits.read(13);
    const std::uint32_t numIndSub = bits.read(3);
    if (bits.ranPastEnd())
        return;
    track.averageBitrateKbps = static_cast<int>(dataRate);

    // The stored number is one less than the count, so 0 to 7 mean 1 to 8 substreams.
    const int substreams = static_cast<int>(numIndSub) + 1;
    FirstSubstream first;
    for (int index = 0; index < substreams; ++index)
    {
        bits.skip(2 + 5 + 1 + 1 + 3); // fscod, bsid, reserved, asvc, bsmod
        const std::uint32_t acmod = bits.read(3);
        const std::uint32_t lfeon = bits.read(1);
        bits.skip(3);
        const std::uint32_t numDepSub = bits.read(4);
        // The two branches differ in width: an entry takes 32 bits with dependent substreams and
        // 24 without, so the next entry starts on a whole byte either way.
        std::uint32_t chanLoc = 0;
        if (numDepSub > 0)
            chanLoc = bits.read(9);
        else
            bits.skip(1);
        if (bits.ranPastEnd())
            return;
        if (index == 0)
        {
            first = {acmod, lfeon, chanLoc};
            track.dec3Channels = baseChannels(first) + static_cast<int>(lfeon);
        }
    }
    // Count and layout only once every substream has been read: a box cut short describes neither.
    track.dec3IndependentSubstreams = substreams;
    setLayout(track, first);

    // The extension is optional: its 7 skipped bits, flag and 8-bit complexity need 16 bits, and
    // with fewer left the joint-object-coding fields stay as they were.
    if (bits.bitsLeft() >= 16)
    {
        bits.skip(7);
        const std::uint32_t flagTypeA = bits.read(1);
        const std::uint32_t complexity = bits.read(8);
        if (flagTypeA == 1 && !bits.ranPastEnd())
        {
            track.hasJoc = true;
            track.jocComplexity = static_cast<int>(complexity);
        }
    }
}
} // namespace quillon
