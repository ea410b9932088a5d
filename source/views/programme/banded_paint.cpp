#include "views/programme/banded_paint.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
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
        every task has finished. `whenOneEnds` runs on the calling thread only, after each task it ran and each time
        it is woken by a task's end while it waits for the others, and once more at the end, so that it can use
        finished work at once. One run at a time. */
    void run(int count, int helpers, const std::function<void(int)>& task, const std::function<void()>& whenOneEnds)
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
        work(&whenOneEnds);
        std::unique_lock<std::mutex> lock(mutex);
        while (unfinished != 0 || busyHelpers != 0)
        {
            const int endsSeen = ends;
            lock.unlock();
            whenOneEnds();
            lock.lock();
            finished.wait(lock, [&] { return (unfinished == 0 && busyHelpers == 0) || ends != endsSeen; });
        }
        job = nullptr;
        lock.unlock();
        whenOneEnds();
    }

    /** Runs the job on a worker once one is free (on the calling thread when there is none): for freeing what a
        paint leaves behind after the paint has returned. */
    void later(std::function<void()> cleanup)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (!threads.empty())
            {
                queued.push_back(std::move(cleanup));
                cleanup = nullptr;
            }
        }
        if (cleanup)
            cleanup();
        else
            wake.notify_one();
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
            wake.wait(lock, [&] { return stopping || generation != seen || !queued.empty(); });
            if (!queued.empty())
            {
                std::function<void()> cleanup = std::move(queued.front());
                queued.pop_front();
                lock.unlock();
                cleanup();
                lock.lock();
                continue;
            }
            if (stopping)
                return;
            seen = generation;
            if (seats <= 0)
                continue;
            --seats;
            ++busyHelpers;
            lock.unlock();
            work(nullptr);
            lock.lock();
            --busyHelpers;
            finished.notify_all();
        }
    }

    /** Takes tasks until none is left; on the calling thread, hands over after each. */
    void work(const std::function<void()>* afterEach)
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
            {
                const std::lock_guard<std::mutex> lock(mutex);
                --unfinished;
                ++ends;
            }
            finished.notify_all();
            if (afterEach != nullptr)
                (*afterEach)();
        }
    }

    std::mutex runMutex;
    std::mutex mutex;
    std::condition_variable wake, finished;
    std::vector<std::thread> threads;
    const std::function<void(int)>* job = nullptr;
    int taskCount = 0, nextTask = 0, unfinished = 0, seats = 0, busyHelpers = 0, ends = 0;
    unsigned generation = 0;
    bool stopping = false;
    std::deque<std::function<void()>> queued;
};

/** The area cut into at most `count` bands of whole rows whose summed row costs are alike. */
std::vector<juce::Rectangle<int>> bandsOfLikeCost(juce::Rectangle<int> area, const std::vector<double>& rowCosts,
                                                  int count)
{
    double total = 0.0;
    for (const double cost : rowCosts)
        total += std::max(cost, 0.0);
    std::vector<juce::Rectangle<int>> bands;
    int top = area.getY();
    double running = 0.0;
    for (int row = 0; row < area.getHeight(); ++row)
    {
        running += std::max(rowCosts[std::size_t(row)], 0.0);
        const int bottom = area.getY() + row + 1;
        const bool last = bottom == area.getBottom();
        // The band ends where its share of the whole is reached (with no estimate at all, in even rows).
        const double share = total > 0.0 ? running / total : double(row + 1) / area.getHeight();
        if (last || (share >= double(bands.size() + 1) / count && int(bands.size()) < count - 1))
        {
            bands.push_back({area.getX(), top, area.getWidth(), bottom - top});
            top = bottom;
        }
    }
    return bands;
}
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

    auto recordingOwner = std::make_shared<PaintRecording>(clip, scale);
    PaintRecording& recording = *recordingOwner;
    {
        juce::Graphics recorder(recording);
        paint(recorder);
    }

    // More bands than threads, so that the busy middle of a page is shared out, and of like estimated cost.
    const std::vector<juce::Rectangle<int>> bands =
        bandsOfLikeCost(clip, recording.rowCosts(clip), std::min(4 * threads, clip.getHeight()));
    std::vector<juce::Image> images(bands.size());
    std::vector<std::atomic<bool>> painted(bands.size());
    std::vector<bool> drawn(bands.size(), false);

    const juce::Graphics::ScopedSaveState saved(g);
    g.setColour(juce::Colours::black);
    // Each band is drawn into the graphics, on this thread, as soon as it is painted: the bands do not overlap.
    const auto drawPaintedBands = [&]
    {
        for (std::size_t i = 0; i < bands.size(); ++i)
            if (!drawn[i] && painted[i].load(std::memory_order_acquire))
            {
                g.drawImageAt(images[i], bands[i].getX(), bands[i].getY());
                drawn[i] = true;
            }
    };
    BandWorkers::instance().run(
        int(bands.size()), threads - 1,
        [&](int i)
        {
            const juce::Rectangle<int> band = bands[std::size_t(i)];
            juce::Image image(juce::Image::ARGB, band.getWidth(), band.getHeight(), true, juce::SoftwareImageType());
            {
                juce::LowLevelGraphicsSoftwareRenderer target(image, -band.getPosition(),
                                                              juce::RectangleList<int>(image.getBounds()));
                const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);
                recording.playBack(target, band, &pixels);
            }
            images[std::size_t(i)] = image;
            painted[std::size_t(i)].store(true, std::memory_order_release);
        },
        drawPaintedBands);

    // The recording's own many small blocks are freed on a worker once the page is painted; the framework's
    // objects it shares (fonts, fills, images) are let go of here.
    recording.releaseSharedObjects();
    BandWorkers::instance().later([recordingOwner]() mutable { recordingOwner.reset(); });
}
} // namespace quillon
