// The time bar: its time text, range and cursor clamping, the texts in both languages, its layout, and a drag of
// the slider through the slider's own mouse handlers reaching onSeek.

#include "views/programme/time_bar.h"

#include <cmath>
#include <limits>
#include <vector>

#include "editor/ui_language.h"
#include "views/support/page_bench.h"

using namespace quillon;
using quillon::testing::PageTest;

namespace
{
// Checks the time bar through what it shows: the fixture finds the caption, value label and slider
// by their child index, and the tests read text, bounds and values from them. The time text is a
// static function, so it is tested without a bar. The other tests build a bar, give it a range
// with setRange and a cursor with setTime, then compare the three children. onSeek is the way out:
// it must stay silent when code sets the range or time, and fire when the pointer moves the
// slider.
class TimeBarTest : public PageTest
{
  protected:
    // The children in the order the time bar builds them.
    static juce::Label& caption(TimeBar& bar) { return dynamic_cast<juce::Label&>(*bar.getChildComponent(0)); }
    // The reference form of dynamic_cast throws std::bad_cast when the child at this index has
    // another type, so a changed build order stops the test instead of comparing the wrong
    // component.
    static juce::Label& valueLabel(TimeBar& bar) { return dynamic_cast<juce::Label&>(*bar.getChildComponent(1)); }
    static juce::Slider& slider(TimeBar& bar) { return dynamic_cast<juce::Slider&>(*bar.getChildComponent(2)); }

    static std::string label(TimeBar& bar) { return valueLabel(bar).getText().toStdString(); }
};

TEST_F(TimeBarTest, TimeTextRoundsToTheTenthBeforeSplittingMinutes)
{
    struct Case
    {
        double seconds;
        int language;
        const char* text;
    };
    // Rounding comes first: 119.97 becomes 120.0 and then splits into 2 minutes and 0.0 s.
    // Splitting first would leave 1 minute and 59.97 s, which prints as 1:60.0. Negative, NaN and
    // infinite times give the zero text, with the decimal sign of the language.
    const Case cases[] = {
        {0.0, 0, "0:00.0"},
        {59.96, 0, "1:00.0"}, // not "0:60.0"
        {119.97, 0, "2:00.0"},
        {125.0, 0, "2:05.0"},
        {65.5, 0, "1:05.5"},
        {600.0, 0, "10:00.0"},
        {-3.0, 0, "0:00.0"},
        {std::numeric_limits<double>::quiet_NaN(), 0, "0:00.0"},
        {std::numeric_limits<double>::infinity(), 0, "0:00.0"},
        {65.5, 1, "1:05,5"},
        {59.96, 1, "1:00,0"},
        {-3.0, 1, "0:00,0"},
    };
    for (const Case& test : cases)
    {
        // timeText takes no language argument and reads this global, so it has to be stored before
        // the call.
        uiLanguage.store(test.language);
        EXPECT_EQ(TimeBar::timeText(test.seconds).toStdString(), test.text)
            << test.seconds << (test.language == 1 ? " (French)" : "");
    }
}

TEST_F(TimeBarTest, StartsWithoutARangeAndExplainsWhy)
{
    TimeBar bar;
    mount(bar, 400, 24);
    EXPECT_FALSE(slider(bar).isEnabled());
    EXPECT_EQ(slider(bar).getMinimum(), 0.0);
    // Without a programme the slider still spans one 0.01 step, so its minimum and maximum differ
    // even while it is disabled.
    EXPECT_DOUBLE_EQ(slider(bar).getMaximum(), 0.01);
    EXPECT_EQ(label(bar), "--:--");
    EXPECT_EQ(caption(bar).getText(), "Time");
    EXPECT_EQ(slider(bar).getTooltip(), "No timeline yet: the audio analysis gives the programme duration.");

    // The language changes after the bar was built, so updateTexts has to replace both the caption
    // and the tooltip.
    useLook(false, 1);
    bar.updateTexts();
    EXPECT_EQ(caption(bar).getText(), "Temps");
    // The accented letters need fromUTF8, because juce::String's plain char constructor expects
    // ASCII.
    EXPECT_EQ(slider(bar).getTooltip(),
              juce::String::fromUTF8("Pas encore de durée : l'analyse audio donne la durée du programme."));
    quillon::testing::expectLegibleTexts(bar, "time_bar", "no_range_french");

    bar.setTime(30.0);
    EXPECT_EQ(bar.getTime(), 0.0) << "no range: setTime changes nothing";
    EXPECT_EQ(label(bar), "--:--");
}

TEST_F(TimeBarTest, RangeAndTimeAreClampedWithoutCallingOnSeek)
{
    struct Step
    {
        const char* what;
        std::function<void(TimeBar&)> action;
        bool enabled;
        double time;
        const char* label;
    };
    // The steps run on one bar, so each expected time depends on the row before: 125 falls to 100
    // when the end does, then to 10 in the range 2 to 10, and 5 rises to 8 when the start moves
    // there. The label shows the absolute end, not the length: 2 to 10 reads 0:10.0. Inserting or
    // moving a row changes the rows after it.
    const Step steps[] = {
        {"range 0 to 125", [](TimeBar& b) { b.setRange(0.0, 125.0); }, true, 0.0, "0:00.0 / 2:05.0"},
        {"time inside", [](TimeBar& b) { b.setTime(65.5); }, true, 65.5, "1:05.5 / 2:05.0"},
        {"time before the start", [](TimeBar& b) { b.setTime(-3.0); }, true, 0.0, "0:00.0 / 2:05.0"},
        {"time after the end", [](TimeBar& b) { b.setTime(500.0); }, true, 125.0, "2:05.0 / 2:05.0"},
        {"shorter range clamps the time", [](TimeBar& b) { b.setRange(0.0, 100.0); }, true, 100.0, "1:40.0 / 1:40.0"},
        {"range starting above 0", [](TimeBar& b) { b.setRange(2.0, 10.0); }, true, 10.0, "0:10.0 / 0:10.0"},
        {"absolute time", [](TimeBar& b) { b.setTime(5.0); }, true, 5.0, "0:05.0 / 0:10.0"},
        {"time below a later start", [](TimeBar& b) { b.setRange(8.0, 20.0); }, true, 8.0, "0:08.0 / 0:20.0"},
        {"a time that is no number", [](TimeBar& b) { b.setTime(std::nan("")); }, true, 8.0, "0:08.0 / 0:20.0"},
        {"an end that is no number", [](TimeBar& b) { b.setRange(0.0, std::nan("")); }, false, 0.0, "--:--"},
        {"range again", [](TimeBar& b) { b.setRange(0.0, 30.0); }, true, 0.0, "0:00.0 / 0:30.0"},
        {"empty range", [](TimeBar& b) { b.setRange(0.0, 0.0); }, false, 0.0, "--:--"},
        {"reversed range", [](TimeBar& b) { b.setRange(5.0, 3.0); }, false, 5.0, "--:--"},
    };

    TimeBar bar;
    mount(bar, 400, 24);
    int seeks = 0;
    bar.onSeek = [&seeks](double) { ++seeks; };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.action(bar);
        // A JUCE slider can send its change message asynchronously; running the message loop lets
        // a late one reach onSeek and be counted.
        quillon::testing::pumpMessagesFor(std::chrono::milliseconds(2));
        EXPECT_EQ(slider(bar).isEnabled(), step.enabled);
        EXPECT_DOUBLE_EQ(bar.getTime(), step.time);
        // The clamp matters for a disabled bar: after the reversed range the bar reports 5.0,
        // while the slider can only hold a value within its own limits.
        EXPECT_DOUBLE_EQ(slider(bar).getValue(),
                         std::clamp(step.time, slider(bar).getMinimum(), slider(bar).getMaximum()));
        EXPECT_EQ(label(bar), step.label);
        EXPECT_EQ(slider(bar).getTooltip().isEmpty(), step.enabled);
    }
    EXPECT_EQ(seeks, 0);
    EXPECT_DOUBLE_EQ(slider(bar).getInterval(), 0.01);
}

TEST_F(TimeBarTest, FrenchLabelUsesTheDecimalComma)
{
    // Set before the bar exists, so the label must come out in French without a call to
    // updateTexts.
    useLook(false, 1);
    TimeBar bar;
    mount(bar, 400, 24);
    bar.setRange(0.0, 125.0);
    EXPECT_EQ(label(bar), "0:00,0 / 2:05,0");
}

TEST_F(TimeBarTest, LayoutKeepsCaptionAndLabelWidthsAndA6PixelGap)
{
    struct Case
    {
        int width;
        juce::Rectangle<int> caption, value, slider;
    };
    // At 400 the label starts at 400 - 130 = 270 and the slider ends 6 px earlier, at 264. At 185
    // the label starts at 55, and 55 - 6 lies left of the caption's edge at 52, so the slider's
    // width stops at 0. At 100 the label shrinks to the 48 px left over, and at 30 the caption
    // takes the whole width.
    const Case cases[] = {
        {400, {0, 0, 52, 24}, {270, 0, 130, 24}, {52, 0, 212, 24}},
        {185, {0, 0, 52, 24}, {55, 0, 130, 24}, {52, 0, 0, 24}},
        {100, {0, 0, 52, 24}, {52, 0, 48, 24}, {52, 0, 0, 24}},
        {30, {0, 0, 30, 24}, {30, 0, 0, 24}, {30, 0, 0, 24}},
    };
    TimeBar bar;
    for (const Case& test : cases)
    {
        bar.setSize(test.width, 24);
        EXPECT_EQ(caption(bar).getBounds(), test.caption) << test.width;
        EXPECT_EQ(valueLabel(bar).getBounds(), test.value) << test.width;
        EXPECT_EQ(slider(bar).getBounds(), test.slider) << test.width;
    }
}

TEST_F(TimeBarTest, DraggingTheSliderSeeks)
{
    TimeBar bar;
    mount(bar, 400, 24);
    bar.setRange(0.0, 100.0);
    std::vector<double> seeks;
    bar.onSeek = [&seeks](double t) { seeks.push_back(t); };

    // The slider spans x 52 to 264 of the bar; its track is inset by the thumb's room on both sides.
    quillon::testing::PointerDriver pointer(bar);
    pointer.press({60.0f, 12.0f});
    EXPECT_EQ(pointer.target(), &slider(bar));
    pointer.dragTo({100.0f, 12.0f});
    // 158 is halfway between 52 and 264, so a range of 0 to 100 should give about 50.
    pointer.dragTo({158.0f, 12.0f});
    quillon::testing::snapshot(bar, "time_bar", "dragging_dark");
    pointer.release();

    // Fatal on purpose, since back() below needs at least one element.
    ASSERT_FALSE(seeks.empty());
    for (std::size_t i = 1; i < seeks.size(); ++i)
        EXPECT_GE(seeks[i], seeks[i - 1]);
    EXPECT_NEAR(seeks.back(), 50.0, 3.0) << "the middle of the slider";
    EXPECT_DOUBLE_EQ(bar.getTime(), seeks.back());
    EXPECT_EQ(label(bar), (TimeBar::timeText(seeks.back()) + " / 1:40.0").toStdString());

    useLook(true, 0);
    quillon::testing::expectReadableTexts(bar, "time_bar", "at_middle_light");
}
} // namespace
