#pragma once

// The bench that every page test of the editor runs on (tests/views/programme/ and tests/views/pages/).
//
// - `PageTest` is the GoogleTest fixture: it starts the framework's GUI once per program (the tests run under a
//   virtual display, `xvfb-run -a`), puts each case in the dark theme and English, and restores them after it.
//   `mount(page, w, h)` puts a page into the bench's window (a component holding the fixture's
//   `QuillonLookAndFeel`) with that look-and-feel and a size, as the editor holds its tabs' pages; `useLook(light, language)` switches
//   the theme and the language the way the editor's own switches do: the window's theme steps (`switchTheme`:
//   palette, look-and-feel colours, recoloured overrides, a look-and-feel change through the window), then each
//   mounted page's `updateTexts`, as the editor's `updateTexts` calls them. Pages are not put on the desktop:
//   everything is painted by the software renderer, no window and no GPU needed.
// - `expectReadableTexts(page, state)` snapshots a page and checks every label and text box it shows: its text
//   stands out from what it is drawn on; `expectLegibleTexts` also checks that a label's text fits its bounds
//   without being cut or squeezed.
// - `pageRecords(relativePath)` builds, once per program, the real records of a fixture file through the landed
//   readers: `AdmData`, `ParsedAdm`, the track table, `SpatialAnalysis` (threshold 0.1), the structure findings
//   and `analyseAudio`, as the editor's parse and analysis jobs make them. Skip a test whose file is absent with
//   `QUILLON_REQUIRE_FIXTURE(testing::fixturePath(...))`.
// - `PointerDriver` presses, drags, releases and hovers through a component's own mouse handlers (the deepest
//   child under the point gets the event, in its own coordinates), `pressKey` sends a key to a component's
//   `keyPressed`.
// - `pumpMessagesUntil` / `pumpMessagesFor` run the message loop, bounded, for asynchronous updates, timers and
//   repaints.
// - `snapshot(component, page, state)` paints a component with `createComponentSnapshot` and writes it as
//   <build>/snapshots/<page>/<state>.png, printing the path for a reviewer to open; the image is returned for
//   probes. Check values, not pixels; probe pixels only where the geometry does not depend on text (accent bars,
//   bar fills, thumbs), with `nearestOf` to name the theme colour a pixel is closest to.

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include "engine/audio_analysis.h"
#include "model/adm_data.h"
#include "model/parsed_adm.h"
#include "model/spatial_analysis.h"
#include "model/track_table.h"
#include "qc/qc_report.h"
#include "views/programme/look_and_feel.h"

#include "support/fixtures.h"

namespace quillon::testing
{
/** Starts the framework's GUI for the whole program, once; the calling thread becomes the message thread. */
void initialisePageBench();

/** Runs the message loop until the condition holds or the time is up; true when it held. */
bool pumpMessagesUntil(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

/** Runs the message loop for that long (pending repaints, asynchronous calls, timers). */
void pumpMessagesFor(std::chrono::milliseconds duration);

/** The real records of a fixture file, as the editor holds them once the file is opened and analysed. */
struct PageRecords
{
    std::string path;
    std::optional<AdmData> adm;
    ParsedAdm parsed;
    std::vector<TrackRow> tracks;
    std::shared_ptr<const SpatialAnalysis> spatial;
    QcReport structure;
    std::shared_ptr<const AudioAnalysis> analysis;
};

/** The records of a file below the fixtures folder, built on first use and kept for the program's life. A file
    without metadata keeps an empty `adm`, and its analysis says "no metadata". */
const PageRecords& pageRecords(const std::string& relativePath);

/** Sends synthetic mouse events through the components' own handlers. Positions are in the coordinates of the
    root component given to `press`; the deepest visible child under the press point receives the whole gesture. */
class PointerDriver
{
  public:
    explicit PointerDriver(juce::Component& root);

    void press(juce::Point<float> position, juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier);
    void dragTo(juce::Point<float> position);
    /** Releases where the pointer last was. */
    void release();

    /** Moves the pointer without a button to the point: the deepest visible child there gets mouseMove (after
        mouseExit of the one it was over before, if another, and its own mouseEnter). */
    void hover(juce::Point<float> position);
    /** The pointer leaves the root: the component it was over gets mouseExit. */
    void leave();

    /** Press, release. */
    void click(juce::Point<float> position);
    /** Press at `from`, drag in `steps` even steps to `to`, release. */
    void drag(juce::Point<float> from, juce::Point<float> to, int steps = 8);

    /** The component that received the last press (null before one). */
    juce::Component* target() const noexcept { return pressed.getComponent(); }

  private:
    juce::MouseEvent eventAt(juce::Point<float> rootPosition, juce::ModifierKeys modifiers) const;
    juce::MouseEvent moveEventFor(juce::Component& component, juce::Point<float> rootPosition) const;

    juce::Component& root;
    juce::Component::SafePointer<juce::Component> pressed;
    juce::Component::SafePointer<juce::Component> hovered;
    juce::Point<float> downPosition;
    juce::Point<float> lastPosition;
    juce::Time downTime;
    juce::ModifierKeys downModifiers;
    bool dragged = false;
};

/** A mouse event at a point of the component, pressed there at the same moment, with that many clicks: for calling
    a component's own mouse handlers directly (hover, wheel, double click). */
juce::MouseEvent mouseEventAt(juce::Component& component, juce::Point<float> position, int clicks = 1);

/** Sends a key to the component's own key handler; true when it used the key. */
bool pressKey(juce::Component& component, const juce::KeyPress& key);

/** Paints the component as it shows, over the theme's background, and writes it as
    <snapshot folder>/<page>/<state>.png; prints the path. */
juce::Image snapshot(juce::Component& component, const std::string& page, const std::string& state);

/** An image of that size, fully transparent, drawn by the software renderer: paint one routine into it alone. */
juce::Image transparentImage(int width, int height);

/** The smallest rectangle holding every pixel whose alpha is above the threshold; empty when there is none. */
juce::Rectangle<int> inkBounds(const juce::Image& image, int alphaAbove = 128);

/** Which of the candidate colours the pixel is nearest to (red, green and blue distance); -1 for no candidates. */
int nearestOf(juce::Colour pixel, std::initializer_list<juce::Colour> candidates);

/** Starts the GUI before anything of a fixture is built (the look-and-feel member reads the installed fonts). */
struct PageBenchStarted
{
    PageBenchStarted() { initialisePageBench(); }
};

/** The fixture of the page tests: GUI started, dark theme and English at the start of each case and restored at
    its end, a look-and-feel for the pages under test. */
class PageTest : public ::testing::Test, private PageBenchStarted
{
  protected:
    void SetUp() override;
    void TearDown() override;

    /** Switches the theme and the language for this case as the editor's switches do (nothing when both are
        in force): the window's theme steps, then the `updateTexts` of every page mounted and still alive. */
    void useLook(bool light, int language);

    /** Puts the page into the bench's window, visible (not on the desktop) and at that size, as a tab of the
        editor shows it, then lets pending messages run. A page with an `updateTexts` gets it called on every
        switch of `useLook`. */
    template <typename Page>
    void mount(Page& page, int width, int height)
    {
        std::function<void()> updateTexts;
        if constexpr (requires { page.updateTexts(); })
            updateTexts = [&page] { page.updateTexts(); };
        mountPage(page, width, height, std::move(updateTexts));
    }

    QuillonLookAndFeel lookAndFeel;

  private:
    void mountPage(juce::Component& page, int width, int height, std::function<void()> updateTexts);

    struct MountedPage
    {
        juce::Component::SafePointer<juce::Component> page;
        std::function<void()> updateTexts;
    };
    /** Holds the mounted pages with the look-and-feel, as the editor holds its tabs. */
    juce::Component window;
    std::vector<MountedPage> mounted;
    /** The theme the window last showed, whatever was applied since. */
    bool windowLight = false;
    int windowLanguage = 0;
};

/** Checks every visible label and text box of the component as it paints now (snapshot <page>/<state>): its
    text stands out from the pixels it is drawn on. Returns the snapshot. */
juce::Image expectReadableTexts(juce::Component& component, const std::string& page, const std::string& state);

/** The same, and every label's text fits its text area on the lines it has, neither cut nor squeezed. */
juce::Image expectLegibleTexts(juce::Component& component, const std::string& page, const std::string& state);
} // namespace quillon::testing
