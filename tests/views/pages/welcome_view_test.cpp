// The welcome page: which stored recent paths it lists, the logo or logotype band for the page's height, the open
// button in the drop zone, the drop zone's look under hover and a drag, clicks through the page's own handlers,
// the room a long file name takes, and snapshots of the named states.

#include "views/pages/welcome_view.h"

#include <fstream>

#include <sys/stat.h>

#include "editor/theme.h"
#include "editor/ui_language.h"
#include "views/support/page_bench.h"

#include "support/scoped_environment.h"
#include "support/temporary_folder.h"

using namespace quillon;
using quillon::testing::PageTest;
using quillon::testing::PointerDriver;

namespace
{
/** Files of the recent list in a folder of their own; `path(name)` is the full path of one. */
class RecentFolder
{
  public:
    // Every entry made here ends in .wav but is no regular file: a directory, a FIFO and a link to
    // a device. They tell a page that checks for a regular file from one that looks at the
    // extension or at mere existence.
    RecentFolder()
    {
        std::filesystem::create_directory(folder.path() / "a folder.wav");
        ::mkfifo((folder.path() / "a fifo.wav").c_str(), 0600);
        // The type check follows the link, so this entry counts as a device, whereas a link to a
        // plain file counts as that file.
        std::filesystem::create_symlink("/dev/null", folder.path() / "a device.wav");
    }

    std::string path(const std::string& name) const { return (folder.path() / name).string(); }

    /** Writes a small file and returns its full path. */
    std::string write(const std::string& name) const
    {
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before its path is returned. A second call with the same name truncates the
        // file and writes it again.
        std::ofstream(folder.path() / name) << "RIFF";
        return path(name);
    }

    const std::filesystem::path& root() const { return folder.path(); }

  private:
    // Built before the constructor body runs, which creates its entries inside this folder.
    quillon::testing::TemporaryFolder folder;
};

// Order and empty strings pass through unchanged: dropping entries is left to the page under test.
juce::StringArray pathsOf(const std::vector<std::string>& paths)
{
    juce::StringArray array;
    for (const std::string& path : paths)
        array.add(juce::String(path));
    return array;
}

// Just the last path component is kept, so the expected lists need not know where the temporary
// folder lies.
std::vector<std::string> namesOf(const WelcomeView& page)
{
    std::vector<std::string> names;
    for (const juce::File& file : page.getRecentFiles())
        names.push_back(file.getFileName().toStdString());
    return names;
}

// GoogleTest builds a new fixture for each test, so lists, files and hover state from one test do
// not reach the next.
class WelcomeViewTest : public PageTest
{
  protected:
    // Tests call this repeatedly on the one page to go through several sizes, while the list given
    // earlier stays in place.
    void show(int width, int height) { mount(page, width, height); }

    /** Five existing files, as a list of full paths. */
    void giveFiveFiles()
    {
        std::vector<std::string> paths;
        for (const char* name : {"Mix_A.wav", "Mix_B.wav", "Mix_C.wav", "Mix_D.wav", "Mix_E.wav"})
            paths.push_back(files.write(name));
        // A repeated call rewrites the same five paths, so loops may call this on each pass.
        page.setRecentFiles(pathsOf(paths));
    }

    // Declared before the page, so the page is destroyed first and the files outlive it.
    RecentFolder files;
    WelcomeView page;
};

TEST_F(WelcomeViewTest, KeepsTheFirstFiveExistingFilesGivenFromTheRoot)
{
    // A relative name and one under "~" both name real files here: only a path from the root counts.
    const juce::File previousFolder = juce::File::getCurrentWorkingDirectory();
    // The working folder belongs to the whole process, which is why the earlier one is remembered
    // and set again at the end of the test.
    juce::File(juce::String(files.root().string())).setAsCurrentWorkingDirectory();
    const quillon::testing::ScopedEnvironmentVariable home("HOME", files.root().string());
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav", "g.wav"})
        files.write(name);
    // Checked first because the home-relative case could otherwise pass for the wrong reason: a
    // page that expanded "~" would also list nothing if the file were not there.
    ASSERT_TRUE(juce::File("~/a.wav").existsAsFile());
    std::filesystem::create_symlink(files.path("a.wav"), files.path("a link.wav"));

    struct Case
    {
        const char* what;
        std::vector<std::string> paths;
        std::vector<std::string> listed;
    };
    // In the first case nine entries come in and four drop out: two missing files, the relative
    // b.wav and the folder. f.wav is the ninth entry and still gets the fifth row, so the limit
    // counts files kept and not entries read. In the case with a sixth file nothing drops out
    // earlier, and f.wav is left off.
    const Case cases[] = {
        {"seven stored, two missing, with a relative path and a folder",
         {files.path("a.wav"), files.path("gone 1.wav"), "b.wav", files.path("c.wav"), files.path("a folder.wav"),
          files.path("d.wav"), files.path("gone 2.wav"), files.path("e.wav"), files.path("f.wav")},
         {"a.wav", "c.wav", "d.wav", "e.wav", "f.wav"}},
        {"a FIFO and a device cannot be opened: left out, a link to a file kept",
         {files.path("a fifo.wav"), files.path("a device.wav"), files.path("a link.wav"), files.path("b.wav")},
         {"a link.wav", "b.wav"}},
        {"a sixth existing file is left out",
         {files.path("a.wav"), files.path("b.wav"), files.path("c.wav"), files.path("d.wav"), files.path("e.wav"),
          files.path("f.wav")},
         {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"}},
        {"the order given is kept", {files.path("g.wav"), files.path("a.wav")}, {"g.wav", "a.wav"}},
        {"home-relative and relative paths", {"~/a.wav", "./b.wav", "c.wav", "", files.path("d.wav")}, {"d.wav"}},
        {"nothing stored", {}, {}},
    };
    // The page is sized once, before the loop, so the row and heading checks also need
    // setRecentFiles() to lay the page out anew by itself.
    show(1000, 700);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        page.setRecentFiles(pathsOf(c.paths));
        EXPECT_EQ(namesOf(page), c.listed);
        ASSERT_EQ(page.getRowBounds().size(), static_cast<int>(c.listed.size())) << "one row per file";
        EXPECT_EQ(page.getRecentHeader().isEmpty(), c.listed.empty()) << "a heading only above files";
        // Rows are 28 apart and the first one touches the heading: the fifth starts 4 x 28 = 112
        // below it.
        for (int row = 0; row < page.getRowBounds().size(); ++row)
            EXPECT_EQ(page.getRowBounds()[row].getY(), page.getRecentHeader().getBottom() + 28 * row);
    }
    // Tests that run later in this process would otherwise resolve relative names in a temporary
    // folder.
    previousFolder.setAsCurrentWorkingDirectory();
}

TEST_F(WelcomeViewTest, NoRecentFilesCentresTheLogoAndTheDropZoneAlone)
{
    show(1000, 700);
    page.setRecentFiles({});
    EXPECT_TRUE(page.getRecentHeader().isEmpty());
    EXPECT_TRUE(page.getRowBounds().isEmpty());
    // The logo band, the gap of 24 and the drop zone, centred in the page less its margins.
    const float top = page.getLogoArea().getY();
    const float bottom = page.getDropZone().getBottom();
    EXPECT_FLOAT_EQ(page.getDropZone().getY(), page.getLogoArea().getBottom() + 24.0f);
    // The margins are 16 above and below and 24 at each side, so the middle lies at 334 + 16 = 350
    // down and 476 + 24 = 500 across. As opposite margins are equal, that is the page's own
    // centre.
    EXPECT_NEAR((top + bottom) / 2.0f, (700.0f - 32.0f) / 2.0f + 16.0f, 0.01f);
    EXPECT_FLOAT_EQ(page.getDropZone().getCentreX(), (1000.0f - 48.0f) / 2.0f + 24.0f);
}

TEST_F(WelcomeViewTest, ShortPagesShowTheLogotypeTallOnesTheLargeLogo)
{
    giveFiveFiles();
    struct Case
    {
        int width, height;
        bool recentFiles;
        bool large;
    };
    // Height alone does not decide. Without recent files 560 is enough for the large logo, while
    // with five files 620 is not, because the heading and rows take their share of the height. The
    // last case is tall but narrow: 320 less two margins of 24 leaves 272, under the least logo
    // width of 300, so the logotype is shown.
    const Case cases[] = {
        {1000, 400, false, false}, {1000, 620, true, false}, {560, 360, true, false},  {1000, 560, false, true},
        {1000, 700, true, true},   {1000, 900, false, true}, {1600, 1200, true, true}, {320, 900, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) +
                     (c.recentFiles ? " with" : " without"));
        if (c.recentFiles)
            giveFiveFiles();
        else
            page.setRecentFiles({});
        show(c.width, c.height);
        EXPECT_EQ(page.showsLargeLogo(), c.large);
        const juce::Rectangle<float> logo = page.getLogoArea();
        if (c.large)
        {
            EXPECT_GE(logo.getWidth(), 300.0f);
            EXPECT_LE(logo.getWidth(), 360.0f);
            // The height follows from the width: at the full 360 the logo is 360 x 1103 / 1200 =
            // 330.9 high.
            EXPECT_NEAR(logo.getHeight() / logo.getWidth(), 1103.0f / 1200.0f, 1e-4f) << "the image's proportions";
            EXPECT_FLOAT_EQ(logo.getCentreX(), page.getDropZone().getCentreX());
        }
        else
        {
            EXPECT_FLOAT_EQ(logo.getHeight(), 34.0f) << "a band of 34 above the drop zone";
            const juce::Rectangle<float> logotype = page.logotypeBounds();
            EXPECT_FLOAT_EQ(logotype.getHeight(), 22.0f);
            // The logotype is scaled to its height of 22, which makes it about 227.6 wide. Sharing
            // its centre with the band of 34 leaves 6 above and below it.
            EXPECT_NEAR(logotype.getWidth(), 1200.0f * 22.0f / 116.0f, 1e-3f);
            EXPECT_EQ(logotype.getCentre(), logo.getCentre());
        }
        // The gap is the same under either form of the logo, so the zone's top follows the bottom
        // of the band.
        EXPECT_FLOAT_EQ(page.getDropZone().getY(), logo.getBottom() + 24.0f);
    }
}

TEST_F(WelcomeViewTest, OpenButtonSitsInTheDropZonesBottomBand)
{
    struct Case
    {
        int height;
        int zoneHeight;
    };
    // Pages tall enough for the whole zone, and pages so short that the zone itself is cut.
    const Case cases[] = {{700, 132}, {400, 132}, {160, 70}, {120, 30}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        show(800, c.height);
        // The zone is kept in floats and the button in whole pixels, so the zone is rounded before
        // the two are compared.
        const juce::Rectangle<int> zone = page.getDropZone().toNearestInt();
        const juce::Rectangle<int> button = page.getOpenButton().getBounds();
        ASSERT_EQ(zone.getHeight(), c.zoneHeight);
        EXPECT_EQ(button.getWidth(), 220);
        EXPECT_EQ(button.getHeight(), 32);
        EXPECT_EQ(button.getCentreX(), zone.getCentreX());
        const int band = std::min(zone.getHeight(), 54);
        // The button is centred in a band of up to 54 at the zone's bottom, which leaves (54 - 32)
        // / 2 = 11 under it. In the zone of 30 the band is 30 as well and the offset is -2 / 2 =
        // -1, so the button keeps its height and reaches one pixel past the zone at top and
        // bottom.
        EXPECT_EQ(button.getY(), zone.getBottom() - band + (band - 32) / 2);
        if (c.zoneHeight == 132)
        {
            EXPECT_EQ(button.getBottom(), zone.getBottom() - 11);
        }
    }
}

TEST_F(WelcomeViewTest, DragOverChangesTheHeadlineHoverOnlyTheFillAndBorder)
{
    show(1000, 700);
    PointerDriver pointer(page);
    // 20 below the zone's top is clear of the button's band, which starts 132 - 54 = 78 down, so
    // the pointer is over the zone itself.
    const juce::Point<float> inZone = page.getDropZone().getTopLeft() + juce::Point<float>(30.0f, 20.0f);
    // Inside the page but within its margins of 24 and 16, where neither the zone nor a row can
    // lie.
    const juce::Point<float> outside(5.0f, 5.0f);
    const juce::Colour highlight = ThemeColours::accent.withAlpha(static_cast<juce::uint8>(0x1a));

    struct Case
    {
        const char* state;
        bool hover, drag;
        int language;
        const char* headline;
    };
    // The states are mixed so that each effect can be told from the other: a drag without hover, a
    // hover without drag, and both, where the drag decides the headline.
    const Case cases[] = {
        {"plain", false, false, 0, "Drag an ADM file here"},
        {"hovered", true, false, 0, "Drag an ADM file here"},
        {"dragged over", false, true, 0, "Drop to open"},
        {"dragged over and hovered", true, true, 0, "Drop to open"},
        {"plain, French", false, false, 1, "Glissez un fichier ADM ici"},
        {"hovered, French", true, false, 1, "Glissez un fichier ADM ici"},
        {"dragged over, French", false, true, 1, "Déposez pour ouvrir"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        // There is no updateTexts() after the change of language, so dropZoneLook() has to give
        // the headline in the current language each time it is asked.
        useLook(false, c.language);
        // Hover and drag are both set on each pass, also to their off state, so that no case
        // inherits anything from the one before.
        pointer.hover(c.hover ? inZone : outside);
        page.setDragOver(c.drag);
        EXPECT_EQ(page.isDropZoneHovered(), c.hover);
        const WelcomeView::DropZoneLook look = page.dropZoneLook();
        const bool lit = c.hover || c.drag;
        EXPECT_EQ(look.fill, lit ? highlight : ThemeColours::panel);
        EXPECT_EQ(look.border, lit ? ThemeColours::accent : ThemeColours::outline.brighter(0.25f));
        // The French headlines hold bytes beyond ASCII, so they are wrapped as UTF-8 instead of
        // being passed to juce::String as a plain char pointer.
        EXPECT_EQ(look.headline, juce::String(juce::CharPointer_UTF8(c.headline)));
        EXPECT_EQ(look.headlineColour, c.drag ? ThemeColours::accent : ThemeColours::text);
        // The cursor follows the hover alone: a drag over the zone lights it up but leaves the
        // normal cursor.
        EXPECT_EQ(page.getMouseCursor(), c.hover ? juce::MouseCursor(juce::MouseCursor::PointingHandCursor)
                                                 : juce::MouseCursor(juce::MouseCursor::NormalCursor));
    }

    // The border of the plain zone is the outline lightened by a quarter, each channel 255 - (255 - c) x 0.8.
    page.setDragOver(false);
    pointer.hover(outside);
    const juce::Colour outline = ThemeColours::outline;
    const juce::Colour border = page.dropZoneLook().border;
    // brighter(0.25f) divides the distance to white by 1.25, hence the factor 0.8: a channel at 55
    // would become 255 - 200 x 0.8 = 95. The cast drops the fraction.
    for (const auto& [channel, lifted] :
         {std::pair{outline.getRed(), border.getRed()}, std::pair{outline.getGreen(), border.getGreen()},
          std::pair{outline.getBlue(), border.getBlue()}})
        EXPECT_EQ(lifted, static_cast<juce::uint8>(255 - (255 - channel) * 0.8f));
}

TEST_F(WelcomeViewTest, HoverFollowsTheRowsAndSurvivesALayoutUntilTheNextMove)
{
    giveFiveFiles();
    show(1000, 700);
    PointerDriver pointer(page);
    pointer.hover(page.getRowBounds()[2].getCentre().toFloat());
    EXPECT_EQ(page.getHoveredRow(), 2);
    EXPECT_FALSE(page.isDropZoneHovered());
    EXPECT_EQ(page.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::PointingHandCursor));

    // The resize comes without any pointer event, so the index is kept even though the rows may
    // now lie elsewhere. The next move works it out again.
    page.setSize(1000, 760);
    EXPECT_EQ(page.getHoveredRow(), 2) << "kept over a layout";
    pointer.hover(page.getRecentHeader().getCentre().toFloat());
    EXPECT_EQ(page.getHoveredRow(), -1) << "the heading is no row";
    EXPECT_EQ(page.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));

    // The pointer goes back onto a row first so that leaving has something to clear; from the
    // heading the index would already be -1.
    pointer.hover(page.getRowBounds()[0].getCentre().toFloat());
    pointer.leave();
    EXPECT_EQ(page.getHoveredRow(), -1);
    EXPECT_FALSE(page.isDropZoneHovered());
}

TEST_F(WelcomeViewTest, ClicksReachTheRowTheZoneOrNothing)
{
    giveFiveFiles();
    show(1000, 700);
    // The geometry is read after show() and stays valid through the loop, since no case changes
    // the page's size or list.
    const juce::Rectangle<float> zone = page.getDropZone();
    const juce::Rectangle<int> lastRow = page.getRowBounds().getLast();
    const juce::Point<float> inZone = zone.getTopLeft() + juce::Point<float>(30.0f, 20.0f);

    struct Case
    {
        const char* where;
        std::function<void(PointerDriver&)> gesture;
        const char* recentFile; // nullptr: none
        int opens;
    };
    // A click needs press and release at one place: the two drags start in the zone and yet
    // neither open a file nor pick the row they end on. The button lies within the zone, so its
    // case also shows that one click there opens once and not twice.
    const Case cases[] = {
        {"a row", [&](PointerDriver& p) { p.click(page.getRowBounds()[1].getCentre().toFloat()); }, "Mix_B.wav", 0},
        {"the last row's far end",
         [&](PointerDriver& p) {
             // A rectangle's right edge is exclusive, so right - 1 is the last column of the row.
             // Adding 0.0f turns the whole number into a float, which the braces would not accept
             // without a conversion.
             p.click({static_cast<float>(lastRow.getRight() - 1), lastRow.getCentreY() + 0.0f});
         },
         "Mix_E.wav", 0},
        {"the drop zone", [&](PointerDriver& p) { p.click(inZone); }, nullptr, 1},
        {"the open button", [&](PointerDriver& p) { p.click(page.getOpenButton().getBounds().getCentre().toFloat()); },
         nullptr, 1},
        {"a drag inside the zone", [&](PointerDriver& p) { p.drag(inZone, inZone + juce::Point<float>(60.0f, 10.0f)); },
         nullptr, 0},
        {"a drag ending on a row",
         [&](PointerDriver& p) { p.drag(inZone, page.getRowBounds()[0].getCentre().toFloat()); }, nullptr, 0},
        {"the heading", [&](PointerDriver& p) { p.click(page.getRecentHeader().getCentre().toFloat()); }, nullptr, 0},
        {"below the last row",
         [&](PointerDriver& p) {
             p.click({lastRow.getCentreX() + 0.0f, lastRow.getBottom() + 4.0f});
         },
         nullptr, 0},
        {"beside the zone",
         [&](PointerDriver& p) {
             p.click({zone.getX() - 6.0f, zone.getCentreY()});
         },
         nullptr, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        int opens = 0;
        std::vector<std::string> picked;
        // The receivers refer to this pass's own counters, so they are set anew for each case.
        // Each call is recorded, which makes a doubled callback fail as well as a missing one.
        page.onOpen = [&opens] { ++opens; };
        page.onRecentFile = [&picked](const juce::File& file) { picked.push_back(file.getFileName().toStdString()); };
        PointerDriver pointer(page);
        c.gesture(pointer);
        // Anything posted to the message loop gets time to arrive before the calls are counted.
        quillon::testing::pumpMessagesFor(std::chrono::milliseconds(5));
        EXPECT_EQ(opens, c.opens);
        EXPECT_EQ(picked,
                  c.recentFile != nullptr ? std::vector<std::string>{c.recentFile} : std::vector<std::string>{});
    }

    // Without receivers a click does nothing at all.
    page.onOpen = nullptr;
    // Clearing both also drops the receivers of the last pass, whose counters no longer exist.
    page.onRecentFile = nullptr;
    PointerDriver(page).click(page.getRowBounds()[0].getCentre().toFloat());
    PointerDriver(page).click(inZone);
}

TEST_F(WelcomeViewTest, ALongNameLeavesAThirdOfTheRowToItsFolder)
{
    // 184 characters are wider than two thirds of the row at either width, yet fit the limit of
    // 255 bytes that common file systems set for a name.
    const std::string longName = std::string(180, 'n') + ".wav";
    page.setRecentFiles(pathsOf({files.write("short.wav"), files.write(longName)}));
    for (const int width : {1000, 560})
    {
        SCOPED_TRACE(width);
        show(width, 700);
        for (int index = 0; index < 2; ++index)
        {
            const juce::Rectangle<int> row = page.getRowBounds()[index];
            const WelcomeView::RowText text = page.rowText(index);
            const int available = row.getWidth() - 8;
            EXPECT_EQ(text.name.getX(), row.getX() + 8);
            EXPECT_EQ(text.name.getY(), row.getY());
            EXPECT_EQ(text.name.getHeight(), row.getHeight());
            EXPECT_LE(text.name.getWidth(), 2 * available / 3);
            EXPECT_EQ(text.folder.getX(), text.name.getRight() + 12);
            // The name starts 8 into the row, the folder follows after a gap of 12 and ends 8
            // before the row's right edge. In a row of 608, available is 600: a long name gets 400
            // and the folder 600 - 400 - 12 - 8 = 180.
            EXPECT_EQ(text.folder.getWidth(), available - text.name.getWidth() - 12 - 8);
        }
        EXPECT_EQ(page.rowText(1).name.getWidth(), 2 * (page.getRowBounds()[1].getWidth() - 8) / 3)
            << "the long name is cut at two thirds";
        EXPECT_LT(page.rowText(0).name.getWidth(), 120) << "a short name takes only its own width";
    }
    // An index past the list gives empty bounds.
    EXPECT_TRUE(page.rowText(2).name.isEmpty()) << "no third row";
}

TEST_F(WelcomeViewTest, SnapshotsOfTheNamedStates)
{
    for (const bool light : {false, true})
        for (const int language : {0, 1})
            for (const bool recent : {false, true})
            {
                const std::string name = std::string(light ? "light_" : "dark_") + (language == 1 ? "fr" : "en") +
                                         (recent ? "_recent_files" : "_no_recent_files");
                SCOPED_TRACE(name);
                useLook(light, language);
                if (recent)
                    giveFiveFiles();
                else
                    page.setRecentFiles({});
                // Called after useLook(), so that the texts are taken in the language just chosen
                // before the picture is made.
                page.updateTexts();
                show(1000, 700);
                EXPECT_TRUE(page.showsLargeLogo());
                quillon::testing::snapshot(page, "welcome", name);
            }

    // The loop ends in the light theme and French; the pictures below are in the dark theme and
    // English.
    useLook(false, 0);
    page.updateTexts();
    giveFiveFiles();
    show(1000, 700);
    PointerDriver pointer(page);
    pointer.hover(page.getRowBounds()[1].getCentre().toFloat());
    quillon::testing::snapshot(page, "welcome", "row_hovered");
    pointer.hover(page.getDropZone().getTopLeft() + juce::Point<float>(30.0f, 20.0f));
    quillon::testing::snapshot(page, "welcome", "zone_hovered");
    // The pointer is still over the zone, so this picture shows drag and hover together.
    page.setDragOver(true);
    quillon::testing::snapshot(page, "welcome", "dragged_over");
    // Drag and hover are both cleared so that the short page is pictured in its plain state.
    page.setDragOver(false);
    pointer.leave();
    show(900, 420);
    EXPECT_FALSE(page.showsLargeLogo());
    quillon::testing::snapshot(page, "welcome", "short_page_logotype");
    useLook(true, 1);
    page.updateTexts();
    quillon::testing::expectLegibleTexts(page, "welcome", "short_page_logotype_light_fr");
}
} // namespace
