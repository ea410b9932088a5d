#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillon
{
/** The filter shape of one equaliser band. The values are stored as they are;
    a value outside this list designs as the identity and is written as "PK". */
enum class EqBandType : std::int32_t
{
    PK = 0,  ///< peaking
    LSC = 1, ///< low shelf
    HSC = 2, ///< high shelf
    LP = 3,  ///< low-pass
    HP = 4,  ///< high-pass
};

/** One band of a parametric equaliser. */
struct EqBand
{
    EqBandType type = EqBandType::PK;
    /** The band is applied. */
    bool enabled = true;
    /** Centre or corner frequency in Hz. */
    double frequencyHz = 1000.0;
    /** Gain in dB; not used by LP and HP. */
    double gainDb = 0.0;
    /** Quality factor. */
    double q = 0.7071;

    friend bool operator==(const EqBand&, const EqBand&) = default;
};

/** A named parametric equaliser: a preamp and bands in file order. Used as the
    listener's headphone correction and as the simulated headphone signature. */
struct HeadphoneProfile
{
    /** Display name (UTF-8). */
    std::string name;
    /** Preamp in dB. */
    double preampDb = 0.0;
    std::vector<EqBand> bands;
    /** True for the built-in profiles, which the headphone page shows read-only. */
    bool builtIn = false;

    friend bool operator==(const HeadphoneProfile&, const HeadphoneProfile&) = default;
};

/** A built-in profile: the given name and bands, preamp 0 dB, `builtIn` true. */
HeadphoneProfile makeHeadphoneProfile(std::string name, std::vector<EqBand> bands);

/** The six generic built-in profiles, in the order the headphone page lists them. */
std::vector<HeadphoneProfile> builtinHeadphoneProfiles();
} // namespace quillon
