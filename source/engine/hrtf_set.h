#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/speaker_layouts.h"

namespace quillon
{
/** The left-ear and right-ear impulse responses of one virtual speaker. */
struct HrirPair
{
    std::vector<float> left;
    std::vector<float> right;
};

/** An HRIR set ready for the binaural renderer: a pair of responses per virtual speaker, all of one length,
    built by a loader and never changed afterwards. */
struct HrtfSet
{
    std::string title;                  ///< Built-in: the set's name; SOFA: the file name.
    std::string description;            ///< Built-in: what was measured, by whom; SOFA: the "Title" attribute.
    std::string licence;                ///< Built-in: the data's terms; SOFA: the "License" attribute.
    std::string database;               ///< Built-in: the database's name; SOFA: the "DatabaseName" attribute.
    bool diffuseFieldEqualised = false; ///< True when diffuseFieldEqMode is 1.
    /** Equalisation actually applied: 0 none, 1 from the whole SOFA set, 2 from the front pair. */
    std::int32_t diffuseFieldEqMode = 0;
    bool builtIn = false;
    double sampleRate = 0.0;               ///< Rate (Hz) the set was built for.
    std::int32_t directionCount = 0;       ///< Measured directions of the source data.
    std::int32_t irLength = 0;             ///< Taps of every response, 1..256.
    std::vector<std::string> speakerNames; ///< Virtual speakers with a pair, in layout order.
    std::vector<HrirPair> hrirPairs;       ///< One pair per entry of speakerNames.

    /** The pair of the first speaker of that exact name; null when there is none. */
    const HrirPair* findHrirPair(const std::string& speakerName) const;
};

/** What a set load gives: the set, or a null set and the reason. */
struct HrtfLoadResult
{
    std::shared_ptr<const HrtfSet> set;
    std::string error; ///< Empty on success.
};

/** How a set is prepared. */
struct HrtfLoadOptions
{
    /** 0 none; 1 equalise with the average of the whole SOFA set (the built-in set takes it as 0); 2 with
        the average of the pairs of the speakers named "L" and "R". */
    std::int32_t diffuseFieldMode = 1;
    /** SOFA only: nonzero (low byte) asks for an interpolated response, zero for the nearest measurement. */
    std::int32_t interpolate = 1;
    /** Level of the far ear of every speaker whose name begins with "L" or "R", limited to -40..0 dB. */
    float farEarLevelDb = -4.0f;
};

/** Longest response a finished set keeps, at every rate. */
inline constexpr int maximumHrirLength = 256;

/** Direction of a virtual speaker in degrees (azimuth positive to the left, -180..180). */
struct SpeakerDirection
{
    float azimuth = 0.0f;
    float elevation = 0.0f;
};

/** The nominal direction of a speaker of the binaural layouts (L 30, Ls 110, Ltf 45 up 45, ...) by its name;
    for any other name the direction of its ADM position. */
SpeakerDirection speakerDirection(const Speaker& speaker);

/** The finishing step of every loader: optional front-pair diffuse-field equaliser (mode 2, replacing the
    one given), far-ear attenuation, convolution with the equaliser, removal of the leading silence common
    to all responses, trimming to at most 256 taps with a faded end, and normalisation to a mean energy of
    10^-0.28 per response. `set` holds its texts, flags, rate, direction count and speaker names already;
    `pairs` follow speakerNames. Fails with "silent HRTF" when no response holds a finite nonzero sample. */
HrtfLoadResult finaliseHrtfSet(std::shared_ptr<HrtfSet> set, std::vector<HrirPair> pairs, std::vector<float> equaliser,
                               const HrtfLoadOptions& options);
} // namespace quillon
