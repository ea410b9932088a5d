/*
 * Runs editor components in a test process by pumping JUCE's message loop by hand, calling their
 * mouse and key handlers directly, and painting them into images that can be probed.
 * `initialisePageBench` has to come first, since painting, events and timers need the GUI and a
 * message thread. `PageTest` keeps a parent window and a list of mounted pages in step with the
 * global theme and language. The text checks paint a component once, then walk its children and
 * compare their colours and bounds with that image. Fixture records are built once per path and
 * shared by later callers.
 */
#include "views/support/page_bench.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <typeinfo>
#include <map>
#include <thread>

#include "editor/theme.h"
#include "editor/theme_switch.h"
#include "editor/ui_language.h"
#include "support/virtual_display.h"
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

// Later calls build nothing but still make the calling thread the message thread, so a fixture can
// call this for each case.
void initialisePageBench()
{
    if (framework == nullptr)
    {
        reportXErrorsWithoutEndingTheProcess();
        framework = new juce::ScopedJuceInitialiser_GUI();
    }
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

// The clock is read only between messages, so one slow message can overrun the timeout. The
// condition is tested before the clock, so a zero timeout still succeeds when it already holds.
bool pumpMessagesUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        // The condition is tested once more, because it may have come true between the loop's test
        // and this reading of the clock.
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        // False means that the queue was empty; the short sleep keeps the wait from spinning while
        // timers and other threads produce new messages.
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void pumpMessagesFor(std::chrono::milliseconds duration)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    // The condition is the deadline itself, so the doubled timeout is just a backstop: 5 ms of
    // pumping gets a limit of 10 ms. A duration of zero returns before any message is dispatched.
    pumpMessagesUntil([deadline] { return std::chrono::steady_clock::now() >= deadline; }, duration * 2);
}

const PageRecords& pageRecords(const std::string& relativePath)
{
    // The records sit behind pointers in a map that is never emptied, so a returned reference
    // stays valid when other files are added. The cache has no lock: call this from one thread.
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
        // An analysis that carries an error, instead of a null pointer, lets a page read the
        // record without a check. `parsed`, `tracks` and `structure` keep their default values on
        // this path.
        AudioAnalysis none;
        none.error = "no metadata";
        records.analysis = std::make_shared<const AudioAnalysis>(std::move(none));
        // What the window holds for such a file: an empty spatial record, never none.
        records.spatial = std::make_shared<const SpatialAnalysis>();
        return records;
    }
    // Parsing comes first because the structure check, the spatial record, the audio analysis and
    // the track table all read its result.
    records.parsed = parseAdmXml(*records.adm);
    records.structure = checkAdmStructure(records.parsed);
    records.spatial = std::make_shared<const SpatialAnalysis>(buildSpatialAnalysis(records.parsed, 0.1f));
    auto analysis = std::make_shared<AudioAnalysis>(analyseAudio(records.path, *records.adm, &records.parsed, {}));
    // The channel count comes from the audio when its analysis succeeded, else from the track
    // count in the metadata, so the table is built even when the audio could not be analysed. The
    // analysis is moved into the record only after this read.
    records.tracks = buildTrackTable(*records.adm, records.parsed,
                                     analysis->ok ? analysis->channels : int(records.adm->chnaTrackCount));
    records.analysis = std::move(analysis);
    return records;
}

// The root is held by reference and must outlive the driver. The pressed and hovered components
// are held by `SafePointer`, which turns null if a handler deletes them.
PointerDriver::PointerDriver(juce::Component& rootComponent) : root(rootComponent) {}

// Needs a pressed component. Both points are converted from root coordinates on each call, so they
// stay right if the component moves during the gesture: with the component at (100, 50), root
// point (110, 60) becomes (10, 10).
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
    // No component is found outside the root, for example; the root then takes the gesture itself.
    juce::Component* hit = root.getComponentAt(position);
    pressed = hit != nullptr ? hit : &root;
    downPosition = position;
    downTime = juce::Time::getCurrentTime();
    downModifiers = modifiers;
    dragged = false;
    lastPosition = position;
    // The fields above are set first because `eventAt` reads them. The handler is called directly,
    // so listeners added with `addMouseListener` do not hear the event.
    pressed->mouseDown(eventAt(position, modifiers));
}

void PointerDriver::dragTo(juce::Point<float> position)
{
    if (pressed == nullptr)
        return;
    // Once the pointer has been more than 2 px from the press point the gesture stays a drag:
    // going 3 px away and back to 1 px still counts.
    dragged = dragged || position.getDistanceFrom(downPosition) > 2.0f;
    lastPosition = position;
    pressed->mouseDrag(eventAt(position, downModifiers));
}

void PointerDriver::release()
{
    if (pressed == nullptr)
        return;
    // The mouse buttons are taken out of the modifiers, while keys such as shift stay as they were
    // at the press.
    pressed->mouseUp(eventAt(lastPosition, downModifiers.withoutMouseButtons()));
    pressed = nullptr;
}

// The press point equals the current point and the click count is 0, so a handler sees a plain
// move with no drag distance.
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
    // Exit is sent before enter, each in the receiving component's own coordinates. If the old
    // component has been deleted, its pointer is null and no exit is sent.
    if (hovered != hit)
    {
        if (hovered != nullptr)
            hovered->mouseExit(moveEventFor(*hovered, position));
        hovered = hit;
        hit->mouseEnter(moveEventFor(*hit, position));
    }
    // This field is shared with the press gesture, so a hover between `press` and `release` also
    // moves the point of release.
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
    // At least one step is made, so the drag reaches `to` even when `steps` is zero or negative.
    // From (0, 0) to (80, 0) in 8 steps, x goes 10, 20 and so on to 80.
    for (int i = 1; i <= std::max(steps, 1); ++i)
        dragTo(from + (to - from) * (float(i) / float(std::max(steps, 1))));
    release();
}

bool pressKey(juce::Component& component, const juce::KeyPress& key)
{
    // The handler is called without keyboard focus, and a key it does not use is not passed on to
    // the parents.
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
    // Lets pending asynchronous updates change the component before it is painted.
    pumpMessagesFor(std::chrono::milliseconds(5));
    // On the theme's background, as the editor shows a page (components that paint no background stay legible).
    const juce::Image painted = component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
    juce::Image image(juce::Image::ARGB, painted.getWidth(), painted.getHeight(), true, juce::SoftwareImageType());
    {
        // The block ends the drawing context before the image is encoded.
        juce::Graphics g(image);
        g.fillAll(ThemeColours::background);
        g.drawImageAt(painted, 0, 0);
    }
    const juce::File folder = juce::File(QUILLON_SNAPSHOT_DIR).getChildFile(page);
    folder.createDirectory();
    const juce::File file = folder.getChildFile(state + ".png");
    // `FileOutputStream` appends to an existing file, so an old picture has to go first.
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
    // The extremes start inverted so that the first matching pixel sets all four. `right` and
    // `bottom` are inclusive, hence the + 1 below: ink from x = 3 to x = 7 is 5 wide.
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
        // The strict comparison keeps the earlier candidate on a tie. For pixel (10, 0, 0), black
        // is at distance 100 and (30, 0, 0) at 400, so black wins. Alpha plays no part.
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
    window.setLookAndFeel(&lookAndFeel);
    window.setSize(8000, 8000);
    // The theme and language are globals that outlast a case, so the window's record starts from
    // what is in force now; `useLook` then switches only what differs.
    windowLight = lightTheme;
    windowLanguage = uiLanguage.load();
    useLook(false, 0);
}

void PageTest::TearDown()
{
    // Comes before the list is cleared, so that pages still alive get their texts updated too.
    useLook(false, 0);
    mounted.clear();
}

void PageTest::useLook(bool light, int language)
{
    // Both the window's record and the global are compared, since code under test may change the
    // global by itself. If the window is dark but `lightTheme` has become true, asking for dark
    // still runs the switch, with false as its second argument.
    const bool themeChanges = light != windowLight || light != lightTheme;
    const bool languageChanges = language != windowLanguage || language != uiLanguage.load();
    if (languageChanges)
    {
        uiLanguage.exchange(language);
        windowLanguage = language;
    }
    if (themeChanges)
    {
        switchTheme(light, light != windowLight, lookAndFeel, window, {});
        windowLight = light;
    }
    // Runs after both switches, so one call per page sees the new language and colours. The null
    // test matters because `updateTexts` refers to its page by reference and must not run once the
    // page is gone.
    if (themeChanges || languageChanges)
        for (const MountedPage& page : mounted)
            if (page.page != nullptr && page.updateTexts)
                page.updateTexts();
}

void PageTest::mountPage(juce::Component& page, int width, int height, std::function<void()> updateTexts)
{
    if (page.getParentComponent() != &window)
        window.addChildComponent(page);
    page.setLookAndFeel(&lookAndFeel); // as the editor gives each of its pages
    page.setVisible(true); // hit tests find only visible components
    page.setSize(width, height);
    // Mounting a page again, say at another size, must not add a second entry, or its texts would
    // be updated twice per switch. The entry of a deleted page is null and matches no new page.
    const bool known = std::any_of(mounted.begin(), mounted.end(), [&](const MountedPage& m) { return m.page == &page; });
    if (!known)
        mounted.push_back({&page, std::move(updateTexts)});
    pumpMessagesFor(std::chrono::milliseconds(2));
}

namespace
{
// Relative luminance as WCAG defines it: channels are made linear, then weighted. The weights add
// up to 1, so black gives 0 and white 1. Alpha is ignored.
double relativeLuminance(juce::Colour colour)
{
    auto linear = [](float channel)
    { return channel <= 0.03928f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.getFloatRed()) + 0.7152 * linear(colour.getFloatGreen()) +
           0.0722 * linear(colour.getFloatBlue());
}

/** The contrast ratio of two opaque colours, 1 (the same) to 21 (black and white). */
double contrastRatio(juce::Colour a, juce::Colour b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    // The order of the arguments does not matter, and the 0.05 keeps black from dividing by zero:
    // white on black is 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/** The most frequent colour of the area: what the text of a box is drawn on. */
juce::Colour commonestColour(const juce::Image& image, juce::Rectangle<int> area)
{
    // Exact colours are counted, so the blended edge pixels of glyphs spread over many entries
    // while a flat background gathers in one. An empty area gives a transparent colour.
    std::map<juce::uint32, int> counts;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[image.getPixelAt(x, y).getARGB()];
    const auto best =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return best == counts.end() ? juce::Colour() : juce::Colour(best->first);
}

/** Whether the text, laid out as the look-and-feel draws a label (fitted on as many lines as the height holds),
    needs neither cutting nor squeezing. */
bool labelTextFits(const juce::Label& label)
{
    const juce::Font font = label.getLookAndFeel().getLabelFont(const_cast<juce::Label&>(label));
    const juce::Rectangle<int> area = label.getBorderSize().subtractedFrom(label.getLocalBounds());
    // Whole lines only, and at least one: a 40 px high area with a 15 px font holds 2.
    const int lines = std::max(1, static_cast<int>(static_cast<float>(area.getHeight()) / font.getHeight()));
    const float width = static_cast<float>(area.getWidth()) + 0.5f;
    const juce::String text = label.getText();
    // Text that cannot wrap has to fit the width in one piece, and a line break in it counts as
    // not fitting.
    if (lines == 1 || !text.containsChar(' '))
        return !text.containsChar('\n') && font.getStringWidthFloat(text) <= width;
    juce::AttributedString attributed(text);
    attributed.setFont(font);
    attributed.setWordWrap(juce::AttributedString::byWord);
    juce::TextLayout layout;
    layout.createLayout(attributed, width);
    if (layout.getNumLines() > lines)
        return false;
    // The line count does not reveal a single line wider than the area, such as one long word, so
    // each width is checked as well.
    for (int i = 0; i < layout.getNumLines(); ++i)
        if (layout.getLine(i).getLineBoundsX().getLength() > width)
            return false;
    return true;
}

/** The part of the child that shows within the root: its bounds clipped by every parent up to the root. */
juce::Rectangle<int> visiblePart(juce::Component& root, juce::Component& child)
{
    // Everything is in root coordinates. A 20 px high child at y = 90 inside a 100 px high parent
    // shows just 10 px; one scrolled right out of view gives an empty rectangle.
    juce::Rectangle<int> visible = root.getLocalArea(&child, child.getLocalBounds());
    for (juce::Component* parent = child.getParentComponent(); parent != nullptr && parent != &root;
         parent = parent->getParentComponent())
        visible = visible.getIntersection(root.getLocalArea(parent, parent->getLocalBounds()));
    return visible.getIntersection(root.getLocalBounds());
}

/** A name for the failure messages: the component's own, else its type, with its text. */
std::string describe(juce::Component& component, const juce::String& text)
{
    const juce::String name = component.getName().isNotEmpty() ? component.getName()
                                                              : juce::String(typeid(component).name());
    return (name + " \"" + text + "\"").toStdString();
}

// Checks the descendants of `component`, not the component itself. The image must be the root's
// snapshot at scale 1, so that root coordinates are also pixel coordinates.
void checkTexts(juce::Component& root, juce::Component& component, const juce::Image& image,
                const std::string& where, bool fits)
{
    // Below 2:1 a text reads only with effort; the dimmest texts of both palettes stay above it.
    constexpr double legibleContrast = 2.0;
    for (juce::Component* child : component.getChildren())
    {
        // Skips the whole subtree, since children of a hidden or empty component do not show
        // either.
        if (!child->isVisible() || child->getWidth() <= 0 || child->getHeight() <= 0)
            continue;
        const juce::Rectangle<int> visible = visiblePart(root, *child);
        // A label being edited is passed over here; the text editor it then holds is a child and
        // is reached by the recursion.
        if (auto* label = dynamic_cast<juce::Label*>(child); label != nullptr && label->getText().isNotEmpty() &&
                                                              !label->isBeingEdited() && !visible.isEmpty())
        {
            const juce::Colour background = commonestColour(image, visible);
            const juce::Colour text = label->findColour(juce::Label::textColourId)
                                          .withMultipliedAlpha(label->isEnabled() ? 1.0f : 0.5f);
            // The text is blended onto the background first because `contrastRatio` ignores alpha.
            // White at half alpha on black becomes mid grey, with a contrast a little over 5
            // instead of 21.
            const double contrast = contrastRatio(background.overlaidWith(text), background);
            EXPECT_GE(contrast, legibleContrast) << where << ": " << describe(*label, label->getText()) << " drawn "
                                                 << text.toDisplayString(true) << " on "
                                                 << background.toDisplayString(true);
            // The fit is judged only for a label that shows whole, not for one clipped by a parent
            // or the root.
            if (fits && visible == root.getLocalArea(label, label->getLocalBounds()))
            {
                EXPECT_TRUE(labelTextFits(*label)) << where << ": " << describe(*label, label->getText())
                                                   << " does not fit in " << label->getWidth() << " x "
                                                   << label->getHeight() << " px";
            }
        }
        else if (auto* editor = dynamic_cast<juce::TextEditor*>(child);
                 editor != nullptr && editor->getText().isNotEmpty() && visible.getWidth() > 6 &&
                 visible.getHeight() > 6)
        {
            // Leaves out 3 px on each side so that the outline is not taken for text; the size
            // test above guarantees at least 1 px inside.
            const juce::Rectangle<int> inside = visible.reduced(3);
            const juce::Colour background = commonestColour(image, inside);
            // The text colour is measured from the pixels here, by the one that stands out most.
            // It starts at 1, the lowest ratio, so a box whose text cannot be told from its
            // background fails.
            double strongest = 1.0;
            for (int y = inside.getY(); y < inside.getBottom(); ++y)
                for (int x = inside.getX(); x < inside.getRight(); ++x)
                    strongest = std::max(strongest, contrastRatio(image.getPixelAt(x, y), background));
            EXPECT_GE(strongest, legibleContrast)
                << where << ": " << describe(*editor, editor->getText().substring(0, 40)) << " on "
                << background.toDisplayString(true);
        }
        checkTexts(root, *child, image, where, fits);
    }
}
} // namespace

juce::Image expectReadableTexts(juce::Component& component, const std::string& page, const std::string& state)
{
    const juce::Image image = snapshot(component, page, state);
    // No messages run between the snapshot and this check, so the bounds of the children still
    // match the painted pixels.
    checkTexts(component, component, image, page + " " + state, false);
    return image;
}

juce::Image expectLegibleTexts(juce::Component& component, const std::string& page, const std::string& state)
{
    const juce::Image image = snapshot(component, page, state);
    checkTexts(component, component, image, page + " " + state, true);
    return image;
}
} // namespace quillon::testing
