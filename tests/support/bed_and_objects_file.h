#pragma once

#include <string>
#include <vector>

#include "support/temporary_file.h"

namespace quillon::testing
{
/** A tone on one track of a generated programme: amplitude (0 = silent) and frequency. */
struct GeneratedTone
{
    double amplitude = 0.0;
    double frequencyHz = 997.0;
    /** When set the tone is held at a level that steps every 250 ms in a fixed pseudo-random pattern (the same on
        every track): a programme whose envelope a time alignment can follow. */
    bool stepped = false;
};

/** An object of a generated programme: a name, a cartesian position held for the whole file and its tone. */
struct GeneratedObject
{
    std::string name;
    float x = 0.0f;
    float y = 1.0f;
    float z = 0.0f;
    GeneratedTone tone;
    /** When set the object moves: a first block at (x, y, z) over the first half of the file, a second at
        (toX, toY, toZ) over the second half. */
    bool moving = false;
    float toX = 0.0f;
    float toY = 1.0f;
    float toZ = 0.0f;
};

/** A BW64 ADM file of float samples at 48 kHz: a 7.1.4 bed "Bed" on tracks 1 to 12 (L R C LFE Lss Rss Lrs Rrs Ltf
    Rtf Ltr Rtr, BS.2051 labels) with a tone per channel (missing entries silent), then one track per object, each
    its own audioObject (AO_1002, AO_1003, ...) with one cartesian block (two when it moves). */
TemporaryFile writeBedAndObjectsFile(const std::vector<GeneratedTone>& bedTones,
                                     const std::vector<GeneratedObject>& objects, double seconds);

/** A BW64 file whose metadata is a document of these elements and whose audio is in a coding the analysis does not
    read (tag 2): the file opens, its audio analysis fails. */
TemporaryFile writeAdmFileWithUnreadableAudio(const std::string& elements);
} // namespace quillon::testing
