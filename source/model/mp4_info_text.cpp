/*
 * Turns the container facts in an Mp4Info into plain text, in English or French. mp4InfoText
 * writes the lines about the file first, hands each sound track to appendTrack, and closes with
 * the statement of limits; a record that is not ok gives a single error line instead. Both grow
 * one string through appendLine, so the order of calls is the order of lines. One french flag
 * chooses the fixed words and the decimal sign.
 */
#include "model/mp4_info_text.h"

#include "model/number_text.h"

namespace quillon
{
namespace
{
/** One fixed text in both languages. */
struct Words
{
    // Spacing, indent and punctuation sit inside the literals, because the callers only
    // concatenate them.
    const char* english;
    const char* french;

    // The parameter carries the underscore because the plain name is the member with the French
    // text.
    const char* in(bool french_) const { return french_ ? french : english; }
};

constexpr Words heading{"MP4 CONTAINER - container information only (no audio decoding)",
                        "CONTENEUR MP4 - informations du conteneur uniquement (aucun décodage audio)"};
constexpr Words brandLabel{"Format brand: ", "Marque du format : "};
constexpr Words durationLabel{"Duration: ", "Durée : "};
constexpr Words fragmentedNote{", fragmented file", ", fichier fragmenté"};
constexpr Words sizeLabel{"Size: ", "Taille : "};
constexpr Words megabytes{" MB", " Mo"};
constexpr Words otherTracksLabel{"Other tracks (video, text...): ", "Autres pistes (vidéo, texte...) : "};
constexpr Words noAudio{"No audio track.", "Aucune piste audio."};
constexpr Words trackLabel{"Audio track ", "Piste audio "};
constexpr Words codecLabel{"  Codec: ", "  Codec : "};
constexpr Words unknownCodec{"unknown", "inconnu"};
constexpr Words jocSuffix{" with objects (JOC, ETSI TS 103 420)", " avec objets (JOC, ETSI TS 103 420)"};
constexpr Words bitrateLabel{"  Bitrate: ", "  Débit : "};
constexpr Words rateLabel{"  Sample rate: ", "  Fréquence : "};
constexpr Words configurationLabel{"  Channel configuration: ", "  Configuration des canaux : "};
constexpr Words coreLabel{" (core: ", " (cœur : "};
constexpr Words channelsSuffix{" channels)", " canaux)"};
constexpr Words entryChannelsLabel{"  Channels (sample entry): ", "  Canaux (entrée d'échantillon) : "};
constexpr Words objectsPresent{"  Objects: present, up to ", "  Objets : présents, jusqu'à "};
constexpr Words objectsSuffix{" objects (declared complexity index)", " objets (indice de complexité déclaré)"};
constexpr Words noObjects{"  Objects: none declared (channels only)", "  Objets : aucun déclaré (canaux seulement)"};
constexpr Words trackDurationLabel{"  Duration: ", "  Durée : "};
constexpr Words languageLabel{"  Language: ", "  Langue : "};
constexpr Words limits{
    "Limits: Quillon does not decode this stream (neither the core nor the objects). Loudness, spectrum, "
    "positions and rendering are therefore not measured; only the container's declarations are shown.",
    "Limites : Quillon ne décode pas ce flux (ni le cœur, ni les objets). Loudness, spectre, positions et rendu "
    "ne sont donc pas mesurés ; seules les déclarations du conteneur sont affichées."};
constexpr Words unreadable{"Unreadable MP4 container: ", "Conteneur MP4 illisible : "};

std::string joined(const std::vector<std::string>& items, const char* separator)
{
    std::string text;
    for (const auto& item : items)
    {
        // The separator goes in front of an item once there is text, so none trails: "isom" and
        // "mp42" give "isom, mp42".
        if (!text.empty())
            text += separator;
        text += item;
    }
    return text;
}

// `number` is the position among the listed sound tracks, not the container's own ID, which
// follows in brackets: "Audio track 1 (ID 2)".
void appendTrack(std::string& text, const Mp4Track& track, int number, bool french)
{
    appendLine(text, "");
    std::string title = trackLabel.in(french) + std::to_string(number);
    // The track parser turns an ID beyond the int range into 0, so such an ID is left out here.
    if (track.trackId >= 1)
        title += " (ID " + std::to_string(track.trackId) + ")";
    appendLine(text, title);

    // mp4CodecName returns an unlisted type unchanged, so such a codec shows its raw type;
    // "unknown" is left for an empty name.
    std::string codec = codecLabel.in(french) + (track.codecName.empty() ? unknownCodec.in(french) : track.codecName);
    if (track.hasJoc)
        codec += jocSuffix.in(french);
    // Several types share one display name ("sowt", "twos" and "lpcm" are all "PCM"), so the raw
    // type is added to tell them apart.
    if (!track.fourcc.empty())
        codec += "  [" + track.fourcc + "]";
    appendLine(text, codec);

    // The line depends on the average: a track with only a maximum shows no bit rate. The maximum
    // is added when it differs, so 768 and 1024 give "768 kb/s (max 1024 kb/s)".
    if (track.averageBitrateKbps > 0)
    {
        std::string bitrate = bitrateLabel.in(french) + std::to_string(track.averageBitrateKbps) + " kb/s";
        if (track.maxBitrateKbps >= 1 && track.maxBitrateKbps != track.averageBitrateKbps)
            bitrate += " (max " + std::to_string(track.maxBitrateKbps) + " kb/s)";
        appendLine(text, bitrate);
    }
    // Hertz become kilohertz with one decimal: 44100 gives "44.1 kHz", or "44,1 kHz" in French.
    if (track.sampleRate > 0)
        appendLine(text, rateLabel.in(french) + formatMp4Number(track.sampleRate / 1000.0, 1, french) + " kHz");
    // The layout text takes precedence; the sample entry's count is the fallback, under a label
    // that names its source. At most one of the two lines appears.
    if (!track.dec3Layout.empty())
        appendLine(text, configurationLabel.in(french) + track.dec3Layout + coreLabel.in(french) +
                             std::to_string(track.dec3Channels) + channelsSuffix.in(french));
    else if (track.channelCount >= 1)
        appendLine(text, entryChannelsLabel.in(french) + std::to_string(track.channelCount));
    // Without hasDec3 nothing is said about objects, neither that they are present nor that none
    // are declared.
    if (track.hasDec3)
    {
        if (track.hasJoc)
            appendLine(text,
                       objectsPresent.in(french) + std::to_string(track.jocComplexity) + objectsSuffix.in(french));
        else
            appendLine(text, noObjects.in(french));
    }
    if (track.durationSeconds > 0)
        appendLine(text, trackDurationLabel.in(french) + formatMinutesSeconds(track.durationSeconds));
    // "und" is the ISO 639-2 code for an undetermined language, so it tells the reader no more
    // than an empty field.
    if (!track.language.empty() && track.language != "und")
        appendLine(text, languageLabel.in(french) + track.language);
}
} // namespace

void appendLine(std::string& text, const std::string& line)
{
    text += line;
    text += '\n';
}

std::string formatMp4Number(double value, int decimals, bool french)
{
    return french ? formatDecimalComma(value, decimals) : formatDecimal(value, decimals);
}

std::string mp4InfoText(const Mp4Info& info, bool french)
{
    std::string text;
    // A failed read may have filled in the size or the brands already, so only the error is shown.
    // Its text is appended as the reader wrote it, in both languages.
    if (!info.ok)
    {
        appendLine(text, unreadable.in(french) + info.error);
        return text;
    }
    appendLine(text, heading.in(french));
    appendLine(text, "");

    std::string brand = brandLabel.in(french) + info.majorBrand;
    if (!info.compatibleBrands.empty())
        brand += " (" + joined(info.compatibleBrands, ", ") + ")";
    appendLine(text, brand);

    // The minutes keep a decimal point in both languages, while the seconds in brackets follow the
    // language: 75.3 s reads "1:15.3 (75,30 s)" in French.
    std::string duration = durationLabel.in(french) + formatMinutesSeconds(info.durationSeconds) + " (" +
                           formatMp4Number(info.durationSeconds, 2, french) + " s)";
    if (info.fragmented)
        duration += fragmentedNote.in(french);
    appendLine(text, duration);

    // Floating division: 3.5 MiB shows as 3.5, not 3.0.
    appendLine(text, sizeLabel.in(french) + formatMp4Number(static_cast<double>(info.fileSize) / 1048576.0, 1, french) +
                         megabytes.in(french));
    if (info.otherTrackCount > 0)
        appendLine(text, otherTracksLabel.in(french) + std::to_string(info.otherTrackCount));
    if (info.tracks.empty())
        appendLine(text, noAudio.in(french));
    int number = 0;
    for (const auto& track : info.tracks)
        appendTrack(text, track, ++number, french);

    appendLine(text, "");
    appendLine(text, limits.in(french));
    return text;
}
} // namespace quillon
