#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillon
{
/** One sound track of an MP4 / MOV container, as its boxes declare it (nothing is decoded). */
struct Mp4Track
{
    /** The `tkhd` track ID; 0 when absent. */
    int trackId = 0;
    /** The type of the first sample entry ("ec-3", "mp4a", ...). */
    std::string fourcc;
    /** The display name of the codec, from `mp4CodecName`. */
    std::string codecName;
    /** The integer part of the sample entry's rate in Hz; 0 when absent. */
    double sampleRate = 0.0;
    /** The sample entry's channel count; 0 when absent. */
    int channelCount = 0;
    /** The media duration from `mdhd` in seconds; 0 when absent. */
    double durationSeconds = 0.0;
    /** The three-letter ISO 639-2/T code of `mdhd`; empty when absent. */
    std::string language;
    /** The `dec3` data rate, or else the `btrt` average bit rate in kb/s; 0 when absent. */
    int averageBitrateKbps = 0;
    /** The `btrt` maximum bit rate in kb/s; 0 when absent. */
    int maxBitrateKbps = 0;
    /** A `dec3` (E-AC-3 specific) box was parsed. */
    bool hasDec3 = false;
    /** Main, LFE and height channel counts joined by full stops ("5.1", "7.1.4"); empty when there is no main
        channel. */
    std::string dec3Layout;
    /** Channels of the first independent substream: its acmod channels plus its LFE. */
    int dec3Channels = 0;
    /** The number of independent substreams. */
    int dec3IndependentSubstreams = 0;
    /** The `dec3` box declares joint object coding. */
    bool hasJoc = false;
    /** The declared object complexity index; 0 without joint object coding. */
    int jocComplexity = 0;
};

/** What an MP4, M4A or MOV file declares about itself: brands, duration, fragmentation, size and sound tracks. */
struct Mp4Info
{
    /** The file was read and its metadata box parsed. */
    bool ok = false;
    /** The failure text when `ok` is false, else empty. */
    std::string error;
    /** The major brand of `ftyp`. */
    std::string majorBrand;
    /** The compatible brands of `ftyp`, at most 16, in file order. */
    std::vector<std::string> compatibleBrands;
    /** The movie duration raised to the longest track duration, in seconds; 0 when absent. */
    double durationSeconds = 0.0;
    /** A movie fragment (`moof`) was seen at the top level. */
    bool fragmented = false;
    /** The file's length in bytes. */
    std::uint64_t fileSize = 0;
    /** The sound tracks, in the order of their `trak` boxes. */
    std::vector<Mp4Track> tracks;
    /** Tracks whose handler is not sound, or that have no handler. */
    int otherTrackCount = 0;
};
} // namespace quillon
