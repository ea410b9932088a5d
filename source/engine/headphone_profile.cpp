/*
 * Builds named equaliser presets as plain data; nothing here filters audio or keeps state. One
 * function turns a name and a band list into a profile marked as built-in, and the other calls it
 * once per preset and returns the table by value, so a caller can change its copy without
 * affecting a later call.
 */
#include "engine/headphone_profile.h"

#include <utility>

namespace quillon
{
HeadphoneProfile makeHeadphoneProfile(std::string name, std::vector<EqBand> bands)
{
    HeadphoneProfile profile;
    profile.name = std::move(name);
    profile.preampDb = 0.0;
    profile.bands = std::move(bands);
    profile.builtIn = true;
    return profile;
}

// Each inner list fills an EqBand by position: type, enabled, frequency in Hz, gain in dB, Q.
// {T::LSC, true, 60, -3, 0.7} is thus an enabled low shelf at 60 Hz that cuts by 3 dB. Swapping
// two of the double fields in EqBand would still compile and would silently change these rows.
std::vector<HeadphoneProfile> builtinHeadphoneProfiles()
{
    using T = EqBandType;
    // Generic tonal signatures, not measurements of any particular model.
    return {
        makeHeadphoneProfile("Open-back (generic)", {{T::LSC, true, 60, -3, 0.7},
                                                     {T::PK, true, 3000, -1, 1.0},
                                                     {T::PK, true, 6500, 2, 2.5},
                                                     {T::HSC, true, 12000, 1, 0.7}}),
        makeHeadphoneProfile("Closed-back studio (generic)", {{T::LSC, true, 100, 2, 0.7},
                                                              {T::PK, true, 250, 1.5, 1.2},
                                                              {T::PK, true, 3500, -2, 1.5},
                                                              {T::PK, true, 8500, 3, 3.0}}),
        makeHeadphoneProfile("Consumer, bass-heavy (generic)", {{T::LSC, true, 105, 8, 0.7},
                                                                {T::PK, true, 500, -1, 1.0},
                                                                {T::PK, true, 3000, -2, 1.2},
                                                                {T::HSC, true, 9000, 2, 0.7}}),
        makeHeadphoneProfile("In-ear earbuds (generic)", {{T::LSC, true, 100, 5, 0.7},
                                                          {T::PK, true, 2800, -3, 1.4},
                                                          {T::PK, true, 7000, 3, 2.0},
                                                          {T::HSC, true, 13000, -4, 0.7}}),
        makeHeadphoneProfile("Bright / analytical (generic)",
                             {{T::LSC, true, 120, -2, 0.7}, {T::HSC, true, 4000, 4, 0.6}, {T::PK, true, 9000, 2, 2.0}}),
        makeHeadphoneProfile("Warm / dark (generic)", {{T::LSC, true, 180, 2.5, 0.7}, {T::HSC, true, 3500, -4, 0.6}}),
    };
}
} // namespace quillon
