/*
 * Checks the text that mp4InfoText writes from an Mp4Info, using records filled in by hand so that
 * no file is read. Two tests compare a whole text, English and French, from the same two-track
 * container; a table of small records then checks which lines appear or stay out when a single
 * field changes. The remaining tests cover the process locale, the one-line failure text and the
 * two helpers that format numbers and end lines.
 */
#include "model/mp4_info_text.h"

#include "support/french_locale.h"

#include <gtest/gtest.h>

namespace quillon
{
namespace
{
Mp4Track eac3JocTrack()
{
    Mp4Track track;
    track.trackId = 1;
    track.fourcc = "ec-3";
    track.codecName = "E-AC-3";
    track.sampleRate = 48000;
    // Differs from the 6 channels of dec3Channels on purpose: the text must show the dec3 layout,
    // and this count appears only when the layout is empty.
    track.channelCount = 2;
    track.durationSeconds = 12.5;
    track.language = "eng";
    track.averageBitrateKbps = 768;
    // Above the average, so the bitrate line gains "(max 1024 kb/s)"; a maximum that is equal or 0
    // adds nothing.
    track.maxBitrateKbps = 1024;
    track.hasDec3 = true;
    track.dec3Layout = "5.1";
    track.dec3Channels = 6;
    track.dec3IndependentSubstreams = 1;
    track.hasJoc = true;
    track.jocComplexity = 16;
    return track;
}

Mp4Track aacTrack()
{
    // trackId keeps its default, and the expected heading is "Audio track 2" without an "(ID ...)"
    // part.
    Mp4Track track;
    track.fourcc = "mp4a";
    track.codecName = "AAC (MPEG-4 audio)";
    track.sampleRate = 44100;
    track.channelCount = 2;
    // One minute and 15.3 seconds, written as "1:15.3".
    track.durationSeconds = 75.3;
    // The code for an undetermined language: the text then has no language line.
    track.language = "und";
    track.averageBitrateKbps = 256;
    track.maxBitrateKbps = 256;
    return track;
}

Mp4Info container()
{
    Mp4Info info;
    info.ok = true;
    info.majorBrand = "isom";
    info.compatibleBrands = {"isom", "dby1", "mp41"};
    // Shown twice on the container's line, as minutes and seconds "0:12.5" and as plain seconds
    // "12.50 s".
    info.durationSeconds = 12.5;
    info.fragmented = true;
    info.fileSize = 3670016; // 3.5 MiB
    info.otherTrackCount = 1;
    // The heading numbers follow the position in this list, not the track IDs: the second track
    // has no ID and is still "Audio track 2".
    info.tracks = {eac3JocTrack(), aacTrack()};
    return info;
}

TEST(Mp4InfoText, WritesTheWholeEnglishText)
{
    const std::string expected =
        "MP4 CONTAINER - container information only (no audio decoding)\n"
        "\n"
        "Format brand: isom (isom, dby1, mp41)\n"
        "Duration: 0:12.5 (12.50 s), fragmented file\n"
        "Size: 3.5 MB\n"
        "Other tracks (video, text...): 1\n"
        "\n"
        "Audio track 1 (ID 1)\n"
        "  Codec: E-AC-3 with objects (JOC, ETSI TS 103 420)  [ec-3]\n"
        "  Bitrate: 768 kb/s (max 1024 kb/s)\n"
        "  Sample rate: 48.0 kHz\n"
        "  Channel configuration: 5.1 (core: 6 channels)\n"
        "  Objects: present, up to 16 objects (declared complexity index)\n"
        "  Duration: 0:12.5\n"
        "  Language: eng\n"
        "\n"
        "Audio track 2\n"
        "  Codec: AAC (MPEG-4 audio)  [mp4a]\n"
        "  Bitrate: 256 kb/s\n"
        "  Sample rate: 44.1 kHz\n"
        "  Channels (sample entry): 2\n"
        "  Duration: 1:15.3\n"
        "\n"
        "Limits: Quillon does not decode this stream (neither the core nor the objects). Loudness, spectrum, "
        "positions and rendering are therefore not measured; only the container's declarations are shown.\n";
    EXPECT_EQ(mp4InfoText(container(), false), expected);
}

// The decimal comma applies to the seconds, size and sample rate, while "0:12.5" and "1:15.3" keep
// their point in both languages. The layout "5.1" is a name rather than a number, so it keeps its
// point too.
TEST(Mp4InfoText, WritesTheWholeFrenchTextWithDecimalCommasButPointedMinutes)
{
    const std::string expected =
        "CONTENEUR MP4 - informations du conteneur uniquement (aucun décodage audio)\n"
        "\n"
        "Marque du format : isom (isom, dby1, mp41)\n"
        "Durée : 0:12.5 (12,50 s), fichier fragmenté\n"
        "Taille : 3,5 Mo\n"
        "Autres pistes (vidéo, texte...) : 1\n"
        "\n"
        "Piste audio 1 (ID 1)\n"
        "  Codec : E-AC-3 avec objets (JOC, ETSI TS 103 420)  [ec-3]\n"
        "  Débit : 768 kb/s (max 1024 kb/s)\n"
        "  Fréquence : 48,0 kHz\n"
        "  Configuration des canaux : 5.1 (cœur : 6 canaux)\n"
        "  Objets : présents, jusqu'à 16 objets (indice de complexité déclaré)\n"
        "  Durée : 0:12.5\n"
        "  Langue : eng\n"
        "\n"
        "Piste audio 2\n"
        "  Codec : AAC (MPEG-4 audio)  [mp4a]\n"
        "  Débit : 256 kb/s\n"
        "  Fréquence : 44,1 kHz\n"
        "  Canaux (entrée d'échantillon) : 2\n"
        "  Durée : 1:15.3\n"
        "\n"
        "Limites : Quillon ne décode pas ce flux (ni le cœur, ni les objets). Loudness, spectre, positions et rendu "
        "ne sont donc pas mesurés ; seules les déclarations du conteneur sont affichées.\n";
    EXPECT_EQ(mp4InfoText(container(), true), expected);
}

TEST(Mp4InfoText, DoesNotFollowTheProcessLocale)
{
    // Must stay in scope while the text is made. French uses a decimal comma, so formatting that
    // followed the process locale would give "12,50" in this English text.
    testing::ScopedFrenchLocale locale;
    QUILLON_REQUIRE_FRENCH_LOCALE(locale);
    const std::string text = mp4InfoText(container(), false);
    EXPECT_NE(text.find("(12.50 s)"), std::string::npos);
    EXPECT_NE(text.find("Size: 3.5 MB"), std::string::npos);
}

struct LineCase
{
    const char* name;
    Mp4Info info;
    bool french;
    // Pieces that must occur somewhere in the text, in no particular order; one may span several
    // lines.
    std::vector<std::string> present;
    // Pieces that must not occur. The search is case-sensitive, so "Objects" does not match the
    // "objects" of the closing limits paragraph.
    std::vector<std::string> absent;
};

// GoogleTest finds this overload by the argument's type and prints the case name on a failure;
// without it the record would be dumped as raw bytes.
void PrintTo(const LineCase& c, std::ostream* out)
{
    *out << c.name;
}

// Leaves the container's duration, size and other-track count at their defaults, so what varies in
// the text comes from the track.
Mp4Info withTrack(Mp4Track track)
{
    Mp4Info info;
    info.ok = true;
    info.majorBrand = "mp42";
    info.tracks = {std::move(track)};
    return info;
}

Mp4Info sized(std::uint64_t bytes)
{
    Mp4Info info;
    info.ok = true;
    info.fileSize = bytes;
    return info;
}

// Leaves ok at its default, which must mean failure for these cases to get the one-line text.
Mp4Info failed(const char* error)
{
    Mp4Info info;
    info.error = error;
    return info;
}

// Takes the track by value, so the edit stays in this copy. The plain function pointer accepts
// only lambdas without captures.
Mp4Track changed(Mp4Track track, void (*change)(Mp4Track&))
{
    change(track);
    return track;
}

class Mp4InfoTextLines : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(Mp4InfoTextLines, ShowOnlyWhatIsDeclared)
{
    const auto& c = GetParam();
    const std::string text = mp4InfoText(c.info, c.french);
    // Stops the test here on an empty text, because back() on an empty string is undefined.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    for (const auto& line : c.present)
        EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << text;
    for (const auto& part : c.absent)
        EXPECT_EQ(text.find(part), std::string::npos) << "unexpected: " << part << "\nin:\n" << text;
}

// Each row varies little from a base record, so a failure points at one rule. An average bitrate
// of 0 drops the whole line even though the maximum is still 256. Without a dec3 layout the sample
// entry's count of 2 is shown, but the objects line remains. Failure rows translate the prefix
// only: the French text still ends in the English "cannot open file".
INSTANTIATE_TEST_SUITE_P(
    Cases, Mp4InfoTextLines,
    ::testing::
        Values(LineCase{"threeMiB", sized(3 * 1048576), false, {"Size: 3.0 MB"}, {}},
               LineCase{"threeMiBFrench", sized(3 * 1048576), true, {"Taille : 3,0 Mo"}, {}},
               LineCase{
                   "noAudioTrack",
                   sized(0),
                   false,
                   {"No audio track.\n\nLimits: Quillon does not", "Format brand: \n", "Duration: 0:00.0 (0.00 s)\n"},
                   {"Other tracks", "Audio track 1", "fragmented"}},
               LineCase{"noAudioTrackFrench", sized(0), true, {"Aucune piste audio.", "Durée : 0:00.0 (0,00 s)"}, {}},
               LineCase{"equalBitratesShowOnce", withTrack(aacTrack()), false, {"  Bitrate: 256 kb/s"}, {"(max"}},
               LineCase{"noMaximumBitrate",
                        withTrack(changed(aacTrack(), [](Mp4Track& edited) { edited.maxBitrateKbps = 0; })),
                        false,
                        {"  Bitrate: 256 kb/s"},
                        {"(max"}},
               LineCase{"noBitrate",
                        withTrack(changed(aacTrack(), [](Mp4Track& edited) { edited.averageBitrateKbps = 0; })),
                        false,
                        {},
                        {"Bitrate"}},
               LineCase{"stereoWithoutDec3",
                        withTrack(aacTrack()),
                        false,
                        {"  Channels (sample entry): 2"},
                        {"Objects", "Channel configuration", "Language", "(ID"}},
               LineCase{"dec3WithoutObjects",
                        withTrack(changed(eac3JocTrack(), [](Mp4Track& edited) { edited.hasJoc = false; })),
                        false,
                        {"  Codec: E-AC-3  [ec-3]", "  Objects: none declared (channels only)"},
                        {"Channels (sample entry)"}},
               LineCase{"dec3WithoutObjectsFrench",
                        withTrack(changed(eac3JocTrack(), [](Mp4Track& edited) { edited.hasJoc = false; })),
                        true,
                        {"  Objets : aucun déclaré (canaux seulement)"},
                        {}},
               LineCase{
                   "dec3WithoutLayoutFallsBackToTheEntry",
                   withTrack(changed(eac3JocTrack(), [](Mp4Track& edited) { edited.dec3Layout.clear(); })),
                   false,
                   {"  Channels (sample entry): 2", "  Objects: present, up to 16 objects (declared complexity index)"},
                   {"Channel configuration"}},
               LineCase{
                   "unknownCodecWithoutFourcc",
                   withTrack(changed(
                       aacTrack(),
                       [](Mp4Track& edited)
                       {
                           // With both the name and the fourcc empty the codec line is just
                           // "unknown"; if only the name is missing, the fourcc still follows in
                           // brackets.
                           edited.codecName.clear();
                           edited.fourcc.clear();
                           edited.sampleRate = 0;
                           edited.channelCount = 0;
                           // Hides the track's duration line only. The row looks for "  Duration"
                           // with its indent, because the container's own unindented duration line
                           // is still written.
                           edited.durationSeconds = 0;
                       })),
                   false,
                   {"  Codec: unknown"},
                   {"[", "Sample rate", "Channels", "  Duration"}},
               LineCase{"unknownCodecFrench",
                        withTrack(changed(aacTrack(), [](Mp4Track& edited) { edited.codecName.clear(); })),
                        true,
                        {"  Codec : inconnu  [mp4a]"},
                        {}},
               LineCase{"unreadable",
                        failed("not an MP4 file"),
                        false,
                        {"Unreadable MP4 container: not an MP4 file"},
                        {"MP4 CONTAINER"}},
               LineCase{"unreadableFrench",
                        failed("cannot open file"),
                        true,
                        {"Conteneur MP4 illisible : cannot open file"},
                        {"Limites"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Mp4InfoTextFailure, IsOneLine)
{
    EXPECT_EQ(mp4InfoText(failed("metadata box too large"), false),
              "Unreadable MP4 container: metadata box too large\n");
}

// The values are exact in binary, so rounding plays no part. With 0 decimals there is no separator
// at all.
TEST(Mp4NumberFormat, WritesFixedDecimalsWithTheLanguagesSeparator)
{
    EXPECT_EQ(formatMp4Number(12.5, 2, false), "12.50");
    EXPECT_EQ(formatMp4Number(12.5, 2, true), "12,50");
    EXPECT_EQ(formatMp4Number(48.0, 1, true), "48,0");
    EXPECT_EQ(formatMp4Number(3.0, 0, false), "3");
}

TEST(Mp4AppendLine, EndsEachLineWithALineFeed)
{
    std::string text;
    appendLine(text, "a");
    // An empty line still adds its line feed, which is how a blank line is made.
    appendLine(text, "");
    EXPECT_EQ(text, "a\n\n");
}
} // namespace
} // namespace quillon
