// Background jobs and their hand-back: the progress throttles, the render acceptance rule, a job's thread and
// its count, results handed to a window that is gone, the newest open request winning, and the last processor
// waiting for the jobs before the program's code may go.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "editor/background_jobs.h"
#include "editor/settings_store.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "editor_harness.h"
#include "engine/background_job_registry.h"
#include "support/fixtures.h"

namespace quillon
{
namespace
{
using namespace std::chrono_literals;
using Inspect = EditorInspection;
using testing::EditorWindow;

// The steps run through one throttle, so each outcome depends on those before it. 0.004 is still
// percent 0 and 0.019 still percent 1, both already posted, while 0.02 starts percent 2. A jump
// from 4 to 50 posts once, and neither 1.5 after the end nor a NaN posts anything.
TEST(ProgressThrottle, AnalysisPostsEveryNewWholePercentOnce)
{
    struct Step
    {
        double fraction;
        bool posted;
    };
    const Step steps[] = {{0.0, true},   {0.004, false}, {0.01, true},  {0.019, false}, {0.02, true},
                          {0.03, true},  {0.035, false}, {0.04, true},  {0.04, false},  {0.5, true},
                          {1.0, true},   {1.5, false},   {std::nan(""), false}};
    AnalysisProgressThrottle throttle;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.fraction);
        EXPECT_EQ(throttle.shouldPost(step.fraction), step.posted);
    }
}

// The distance is counted from the last posted percent, not on a fixed grid: after 4, 0.059 is
// held back, 0.07 posts 7, and the next post would need 9. A repeated 1.0 posts nothing more.
TEST(ProgressThrottle, RenderPostsAboutEveryTwoPercentAfterItsStart)
{
    struct Step
    {
        double fraction;
        bool posted;
        // Checked after refused steps too: a refusal must leave the value alone, or slow progress
        // would keep moving its own threshold and never post.
        int lastPosted;
    };
    // The starter posted 0 already; -1 (the end without a result) is the job's own message, never a fraction.
    const Step steps[] = {{0.0, false, 0},   {0.019, false, 0}, {0.021, true, 2},  {0.035, false, 2},
                          {0.041, true, 4},  {0.059, false, 4}, {0.07, true, 7},   {-1.0, false, 7},
                          {1.0, true, 100},  {1.0, false, 100}};
    RenderProgressThrottle throttle;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.fraction);
        EXPECT_EQ(throttle.shouldPost(step.fraction), step.posted);
        EXPECT_EQ(throttle.lastPosted, step.lastPosted);
    }
}

// Has no content because the acceptance rule compares which object a pointer refers to. It serves
// as both the analysis and the head-related set.
struct Record
{
};

TEST(RenderAcceptance, FlagAnalysisAndInTheStandaloneProgramTheHrtfSet)
{
    const auto clear = std::make_shared<std::atomic<bool>>(false);
    // This is a raised cancel flag, not a head-related set.
    const auto set = std::make_shared<std::atomic<bool>>(true);
    const auto current = std::make_shared<const Record>();
    const auto older = std::make_shared<const Record>();
    const auto builtIn = std::make_shared<const Record>();
    const auto sofa = std::make_shared<const Record>();
    // A null set is a valid state: null on both sides counts as unchanged, null on one side only
    // as a switch.
    const std::shared_ptr<const Record> none;

    struct Case
    {
        const char* what;
        std::shared_ptr<std::atomic<bool>> flag;
        std::shared_ptr<const Record> jobAnalysis;
        bool standalone;
        // The set the job rendered with, then the set the engine holds when the result arrives.
        std::shared_ptr<const Record> jobSet, engineSet;
        bool applied;
    };
    const Case cases[] = {
        {"all current", clear, current, true, builtIn, builtIn, true},
        {"both without a set", clear, current, true, none, none, true},
        {"cancelled", set, current, true, builtIn, builtIn, false},
        {"analysis of an earlier file", clear, older, true, builtIn, builtIn, false},
        {"another set picked since", clear, current, true, builtIn, sofa, false},
        {"set dropped since", clear, current, true, builtIn, none, false},
        {"plug-in: no set test", clear, current, false, builtIn, sofa, true},
        {"plug-in: cancelled", set, current, false, none, none, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(renderResultWanted(c.flag, c.jobAnalysis, current, c.standalone, c.jobSet, c.engineSet), c.applied);
    }
}

using BackgroundJobTest = testing::EditorTest;

TEST_F(BackgroundJobTest, JobRunsOnItsOwnThreadIsCountedAndHandsBackOnTheMessageThread)
{
    juce::Component target;
    juce::Component::SafePointer<juce::Component> pointer(&target);
    std::atomic<bool> release{false};
    // Atomic because the job's thread writes it while the test's thread is running.
    std::atomic<std::thread::id> jobThread{};
    int handled = 0;
    std::thread::id handledOn;

    // The job refers to locals of this test, so it must have ended before the test returns. The
    // safe pointer is copied, as it has to stay usable even if its component goes.
    ASSERT_TRUE(launchJobThread(
        [&, pointer] {
            jobThread.store(std::this_thread::get_id());
            // Keeps the job alive until the count has been read; otherwise it could end first and
            // the count be zero.
            while (!release.load())
                std::this_thread::sleep_for(1ms);
            handBack(pointer, [&handled, &handledOn, result = 42](juce::Component&) {
                // Adds instead of assigning, so a handler run twice would show 84.
                handled += result;
                handledOn = std::this_thread::get_id();
            });
        },
        true));
    // At least one, not exactly one, because the registry counts for the whole process.
    EXPECT_GE(BackgroundJobRegistry::processWide().running(), 1);
    release.store(true);
    ASSERT_TRUE(testing::runUntilJobsAreDone());
    EXPECT_NE(jobThread.load(), std::this_thread::get_id());
    EXPECT_EQ(handled, 42);
    // The test's own thread runs the message loop, so it is the thread the handler must report.
    EXPECT_EQ(handledOn, std::this_thread::get_id());
}

TEST_F(BackgroundJobTest, ResultForAComponentThatIsGoneIsReleasedWithoutRunning)
{
    auto target = std::make_unique<juce::Component>();
    juce::Component::SafePointer<juce::Component> pointer(target.get());
    auto result = std::make_shared<int>(7);
    // Once the result is moved into the job, this is the test's only view of it, and it does not
    // keep the result alive.
    std::weak_ptr<int> watch = result;
    bool handled = false;
    std::atomic<bool> posted{false};
    // The lambda is mutable so that the result can be moved on into the message; a const capture
    // would be copied, leaving a second owner in the job.
    launchJobThread(
        [pointer, result = std::move(result), &handled, &posted]() mutable {
            handBack(pointer, [result = std::move(result), &handled](juce::Component&) { handled = true; });
            posted.store(true);
        },
        false);
    // Wait without dispatching messages: the loop would otherwise deliver the result before the target is gone.
    const auto deadline = std::chrono::steady_clock::now() + 5000ms;
    while (!posted.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(posted.load());
    // The message is queued but not yet dispatched, so the component goes between post and
    // delivery.
    target.reset();
    ASSERT_TRUE(testing::runUntilJobsAreDone());
    EXPECT_FALSE(handled);
    EXPECT_TRUE(watch.expired()) << "the message kept its result";
}

// An exception that leaves a std::thread's function ends the whole program, so it has to be caught
// around the job. A count of 2 shows that both jobs ran, including the one that threw after
// counting.
TEST_F(BackgroundJobTest, ExceptionEndsOnlyItsJob)
{
    std::atomic<int> ran{0};
    launchJobThread([&ran] {
        ran.fetch_add(1);
        throw std::runtime_error("worker failure");
    }, false);
    launchJobThread([&ran] { ran.fetch_add(1); }, false);
    ASSERT_TRUE(testing::runUntilJobsAreDone());
    EXPECT_EQ(ran.load(), 2);
}

TEST_F(BackgroundJobTest, OpenRequestsKeepOnlyTheNewest)
{
    OpenRequests requests;
    // Zero means that no file has been asked for yet.
    EXPECT_EQ(requests.current(), 0u);
    const auto first = requests.next();
    EXPECT_TRUE(requests.isNewest(first));
    const auto second = requests.next();
    // Taking a number is enough to make the earlier ones stale; nothing has to be cancelled by
    // hand.
    EXPECT_FALSE(requests.isNewest(first));
    EXPECT_TRUE(requests.isNewest(second));
    EXPECT_EQ(requests.current(), second);
}

const std::filesystem::path earFile = testing::fixturePath("adm-wav/ear/test_bwf.wav");
const std::filesystem::path bmxFile = testing::fixturePath("adm-wav/bmx/adm_1.wav");

TEST_F(BackgroundJobTest, WindowClosedDuringItsParseGetsNoHandlerCall)
{
    QUILLON_REQUIRE_FIXTURE(earFile);
    for (const bool standalone : {true, false})
    {
        SCOPED_TRACE(standalone ? "standalone" : "plug-in");
        // Stops the parse at a known point, so the window surely closes while it is under way.
        testing::HeldParses held;
        held.hold(earFile.string());
        EditorWindow window(standalone);
        const juce::String recentBefore = getSetting("recentFiles");
        window.editor().filesDropped({juce::String(earFile.string())}, 10, 10);
        // Without this wait the window could close before the parse had begun, and the test would
        // show nothing.
        ASSERT_TRUE(testing::runMessageLoopUntil([&] { return held.arrivals(earFile.string()) == 1; }, 5000ms));
        window.closeEditor();
        // Only now can the parse finish, with its window already gone.
        held.release(earFile.string());
        ASSERT_TRUE(testing::runUntilJobsAreDone());
        // The handler would have written the processor's fields and the recent files through a window that is
        // gone (AddressSanitizer reports any such use).
        EXPECT_TRUE(window.processor().loadedAxmlText.isEmpty());
        EXPECT_TRUE(window.processor().loadedFilePath.isEmpty());
        EXPECT_EQ(getSetting("recentFiles"), recentBefore);
    }
}

TEST_F(BackgroundJobTest, OfTwoQuickOpensTheFileChosenLastWinsWhicheverParseEndsLast)
{
    QUILLON_REQUIRE_FIXTURE(earFile);
    QUILLON_REQUIRE_FIXTURE(bmxFile);
    testing::HeldParses held;
    // Only the first file is held, so the second overtakes it and the older parse ends last.
    held.hold(earFile.string());
    EditorWindow window(true);
    auto& editor = window.editor();
    editor.filesDropped({juce::String(earFile.string())}, 10, 10);
    editor.filesDropped({juce::String(bmxFile.string())}, 10, 10);
    const juce::String bmxSummary = "adm_1.wav  -  4 tracks, 2 objects, 2 contents, 1 programme(s)";
    ASSERT_TRUE(testing::runMessageLoopUntil([&] { return Inspect::statusLabel(editor).getText() == bmxSummary; },
                                             5000ms))
        << Inspect::statusLabel(editor).getText();

    held.release(earFile.string());
    ASSERT_TRUE(testing::runUntilJobsAreDone());
    // Shows that the first parse really ran, so its result was dropped and not merely never
    // produced.
    EXPECT_EQ(held.arrivals(earFile.string()), 1);
    EXPECT_EQ(Inspect::statusLabel(editor).getText(), bmxSummary);
    EXPECT_EQ(window.processor().loadedFilePath, juce::String(bmxFile.string()));
    EXPECT_EQ(window.processor().loadedSummary, bmxSummary);
    EXPECT_EQ(Inspect::loadedFileName(editor), "adm_1.wav");
}

TEST_F(BackgroundJobTest, LastProcessorWaitsForTheJobsBeforeItGoes)
{
    // Declared outside the block because the job still writes to it while the window is being
    // destroyed.
    std::atomic<bool> returned{false};
    {
        EditorWindow window(false);
        window.closeEditor();
        // This job never asks whether it is still wanted, so only real waiting can make the flag
        // true by the end of the block.
        launchJobThread([&returned] {
            std::this_thread::sleep_for(300ms);
            returned.store(true);
        }, true);
    }
    EXPECT_TRUE(returned.load()) << "the processor went while a job still ran";
    EXPECT_EQ(BackgroundJobRegistry::processWide().running(), 0);
}
TEST_F(BackgroundJobTest, LastProcessorTellsTheJobsToStopBeforeItWaits)
{
    // Jobs that run until they are told to stop: one without a flag of its own, one whose window flag is held by
    // the job only (its window long gone). Quitting must not wait out the ten seconds of the unload's bound.
    struct Case
    {
        const char* what;
        bool withFlag;
    };
    const Case cases[] = {{"a job without a flag", false}, {"a job with its own flag, never set", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::atomic<bool> started{false};
        std::atomic<bool> told{false};
        // Held by pointer so that the moment of destruction can be chosen and timed.
        auto window = std::make_unique<EditorWindow>(false);
        window->closeEditor();
        // The flag is never raised, so the job can end only through a stop signal that reaches it
        // in another way.
        const auto flag = c.withFlag ? std::make_shared<std::atomic<bool>>(false) : nullptr;
        ASSERT_TRUE(launchJobThread(
            [&started, &told, flag] {
                started.store(true);
                while (stillWanted(flag))
                    std::this_thread::sleep_for(1ms);
                told.store(true);
            },
            true));
        // The job must be in its loop before the processor goes, so that it is really told to stop
        // and not just late to start.
        ASSERT_TRUE(testing::runMessageLoopUntil([&] { return started.load(); }, 5000ms));
        const auto closing = std::chrono::steady_clock::now();
        window.reset();
        // Three seconds leaves room for a slow machine yet stays well below the ten second bound.
        EXPECT_LT(std::chrono::steady_clock::now() - closing, 3s) << "the processor waited without telling";
        EXPECT_TRUE(told.load());
        EXPECT_EQ(BackgroundJobRegistry::processWide().running(), 0);
    }

    // A plug-in added again afterwards: its jobs run to their end.
    EditorWindow again(false);
    // The stop signal from the last shutdown must not outlast it: with a processor alive again, a
    // job without a flag counts as wanted.
    EXPECT_TRUE(stillWanted(nullptr));
}
} // namespace
} // namespace quillon
