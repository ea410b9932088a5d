/*
 * Puts a real editor on the desktop and turns its asynchronous behaviour into steps a test can
 * wait for. Background jobs hand results back as posted messages, so the waiting helpers run the
 * message loop in the test until a condition holds, a time has passed or no job is left. A window
 * owns its processor and its editor, and the editor has to go first. The fixture resets the
 * process-wide theme, language and scale. Parse jobs can be parked at their start by a hook whose
 * state is shared between threads under one mutex.
 */
#include "editor_harness.h"

#include "editor/settings_store.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "support/made_processor.h"
#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "editor/file_opening.h"
#include "engine/background_job_registry.h"

#include "support/virtual_display.h"
#include "views/support/page_bench.h"

namespace juce
{
// The framework's own step of its message loop (what a modal loop runs).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace quillon::testing
{
namespace
{
/** Handles every message waiting now (a job's hand-back posted just before it ended among them), within the
    deadline. */
void handleWaitingMessages(std::chrono::steady_clock::time_point deadline)
{
    // The clock is read before each message, so handlers that keep posting new messages cannot
    // hold the loop beyond the deadline.
    while (std::chrono::steady_clock::now() < deadline && juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
}
} // namespace

void initialiseGui()
{
    // The static makes the registration run on the first call only, ahead of the first page bench
    // set-up, although every fixture and window calls this function again.
    static const bool atoms = registerWindowManagerAtoms();
    (void)atoms;
    initialisePageBench();
}

bool runMessageLoopUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    return pumpMessagesUntil(condition, timeout);
}

void runMessageLoopFor(std::chrono::milliseconds duration)
{
    pumpMessagesFor(duration);
}

EditorWindow::EditorWindow(bool standalone, int width, int height)
{
    initialiseGui();
    audioProcessor = makeProcessor(standalone ? juce::AudioProcessor::wrapperType_Standalone
                                              : juce::AudioProcessor::wrapperType_VST3);

    // The raw pointer from createEditor belongs to the caller, so it goes straight into the owning
    // member. The lines below rely on the cast having succeeded.
    editorComponent.reset(dynamic_cast<QuillonAudioProcessorEditor*>(audioProcessor->createEditor()));
    editorComponent->setSize(width, height);
    editorComponent->addToDesktop(0);
    editorComponent->setVisible(true);
    runMessageLoopFor(std::chrono::milliseconds(30));
}

EditorWindow::~EditorWindow()
{
    // The editor refers to its processor, so it is destroyed first. The short run of the loop then
    // handles what both left in the queue.
    editorComponent.reset();
    audioProcessor.reset();
    runMessageLoopFor(std::chrono::milliseconds(5));
}

void EditorWindow::closeEditor()
{
    editorComponent.reset();
    runMessageLoopFor(std::chrono::milliseconds(5));
}

void EditorWindow::reopenEditor(int width, int height)
{
    // Emptied in a step of its own: a single reset would evaluate createEditor first, and the
    // processor would have two editors at once.
    editorComponent.reset();
    editorComponent.reset(dynamic_cast<QuillonAudioProcessorEditor*>(audioProcessor->createEditor()));
    editorComponent->setSize(width, height);
    editorComponent->addToDesktop(0);
    editorComponent->setVisible(true);
    runMessageLoopFor(std::chrono::milliseconds(30));
}

void EditorWindow::resize(int width, int height)
{
    editorComponent->setSize(width, height);
    runMessageLoopFor(std::chrono::milliseconds(10));
}

juce::Image EditorWindow::snapshot(const std::string& name)
{
    runMessageLoopFor(std::chrono::milliseconds(10));
    // At scale 1.0 one image pixel is one editor pixel, so tests can look up pixels by component
    // coordinates.
    const juce::Image image = editorComponent->createComponentSnapshot(editorComponent->getLocalBounds(), true, 1.0f);
    const juce::File folder = juce::File(QUILLON_SNAPSHOT_DIR).getChildFile("editor");
    folder.createDirectory();
    const juce::File file = folder.getChildFile(juce::String(name) + ".png");
    // A FileOutputStream appends to an existing file, so an earlier snapshot has to be removed
    // before the new one is written.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    if (stream.openedOk())
        juce::PNGImageFormat().writeImageToStream(image, stream);
    return image;
}

void EditorTest::SetUp()
{
    initialiseGui();
    applyTheme(false);
    setSetting("language", "en");
    setSetting("hrtfFile", "");
    // No window of a test asks the network for a new version unless the test says so.
    setSetting("updateCheck", "0");
}

void EditorTest::TearDown()
{
    // Windows local to a test body are already gone here. These values outlive them and would
    // otherwise leak into the next test.
    applyTheme(false);
    uiLanguage.store(0);
    juce::Desktop::getInstance().setGlobalScaleFactor(1.0f);
}

struct HeldParses::State
{
    // Guards both containers below, which the test thread and the job threads use at the same
    // time.
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::string> held;
    std::map<std::string, int> arrived;
};

HeldParses::HeldParses() : state(std::make_shared<State>())
{
    // The hook keeps only a weak reference, so a call after the object has gone returns at once.
    // The lock inside takes a strong one, which keeps the mutex alive for a job still waking up.
    setParseJobStartHook(
        [weak = std::weak_ptr<State>(state)](const std::string& path)
        {
            const std::shared_ptr<State> s = weak.lock();
            if (s == nullptr)
                return;
            std::unique_lock lock(s->mutex);
            // Counted before the wait, so a test can see that a held job has arrived while it is
            // still blocked.
            ++s->arrived[path];
            s->changed.notify_all();
            // Waiting gives up the mutex, so hold, release and arrivals stay usable. A path that
            // is not held passes without waiting.
            s->changed.wait(lock, [&] { return s->held.count(path) == 0; });
        });
}

HeldParses::~HeldParses()
{
    {
        // An empty set satisfies every waiting job. The inner scope then frees the mutex, which
        // those jobs need in order to leave.
        const std::lock_guard lock(state->mutex);
        state->held.clear();
        state->changed.notify_all();
    }
    setParseJobStartHook(nullptr);
}

void HeldParses::hold(const std::string& path)
{
    const std::lock_guard lock(state->mutex);
    state->held.insert(path);
}

void HeldParses::release(const std::string& path)
{
    const std::lock_guard lock(state->mutex);
    state->held.erase(path);
    // All paths share one condition variable, so every waiter is woken and checks its own path
    // again.
    state->changed.notify_all();
}

int HeldParses::arrivals(const std::string& path) const
{
    const std::lock_guard lock(state->mutex);
    const auto found = state->arrived.find(path);
    return found == state->arrived.end() ? 0 : found->second;
}

bool runUntilJobsAreDone(std::chrono::milliseconds timeout)
{
    // A result handled at the end may start the next stage (an analysis its render and mix report): done only
    // once no job runs after the messages have been handled.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto idle = [] { return BackgroundJobRegistry::processWide().running() == 0; };
    while (true)
    {
        // All rounds share one time budget. A deadline passed by 10 ms gives -10, which is raised
        // to 0 for the wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (!runMessageLoopUntil(idle, std::max(left, std::chrono::milliseconds(0))))
            return false;
        // On a loaded machine 20 ms may pass before the last hand-back is handled: it is handled here first.
        handleWaitingMessages(deadline);
        runMessageLoopFor(std::chrono::milliseconds(20));
        handleWaitingMessages(deadline);
        if (idle())
            return true;
    }
}

bool openFileAndWait(QuillonAudioProcessorEditor& editor, const std::filesystem::path& path)
{
    const juce::File file(juce::String(path.string()));
    EditorInspection::loadFile(editor, file);
    // The name is waited for first, then the jobs; if the name never appears, the second wait is
    // skipped.
    return runMessageLoopUntil([&] { return EditorInspection::loadedFileName(editor) == file.getFileName(); },
                               std::chrono::milliseconds(10000)) &&
           runUntilJobsAreDone();
}

void clickInspectorRow(QuillonAudioProcessorEditor& editor, int row)
{
    juce::TreeView& tree = EditorInspection::inspectorTree(editor);
    juce::TreeViewItem* item = tree.getItemOnRow(row);
    // A failed assertion leaves only this function, not the test that called it.
    ASSERT_NE(item, nullptr);
    juce::Component* content = tree.getViewport()->getViewedComponent();
    ASSERT_NE(content, nullptr);
    // The item's position spans its open sub-items too: its own row is the top of it.
    const juce::Rectangle<int> position = item->getItemPosition(false);
    // The rows' own components let the clicks through to the tree's content, as the framework's hit test does.
    const juce::Point<float> at(static_cast<float>(position.getX() + 10),
                                static_cast<float>(position.getY() + item->getItemHeight() / 2));
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    // The events go straight to the tree's content in its own coordinates, so the system pointer
    // plays no part. A row at y 40 with height 20 is clicked at y 50.
    content->mouseDown(juce::MouseEvent(source, at, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f,
                                        0.0f, content, content, now, at, now, 1, false));
    content->mouseUp(juce::MouseEvent(source, at, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, content,
                                      content, now, at, now, 1, false));
    EXPECT_TRUE(item->isSelected());
}

int tabIndexOf(const juce::TabbedComponent& tabs, const juce::Component* page)
{
    for (int index = 0; index < tabs.getNumTabs(); ++index)
        if (tabs.getTabContentComponent(index) == page)
            return index;
    return -1;
}

juce::StringArray tabNames(const juce::TabbedComponent& tabs)
{
    return tabs.getTabNames();
}

juce::String glyphText(const juce::GlyphArrangement& glyphs)
{
    juce::String text;
    for (const juce::PositionedGlyph& glyph : glyphs)
        text += juce::String::charToString(glyph.getCharacter());
    return text;
}
} // namespace quillon::testing
