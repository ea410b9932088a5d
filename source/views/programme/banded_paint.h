#pragma once

#include <functional>

#include <juce_graphics/juce_graphics.h>

namespace quillon
{
/** The most threads a page's paint uses, the calling thread included: few, since the plug-in shares the host's
    cores. */
constexpr int maxPagePaintThreads = 4;

/** The threads the busy pages paint with, the calling thread included (1 to `maxPagePaintThreads`; at the start
    half the machine's cores within those bounds); 1 paints directly on the calling thread. */
int pagePaintThreads();
void setPagePaintThreads(int threads);

/** Runs the paint into the graphics. With one thread, or at a display scale other than 1, directly. Otherwise the
    paint is recorded once on the calling thread (its geometry and text layout computed there) and played back in
    horizontal bands of the clip cut to like estimated cost, each into an image made for this paint, on the calling
    thread and a pool of threads made once for the program; the calling thread draws each band into the graphics
    as soon as it is painted, and a worker frees the recording afterwards. The paint must cover its clip with an
    opaque fill first, as the pages do, so that a band's image holds the finished pixels. Painted in bands, the
    picture is the direct one within a few steps of a channel (see `PaintRecording::playBack`). */
void paintInBands(juce::Graphics& g, const std::function<void(juce::Graphics&)>& paint);
} // namespace quillon
