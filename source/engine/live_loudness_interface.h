#pragma once

// The plug-in's own VST3 interface: a host (a test rig, a loudness logger) asks the audio processor component
// for it with queryInterface and reads the live meter through it. Only the plug-in answers it.

#include "pluginterfaces/base/funknown.h"

namespace quillon
{
/** The live meter of a Quillon plug-in instance, as published on the audio thread every 100 ms. */
class ILiveLoudness : public Steinberg::FUnknown
{
  public:
    /** Readings the meter publishes: momentary, short-term, integrated (LUFS), loudness range (LU), maximum
        momentary, maximum short-term (LUFS) and true peak (dBTP); -1000 where there is no value. */
    static constexpr Steinberg::int32 readingCount = 7;

    /** Copies the first min(count, readingCount) readings into `readings` and the number of channels metered
        into `meteredChannels` (either may be null). kResultOk, or kInvalidArgument for a negative count. */
    virtual Steinberg::tresult PLUGIN_API getReadings(float* readings, Steinberg::int32 count,
                                                      Steinberg::int32* meteredChannels) = 0;

    /** Defined only where INIT_CLASS_IID is (a host that links the VST3 runtime). */
    static const Steinberg::FUID iid;
};

// The interface's identifier, compared with FUnknownPrivate::iidEqual (no FUID object, so that the standalone
// program, which carries no VST3 runtime, builds it too).
DECLARE_CLASS_IID(ILiveLoudness, 0x5175696C, 0x6C6F6E4C, 0x6976654C, 0x6F75646E)
} // namespace quillon
