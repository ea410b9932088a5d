#pragma once

#include <cstdint>
#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>

namespace quillon
{
/** An audio file opened for reading, with how much of the length its header declares the file really holds. */
struct BoundedAudioReader
{
    std::unique_ptr<juce::AudioFormatReader> reader; ///< null when the file is not a readable audio file
    std::int64_t declaredFrames = 0;                 ///< the length its header gives, frames at its own rate
    std::int64_t heldFrames = 0;                     ///< the frames to read: never more than declaredFrames
};

/** Opens a WAV, AIFF, FLAC or Ogg Vorbis file through JUCE's basic formats and finds, without reading its audio
    into memory, how many of the frames its header declares the file holds, so that a header promising more than
    the file carries is never believed (JUCE's readers give silence past the end, as if it were audio):
    - WAV and AIFF: the whole frames between the start of the audio data and the end of the file;
    - FLAC: the frames its audio frames decode to, counted by the reader in one pass over the file (the stream's
      declared total hidden from it); never more than a constant frame can code per byte of the file;
    - Ogg Vorbis: at most half a long block for every audio packet of the file's pages;
    - any other format: what its header declares.
    Never throws; files that cannot be opened give a null reader. */
BoundedAudioReader openBoundedAudioReader(const juce::File& file);
} // namespace quillon
