#include "views/support/page_bench.h"

#include <iostream>
#include <map>
#include <thread>

#include "editor/theme.h"
#include "editor/ui_language.h"
#include "qc/adm_structure_checks.h"

namespace juce
{
// The framework's own step of its message loop (what a modal loop runs); modal loops are not built here.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace quillon::testing
{
namespace
{
// Never shut down: the framework's singletons outlive every test, and the end of the process ends them. Held by a
// pointer the leak checker sees (an unused local static is optimised away, and its object reported as lost).
juce::ScopedJuceInitialiser_GUI* framework = nullptr;
} // namespace

void initialisePageBench()
{
    if (framework == nullptr)
        framework = new juce::ScopedJuceInitialiser_GUI();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

bool pumpMessagesUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void pumpMessagesFor(std::chrono::milliseconds duration)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    pumpMessagesUntil([deadline] { return std::chrono::steady_clock::now() >= deadline; }, duration * 2);
}

const PageRecords& pageRecords(const std::string& relativePath)
{
    static std::map<std::string, std::unique_ptr<PageRecords>> cache;
    auto& slot = cache[relativePath];
    if (slot)
        return *slot;

    slot = std::make_unique<PageRecords>();
    PageRecords& records = *slot;
    records.path = fixturePath(relativePath).string();
    records.adm = readAdmData(records.path);
    if (!records.adm)
    {
        AudioAnalysis none;
        none.error = "no metadata";
        records.analysis = std::make_shared<const AudioAnalysis>(std::move(none));
        return records;
    }
    records.parsed = parseAdmXml(*records.adm);
    records.structure = checkAdmStructure(records.parsed);
    records.spatial = std::make_shared<const SpatialAnalysis>(buildSpatialAnalysis(records.parsed, 0.1f));
    auto analysis = std::make_shared<AudioAnalysis>(analyseAudio(records.path, *records.adm, &records.parsed, {}));
    records.tracks = buildTrackTable(*records.adm, records.parsed,
                                     analysis->ok ? analysis->channels : int(records.adm->chnaTrackCount));
    records.analysis = std::move(analysis);
    return records;
}

PointerDriver::PointerDriver(juce::Component& rootComponent) : root(rootComponent) {}

juce::MouseEvent PointerDriver::eventAt(juce::Point<float> rootPosition, juce::ModifierKeys modifiers) const
{
    juce::Component* component = pressed.getComponent();
    const juce::Point<float> local = component->getLocalPoint(&root, rootPosition);
    const juce::Point<float> localDown = component->getLocalPoint(&root, downPosition);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), local, modifiers,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, component, component, juce::Time::getCurrentTime(),
                            localDown, downTime, 1, dragged);
}

void PointerDriver::press(juce::Point<float> position, juce::ModifierKeys modifiers)
{
    juce::Component* hit = root.getComponentAt(position);
    pressed = hit != nullptr ? hit : &root;
    downPosition = position;
    downTime = juce::Time::getCurrentTime();
    downModifiers = modifiers;
    dragged = false;
    lastPosition = position;
    pressed->mouseDown(eventAt(position, modifiers));
}

void PointerDriver::dragTo(juce::Point<float> position)
{
    if (pressed == nullptr)
        return;
    dragged = dragged || position.getDistanceFrom(downPosition) > 2.0f;
    lastPosition = position;
    pressed->mouseDrag(eventAt(position, downModifiers));
}

void PointerDriver::release()
{
    if (pressed == nullptr)
        return;
    pressed->mouseUp(eventAt(lastPosition, downModifiers.withoutMouseButtons()));
    pressed = nullptr;
}

juce::MouseEvent PointerDriver::moveEventFor(juce::Component& component, juce::Point<float> rootPosition) const
{
    const juce::Point<float> local = component.getLocalPoint(&root, rootPosition);
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), local, juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &component, &component, now, local, now, 0, false);
}

void PointerDriver::hover(juce::Point<float> position)
{
    juce::Component* hit = root.getComponentAt(position);
    if (hit == nullptr)
        hit = &root;
    if (hovered != hit)
    {
        if (hovered != nullptr)
            hovered->mouseExit(moveEventFor(*hovered, position));
        hovered = hit;
        hit->mouseEnter(moveEventFor(*hit, position));
    }
    lastPosition = position;
    hit->mouseMove(moveEventFor(*hit, position));
}

void PointerDriver::leave()
{
    if (hovered != nullptr)
        hovered->mouseExit(moveEventFor(*hovered, lastPosition));
    hovered = nullptr;
}

void PointerDriver::click(juce::Point<float> position)
{
    press(position);
    release();
}

void PointerDriver::drag(juce::Point<float> from, juce::Point<float> to, int steps)
{
    press(from);
    for (int i = 1; i <= std::max(steps, 1); ++i)
        dragTo(from + (to - from) * (float(i) / float(std::max(steps, 1))));
    release();
}

bool pressKey(juce::Component& component, const juce::KeyPress& key)
{
    return component.keyPressed(key);
}

juce::MouseEvent mouseEventAt(juce::Component& component, juce::Point<float> position, int clicks)
{
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, clicks,
                            false);
}

juce::Image snapshot(juce::Component& component, const std::string& page, const std::string& state)
{
    pumpMessagesFor(std::chrono::milliseconds(5));
    // On the theme's background, as the editor shows a page (components that paint no background stay legible).
    const juce::Image painted = component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
    juce::Image image(juce::Image::ARGB, painted.getWidth(), painted.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        g.fillAll(ThemeColours::background);
        g.drawImageAt(painted, 0, 0);
    }
    const juce::File folder = juce::File(QUILLON_SNAPSHOT_DIR).getChildFile(page);
    folder.createDirectory();
    const juce::File file = folder.getChildFile(state + ".png");
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat png;
    if (stream.openedOk() && png.writeImageToStream(image, stream))
        std::cout << "snapshot: " << file.getFullPathName() << std::endl;
    else
        ADD_FAILURE() << "cannot write " << file.getFullPathName();
    return image;
}

juce::Image transparentImage(int width, int height)
{
    return juce::Image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

juce::Rectangle<int> inkBounds(const juce::Image& image, int alphaAbove)
{
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > alphaAbove)
            {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>(left, top, right - left + 1, bottom - top + 1);
}

int nearestOf(juce::Colour pixel, std::initializer_list<juce::Colour> candidates)
{
    int best = -1;
    int bestDistance = 0;
    int index = 0;
    for (const juce::Colour& candidate : candidates)
    {
        const int dr = int(pixel.getRed()) - int(candidate.getRed());
        const int dg = int(pixel.getGreen()) - int(candidate.getGreen());
        const int db = int(pixel.getBlue()) - int(candidate.getBlue());
        const int distance = dr * dr + dg * dg + db * db;
        if (best < 0 || distance < bestDistance)
        {
            best = index;
            bestDistance = distance;
        }
        ++index;
    }
    return best;
}

void PageTest::SetUp()
{
    useLook(false, 0);
}

void PageTest::TearDown()
{
    useLook(false, 0);
}

void PageTest::useLook(bool light, int language)
{
    uiLanguage.store(language);
    applyTheme(light);
    applyPaletteToLookAndFeel(lookAndFeel);
}

void PageTest::mount(juce::Component& page, int width, int height)
{
    page.setLookAndFeel(&lookAndFeel);
    page.setVisible(true); // hit tests find only visible components
    page.setSize(width, height);
    pumpMessagesFor(std::chrono::milliseconds(2));
}
} // namespace quillon::testing
