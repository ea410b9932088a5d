#include "views/programme/banded_paint.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "views/programme/paint_recording.h"

namespace quillon
{
namespace
{
/** Half the machine's cores, within 1 to `maxPagePaintThreads`. */
int defaultPaintThreads()
{
    return std::clamp(int(std::thread::hardware_concurrency()) / 2, 1, maxPagePaintThreads);
}

std::atomic<int> paintThreads{defaultPaintThreads()};

/** Helper threads started on first use and kept for the program: a paint hands them numbered tasks and works on
    them itself until all are done. */
class BandWorkers
{
  public:
    static BandWorkers& instance()
    {
        static BandWorkers workers;
        return workers;
    }

    /** Runs task(0) .. task(count - 1) on the calling thread and on up to `helpers` of the workers; returns when
        every task has finished. One run at a time. */
    void run(int count, int helpers, const std::function<void(int)>& task)
    {
        const std::lock_guard<std::mutex> oneRun(runMutex);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            job = &task;
            taskCount = count;
            nextTask = 0;
            unfinished = count;
            seats = std::min(helpers, int(threads.size()));
            ++generation;
        }
        wake.notify_all();
        work();
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [&] { return unfinished == 0 && busyHelpers == 0; });
        job = nullptr;
    }

  private:
    BandWorkers()
    {
        // A system that refuses a thread leaves fewer helpers; the calling thread paints what they would have.
        try
        {
            for (int i = 0; i < maxPagePaintThreads - 1; ++i)
                threads.emplace_back([this] { serve(); });
        }
        catch (const std::system_error&)
        {
        }
    }

    ~BandWorkers()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& t : threads)
            t.join();
    }

    void serve()
    {
        unsigned seen = 0;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;)
        {
            wake.wait(lock, [&] { return stopping || generation != seen; });
            if (stopping)
                return;
            seen = generation;
            if (seats <= 0)
                continue;
            --seats;
            ++busyHelpers;
            lock.unlock();
            work();
            lock.lock();
            --busyHelpers;
            finished.notify_all();
        }
    }

    /** Takes tasks until none is left. */
    void work()
    {
        for (;;)
        {
            const std::function<void(int)>* task = nullptr;
            int index = 0;
            {
                const std::lock_guard<std::mutex> lock(mutex);
                if (job == nullptr || nextTask >= taskCount)
                    return;
                task = job;
                index = nextTask++;
            }
            (*task)(index);
            const std::lock_guard<std::mutex> lock(mutex);
            if (--unfinished == 0)
                finished.notify_all();
        }
    }

    std::mutex runMutex;
    std::mutex mutex;
    std::condition_variable wake, finished;
    std::vector<std::thread> threads;
    const std::function<void(int)>* job = nullptr;
    int taskCount = 0, nextTask = 0, unfinished = 0, seats = 0, busyHelpers = 0;
    unsigned generation = 0;
    bool stopping = false;
};
} // namespace

int pagePaintThreads()
{
    return paintThreads.load();
}

void setPagePaintThreads(int threads)
{
    paintThreads.store(std::clamp(threads, 1, maxPagePaintThreads));
}

void paintInBands(juce::Graphics& g, const std::function<void(juce::Graphics&)>& paint)
{
    const int threads = pagePaintThreads();
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const juce::Rectangle<int> clip = g.getClipBounds();
    if (threads <= 1 || scale != 1.0f || g.isVectorDevice() || clip.getHeight() < 2 * threads)
    {
        paint(g);
        return;
    }

    PaintRecording recording(clip, scale);
    {
        juce::Graphics recorder(recording);
        paint(recorder);
    }

    // More bands than threads, so that the busy middle of a page is shared out.
    const int bandCount = std::min(3 * threads, clip.getHeight());
    const int rows = (clip.getHeight() + bandCount - 1) / bandCount;
    std::vector<juce::Rectangle<int>> bands;
    for (int top = clip.getY(); top < clip.getBottom(); top += rows)
        bands.push_back({clip.getX(), top, clip.getWidth(), std::min(rows, clip.getBottom() - top)});
    std::vector<juce::Image> images(bands.size());
    BandWorkers::instance().run(int(bands.size()), threads - 1,
                                [&](int i)
                                {
                                    const juce::Rectangle<int> band = bands[std::size_t(i)];
                                    juce::Image image(juce::Image::ARGB, band.getWidth(), band.getHeight(), true,
                                                      juce::SoftwareImageType());
                                    juce::LowLevelGraphicsSoftwareRenderer target(
                                        image, -band.getPosition(), juce::RectangleList<int>(image.getBounds()));
                                    recording.playBack(target, band);
                                    images[std::size_t(i)] = image;
                                });

    const juce::Graphics::ScopedSaveState saved(g);
    g.setColour(juce::Colours::black);
    for (std::size_t i = 0; i < bands.size(); ++i)
        g.drawImageAt(images[i], bands[i].getX(), bands[i].getY());
}
} // namespace quillon
