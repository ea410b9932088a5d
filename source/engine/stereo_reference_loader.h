#pragma once

#include <functional>
#include <memory>
#include <string>

#include <juce_core/juce_core.h>

#include "engine/stereo_track.h"

namespace quillon
{
/** The longest stereo version accepted, in seconds of the file. */
inline constexpr double maxStereoReferenceSeconds = 2400.0;

/** The most samples per channel a loaded stereo version may hold at the rate asked for: 2400 s at 96 kHz
    (about 1.8 GB for both channels). A long file for a programme at a higher rate is refused rather than
    held in several gigabytes. */
inline constexpr double maxStereoReferenceSamplesPerChannel = 2400.0 * 96000.0;

/** Reads a stereo version (one or two channels, 8000 to 768000 Hz, at most 2400 s) completely into memory
    at targetRate through JUCE's basic audio formats (WAV, AIFF, FLAC, Ogg Vorbis). A mono file fills both
    channels. When the file rate differs from targetRate by 0.5 Hz or more each channel is resampled: an
    eighth-order Butterworth low-pass at 0.45 x targetRate when the file rate is higher, then JUCE's
    windowed-sinc interpolator with its delay removed. The file is read, filtered and resampled in blocks of
    65536 samples, so memory holds the result and a few blocks, never the whole file at its own rate.

    Only the audio the file holds is read (`openBoundedAudioReader`): a file cut short of the length its header
    declares loads what it has, and the track records both lengths; the length limits apply to what it holds.

    progress (may be empty) receives the fraction done, never going back, after every block; false stops the
    load with "cancelled". Returns null with a short English text in error on failure; never throws. */
std::shared_ptr<const StereoTrack> loadStereoReference(const juce::File& file, double targetRate, std::string& error,
                                                       const std::function<bool(float)>& progress);

/** The file types offered when the user picks a stereo version. */
std::string stereoFileWildcard();

/** The file name shown for a path: what follows its last '/' or '\\' (the whole text when it has none). */
std::string stereoFileName(const std::string& path);
} // namespace quillon
