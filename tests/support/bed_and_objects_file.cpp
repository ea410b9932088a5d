/*
 * Writes temporary BW64 files that pair ADM metadata with generated audio. For a bed with objects,
 * admOf describes the programme as XML while writeBedAndObjectsFile synthesises the samples and
 * fills the chna table that ties tracks to the XML. Both sides compute the IDs separately from the
 * same helpers and offsets, so a change of numbering on one side must be repeated on the other.
 * Tracks count from 1: the bed takes 1 to 12 and object k, counted from 0, takes 13 + k.
 */
#include "support/bed_and_objects_file.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

#include "support/adm_documents.h"
#include "support/bw64_writer.h"

namespace quillon::testing
{
namespace
{
constexpr int bedChannels = 12;

// The format must consume exactly one int and give fewer than 32 characters, since longer text is
// cut. "AO_%04x" with 0x1002 gives AO_1002.
std::string hexId(const char* format, int value)
{
    char digits[32];
    std::snprintf(digits, sizeof digits, format, value);
    return digits;
}

// The digits shared by the channel, block and track format IDs of bed channel i, counted from 0.
// They are hexadecimal: i = 0 gives 00011001 and i = 11 gives 0001100c.
std::string bedChannelDigits(int i)
{
    return hexId("0001%04x", 0x1001 + i);
}

// Takes the track number counted from 1, so the first object's track 13 becomes ATU_0000000d.
std::string trackUid(int track)
{
    return hexId("ATU_%08x", track);
}

std::string admOf(const std::vector<GeneratedObject>& objects, double seconds)
{
    // Speaker label and azimuth in track order. Row i describes track i + 1, so reordering the
    // rows moves the tones to other speakers.
    static const char* labels[bedChannels][2] = {
        {"M+030", "30"},  {"M-030", "-30"},  {"M+000", "0"},  {"LFE1", "0"},    {"M+090", "90"},  {"M-090", "-90"},
        {"M+135", "135"}, {"M-135", "-135"}, {"U+045", "45"}, {"U-045", "-45"}, {"U+135", "135"}, {"U-135", "-135"}};
    std::string xml;
    std::string bedChannelRefs;
    std::string bedUids;
    for (int i = 0; i < bedChannels; ++i)
    {
        const std::string digits = bedChannelDigits(i);
        // Labels that start with U are the upper layer and get elevation 30; the others, LFE
        // included, get 0.
        const bool height = labels[i][0][0] == 'U';
        xml += "<audioChannelFormat audioChannelFormatID=\"AC_" + digits + "\" audioChannelFormatName=\"Bed " +
               std::to_string(i + 1) +
               "\" typeDefinition=\"DirectSpeakers\"><audioBlockFormat audioBlockFormatID=\"AB_" + digits +
               "_00000001\"><speakerLabel>" + labels[i][0] + "</speakerLabel><position coordinate=\"azimuth\">" +
               labels[i][1] + "</position><position coordinate=\"elevation\">" + (height ? "30" : "0") +
               "</position></audioBlockFormat></audioChannelFormat>";
        bedChannelRefs += "<audioChannelFormatIDRef>AC_" + digits + "</audioChannelFormatIDRef>";
        bedUids += "<audioTrackUIDRef>" + trackUid(i + 1) + "</audioTrackUIDRef>";
        // The element carries nothing but its UID. Its track number and its track and pack
        // references are given by the chna entry with the same UID.
        xml += "<audioTrackUID UID=\"" + trackUid(i + 1) + "\"/>";
    }
    xml += "<audioPackFormat audioPackFormatID=\"AP_00011001\" typeDefinition=\"DirectSpeakers\">" + bedChannelRefs +
           "</audioPackFormat>";
    xml += "<audioObject audioObjectID=\"AO_1001\" audioObjectName=\"Bed\"><audioPackFormatIDRef>AP_00011001"
           "</audioPackFormatIDRef>" +
           bedUids + "</audioObject>";

    for (std::size_t k = 0; k < objects.size(); ++k)
    {
        const GeneratedObject& object = objects[k];
        // Channel and pack digits restart at 1001 behind the prefix 0003, so they do not collide
        // with the bed's 0001 IDs.
        const std::string digits = hexId("0003%04x", 0x1001 + int(k));
        const std::string uid = trackUid(bedChannels + 1 + int(k));
        // Writes one block of this object. The timing text is either empty or starts with a space,
        // because it is placed directly behind the ID attribute.
        const auto block = [&](int index, float x, float y, float z, const std::string& timing) {
            char position[160];
            std::snprintf(position, sizeof position,
                          "<position coordinate=\"X\">%g</position><position coordinate=\"Y\">%g</position>"
                          "<position coordinate=\"Z\">%g</position>",
                          double(x), double(y), double(z));
            return "<audioBlockFormat audioBlockFormatID=\"AB_" + digits + hexId("_%08x", index) + "\"" + timing +
                   "><cartesian>1</cartesian>" + position + "</audioBlockFormat>";
        };
        std::string blocks;
        if (object.moving)
        {
            // Splits off whole minutes: 75.5 s gives 00:01:15.50000. The hours are fixed at 00, so
            // times must stay below one hour.
            const auto clock = [](double t) {
                char text[32];
                std::snprintf(text, sizeof text, "00:%02d:%08.5f", int(t / 60.0), t - 60.0 * int(t / 60.0));
                return std::string(text);
            };
            // The same text serves as the first block's duration and the second block's start, so
            // the two meet without a gap or overlap even after rounding to five decimals.
            const std::string half = clock(seconds / 2.0);
            blocks = block(1, object.x, object.y, object.z, " rtime=\"" + clock(0.0) + "\" duration=\"" + half + "\"") +
                     block(2, object.toX, object.toY, object.toZ, " rtime=\"" + half + "\" duration=\"" + half + "\"");
        }
        else
        {
            blocks = block(1, object.x, object.y, object.z, "");
        }
        xml += "<audioChannelFormat audioChannelFormatID=\"AC_" + digits + "\" audioChannelFormatName=\"" +
               object.name + "\" typeDefinition=\"Objects\">" + blocks + "</audioChannelFormat>" +
               "<audioTrackUID UID=\"" + uid + "\"/>";
        xml += "<audioPackFormat audioPackFormatID=\"AP_" + digits + "\" typeDefinition=\"Objects\">" +
               "<audioChannelFormatIDRef>AC_" + digits + "</audioChannelFormatIDRef></audioPackFormat>";
        // Object IDs start at AO_1002 because the bed holds AO_1001. The object with pack
        // AP_00031001 is therefore AO_1002.
        xml += "<audioObject audioObjectID=\"" + hexId("AO_%04x", 0x1002 + int(k)) + "\" audioObjectName=\"" +
               object.name + "\"><audioPackFormatIDRef>AP_" + digits + "</audioPackFormatIDRef><audioTrackUIDRef>" +
               uid + "</audioTrackUIDRef></audioObject>";
    }
    return admDocumentXml(xml);
}
} // namespace

TemporaryFile writeBedAndObjectsFile(const std::vector<GeneratedTone>& bedTones,
                                     const std::vector<GeneratedObject>& objects, double seconds)
{
    const int channels = bedChannels + int(objects.size());
    const int frames = int(std::lround(seconds * 48000.0));
    // Tones start silent, so bed channels without an entry stay so. Bed entries beyond the twelfth
    // are ignored and cannot spill onto the object tracks.
    std::vector<GeneratedTone> tones(static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < bedTones.size() && i < std::size_t(bedChannels); ++i)
        tones[i] = bedTones[i];
    for (std::size_t k = 0; k < objects.size(); ++k)
        tones[std::size_t(bedChannels) + k] = objects[k].tone;

    // One level for each 12000 frames, which is 250 ms at 48 kHz. The extra entry covers a last,
    // incomplete step: 30000 frames need indexes 0 to 2.
    std::vector<double> steps(std::size_t(frames / 12000 + 1));
    std::uint32_t seed = 12345u;
    for (double& step : steps)
    {
        // Unsigned arithmetic wraps, which gives the same sequence in every run. The upper 24 bits
        // divided by 2^24 lie in [0, 1), so each level lies between 0.05 and 1 and a stepped tone
        // never falls silent.
        seed = seed * 1664525u + 1013904223u;
        step = 0.05 + 0.95 * double(seed >> 8) / double(1u << 24);
    }
    std::vector<float> samples(std::size_t(channels) * std::size_t(frames), 0.0f);
    for (int n = 0; n < frames; ++n)
    {
        // Samples are interleaved: frame n starts at n * channels, with the bed channels first.
        float* frame = samples.data() + std::size_t(n) * std::size_t(channels);
        for (int c = 0; c < channels; ++c)
        {
            const GeneratedTone& tone = tones[std::size_t(c)];
            if (tone.amplitude != 0.0)
                frame[c] = float(tone.amplitude * (tone.stepped ? steps[std::size_t(n / 12000)] : 1.0) *
                                 std::sin(2.0 * std::numbers::pi * tone.frequencyHz * n / 48000.0));
        }
    }

    std::vector<ChnaSpec> chna;
    for (int i = 0; i < bedChannels; ++i)
        chna.push_back({std::uint16_t(i + 1), trackUid(i + 1), "AT_" + bedChannelDigits(i) + "_01", "AP_00011001"});
    for (std::size_t k = 0; k < objects.size(); ++k)
    {
        // Must give the same digits and track numbers as the object loop in admOf, or the UIDs
        // would point to other packs.
        const std::string digits = hexId("0003%04x", 0x1001 + int(k));
        const int track = bedChannels + 1 + int(k);
        chna.push_back({std::uint16_t(track), trackUid(track), "AT_" + digits + "_01", "AP_" + digits});
    }
    return writeTemporaryWave(WaveFileBuilder(WaveForm::bw64)
                                  .chunk("fmt ", fmtPayload(formatFor(SampleCoding::float32, std::uint16_t(channels))))
                                  .chunk("axml", admOf(objects, seconds))
                                  .chunk("chna", chnaPayload(chna))
                                  .chunk("data", encodeFrames(samples, SampleCoding::float32)));
}
} // namespace quillon::testing

namespace quillon::testing
{
TemporaryFile writeAdmFileWithUnreadableAudio(const std::string& elements)
{
    FormatFields compressed = formatFor(SampleCoding::pcm16);
    // Replaces just the coding tag. Channel count, rate and bit depth remain those of 16-bit PCM.
    compressed.formatTag = 2;
    return writeTemporaryWave(WaveFileBuilder(WaveForm::bw64)
                                  .chunk("fmt ", fmtPayload(compressed))
                                  .chunk("axml", admDocumentXml(elements))
                                  .chunk("data", std::string(9600, '\0')));
}
} // namespace quillon::testing
