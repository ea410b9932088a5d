/*
 * Holds the state of the loudness page and lays it out as a row of controls above three blocks:
 * file, graph and live readings. The setters store what they are given and request a repaint,
 * limited to the graph for the playhead and to the live block for the readings. The sliders and
 * applyProfile write to the same profile and then report through onProfileChanged. Controls
 * changed from code are set without notification, so that they do not call back into the page. A
 * new analysis drops the render, so setRender has to follow setAnalysis.
 */
#include "views/programme/loudness_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "editor/theme.h"
#include "editor/ui_language.h"
#include "engine/binaural_calibration.h"
#include "views/programme/label_lines.h"

namespace quillon
{
namespace
{
/** The slider style and text box width the controls row wants for a slider space. */
struct SliderStyle
{
    juce::Slider::SliderStyle style;
    int textBoxWidth;
};

// At 380 each slider gets 190 px, which leaves 100 px of track beside a 90 px text box. Below that
// the bar style is used, where the value is shown over the slider itself and takes no room from
// it.
SliderStyle sliderStyleFor(int sliderSpace)
{
    if (sliderSpace < 380)
        return {juce::Slider::LinearBar, 200};
    return {juce::Slider::LinearHorizontal, 90};
}

void applySliderStyle(juce::Slider& slider, SliderStyle wanted)
{
    // resized calls this on every pass; leaving early avoids setting up the text box again while
    // the style stays the same.
    if (slider.getSliderStyle() == wanted.style)
        return;
    slider.setSliderStyle(wanted.style);
    slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, wanted.textBoxWidth, 22);
}
} // namespace

LoudnessView::LoudnessView()
{
    profile.monitoringLayout.clear();

    // List ids start at 1 because 0 means that nothing is selected. In that case the index is -1,
    // which applyProfile rejects.
    profileBox.onChange = [this] { applyProfile(profileBox.getSelectedId() - 1); };
    addAndMakeVisible(profileBox);

    for (juce::Label* label : {&profileLabel, &targetLabel, &maxLabel})
    {
        label->setColour(juce::Label::textColourId, ThemeColours::textDim);
        addAndMakeVisible(*label);
    }

    // The pointer to member tells the shared callback which limit of the profile its slider edits.
    // Capturing the slider by reference is sound because it is a member of the page and owns the
    // callback.
    const auto setUpSlider = [this](juce::Slider& slider, double low, double high, double step, const char* suffix,
                                    float DeliveryProfile::*limit)
    {
        slider.setSliderStyle(juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, slider.getTextBoxWidth(), slider.getTextBoxHeight());
        slider.setRange(low, high, step);
        slider.setTextValueSuffix(suffix);
        slider.onValueChange = [this, &slider, limit]
        {
            // The profile is updated before the listener runs, so the listener reads the new
            // limit.
            profile.*limit = static_cast<float>(slider.getValue());
            repaint();
            if (onProfileChanged)
                onProfileChanged();
        };
        addAndMakeVisible(slider);
    };
    setUpSlider(targetSlider, -30.0, -10.0, 0.5, " LUFS", &DeliveryProfile::maxIntegratedLufs);
    setUpSlider(maxSlider, -6.0, 0.0, 0.1, " dBTP", &DeliveryProfile::maxTruePeakDbtp);

    resetLiveButton.onClick = [this]
    {
        if (onResetLive)
            onResetLive();
    };
    addAndMakeVisible(resetLiveButton);

    liveMeteringToggle.setToggleState(true, juce::dontSendNotification);
    liveMeteringToggle.onClick = [this]
    {
        if (onLiveMeteringChanged)
            onLiveMeteringChanged(liveMeteringToggle.getToggleState());
    };
    // Added hidden; setLive shows it once a snapshot reports that live metering is available.
    addChildComponent(liveMeteringToggle);

    // Fills the profile list, which has to happen before an entry can be selected.
    updateTexts();
    profileBox.setSelectedId(1, juce::dontSendNotification);
    applyProfile(0);
}

LoudnessView::~LoudnessView() = default;

void LoudnessView::setAnalysis(std::shared_ptr<const AudioAnalysis> newAnalysis)
{
    analysis = std::move(newAnalysis);
    // The render belongs to the analysis being replaced, so it must not be shown beside the new
    // one.
    render = nullptr;
    statusText.clear();
    repaint();
}

void LoudnessView::setRender(std::shared_ptr<const MixRender> newRender)
{
    render = std::move(newRender);
    repaint();
}

void LoudnessView::setRenderMeasuring(bool measuring)
{
    if (measuring == renderMeasuring)
        return;
    renderMeasuring = measuring;
    repaint();
}

bool LoudnessView::isFullMixMeasuring() const noexcept
{
    // A usable render outweighs the flag: once one is present the answer is false, even while
    // measuring is still set. A failed render counts as none.
    return !(render != nullptr && render->ok) && renderMeasuring;
}

void LoudnessView::setStatusText(const juce::String& text)
{
    statusText = text;
    repaint();
}

void LoudnessView::setPlayheadTime(double seconds)
{
    playheadTime = seconds;
    repaintArea(graphArea);
}

void LoudnessView::clear()
{
    analysis = nullptr;
    render = nullptr;
    statusText.clear();
    playheadTime = -1.0;
    repaint();
}

void LoudnessView::setLive(const LiveMeterSnapshot& snapshot)
{
    // The switch takes 148 px from the controls when visible, so showing or hiding it calls for a
    // new layout.
    if (snapshot.available != liveMeteringToggle.isVisible())
    {
        liveMeteringToggle.setVisible(snapshot.available);
        resized();
    }
    // Set without notification, so that a state coming from the snapshot is not reported back
    // through onLiveMeteringChanged.
    liveMeteringToggle.setToggleState(snapshot.enabled, juce::dontSendNotification);

    // Plain float equality: a NaN reading never compares equal, so it repaints every time.
    const bool unchanged = snapshot.momentary == live.momentary && snapshot.shortTerm == live.shortTerm &&
                           snapshot.integrated == live.integrated && snapshot.loudnessRange == live.loudnessRange &&
                           snapshot.truePeak == live.truePeak && snapshot.channelCount == live.channelCount &&
                           snapshot.available == live.available && snapshot.enabled == live.enabled &&
                           snapshot.busDescription == live.busDescription;
    if (unchanged)
        return;
    live = snapshot;
    repaintArea(liveArea);
}

void LoudnessView::updateTexts()
{
    // Read before the list is cleared, since clearing also drops the selection. With nothing
    // selected the first profile is taken.
    int id = profileBox.getSelectedId();
    if (id < 2)
        id = 1;
    profileBox.clear(juce::dontSendNotification);
    const std::vector<DeliveryProfile> list = builtInDeliveryProfiles(uiLanguage.load());
    // The id comes from the position in the full list, so a skipped unnamed entry leaves a gap and
    // id - 1 remains a valid index into the list.
    for (size_t i = 0; i < list.size(); ++i)
        if (!list[i].name.empty())
            profileBox.addItem(toJuceString(list[i].name), static_cast<int>(i) + 1);
    profileBox.setSelectedId(id, juce::dontSendNotification);
    // Replaces the name alone; the limits the user has set are untouched by a change of language.
    if (static_cast<size_t>(id - 1) < list.size())
        profile.name = list[static_cast<size_t>(id - 1)].name;

    profileLabel.setText(localisedText("Profile", "Profil"), juce::dontSendNotification);
    targetLabel.setText(localisedText("Target LUFS", "Cible LUFS"), juce::dontSendNotification);
    maxLabel.setText(localisedText("Max dBTP", "Max dBTP"), juce::dontSendNotification);
    resetLiveButton.setButtonText(localisedText("Reset live", "Remettre à zéro"));
    liveMeteringToggle.setButtonText(localisedText("Live metering", "Mesure en direct"));
    liveMeteringToggle.setTooltip(
        localisedText("Turn real-time metering off: Quillon becomes a pure pass-through (A/B test)",
                      "Couper la mesure en temps réel : Quillon devient un simple passe-plat (test A/B)"));
    if (!getLocalBounds().isEmpty())
        resized(); // the captions' widths follow their texts
    repaint();
}

void LoudnessView::applyProfile(int index)
{
    const std::vector<DeliveryProfile> list = builtInDeliveryProfiles(uiLanguage.load());
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return;
    // Once the page holds a profile, the user's loudness limits survive a change of profile.
    const bool named = !profile.name.empty();
    // Copied before the profile is overwritten, as the limits are restored from it afterwards.
    const DeliveryProfile kept = profile;
    profile = list[static_cast<size_t>(index)];
    if (named)
    {
        profile.maxIntegratedLufs = kept.maxIntegratedLufs;
        profile.maxTruePeakDbtp = kept.maxTruePeakDbtp;
        profile.maxLoudnessRangeLu = kept.maxLoudnessRangeLu;
        profile.loudnessMarginLu = kept.loudnessMarginLu;
    }
    // The list shows the profile in force, so that a language switch renames the profile it holds.
    profileBox.setSelectedId(index + 1, juce::dontSendNotification);
    if (!getLocalBounds().isEmpty())
        resized(); // the list is as wide as the name it shows
    // Without notification the sliders do not run their own callbacks, so listeners hear of the
    // change once, at the end, when the profile is complete.
    targetSlider.setValue(profile.maxIntegratedLufs, juce::dontSendNotification);
    maxSlider.setValue(profile.maxTruePeakDbtp, juce::dontSendNotification);
    repaint();
    if (onProfileChanged)
        onProfileChanged();
}

juce::Rectangle<float> LoudnessView::plotArea(juce::Rectangle<float> graphBlock)
{
    // A block of 400 x 200 gives a plot of 292 x 144, with 54 px left and right, 34 above and 22
    // below. The 12 px are added after the inner limit, so a block lower than 68 px still has a
    // plot 12 px high.
    return {graphBlock.getX() + 54.0f, graphBlock.getY() + 34.0f, std::max(0.0f, graphBlock.getWidth() - 108.0f),
            std::max(0.0f, std::max(0.0f, graphBlock.getHeight() - 68.0f) + 12.0f)};
}

void LoudnessView::mouseDown(const juce::MouseEvent& event)
{
    if (analysis == nullptr || !analysis->ok)
        return;
    const juce::Rectangle<float> plot = plotArea(graphArea);
    const juce::Point<float> at = event.position;
    // Written as a negated test so that a coordinate that is not a number is turned away too. A
    // plot of zero width contains no point, so the division below never meets a zero width.
    if (!(at.x >= plot.getX() && at.x < plot.getRight() && at.y >= plot.getY() && at.y < plot.getBottom()))
        return;
    const double duration = analysis->durationSeconds;
    // With the plot starting at 64 and 300 px wide, a click at x = 139 in a file of 120 s gives 75
    // / 300 x 120 = 30 s.
    double t = (at.x - plot.getX()) / plot.getWidth() * duration;
    if (!std::isfinite(t))
        return;
    // The upper bound is held at zero or more because std::clamp requires it not to lie below the
    // lower one.
    t = std::clamp(t, 0.0, std::max(0.0, duration));
    if (onSeek)
        onSeek(t);
}

void LoudnessView::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int innerWidth = std::max(0, w - 20);
    const int rowHeight = std::min(26, std::max(0, h - 20));
    juce::Rectangle<int> row(10, 10, innerWidth, rowHeight);

    // Captions and the profile list as wide as their texts need in the language shown, within their limits.
    // The list's font is the look-and-feel's for its height; 40 px more for the arrow and the margins.
    const juce::Font listFont(std::min(16.0f, static_cast<float>(rowHeight) * 0.85f));
    const int profileText = static_cast<int>(std::ceil(listFont.getStringWidthFloat(profileBox.getText()))) + 40;
    const int profileNeeds = 52 + std::max(170, profileText) + 14;
    const int limitCaptions =
        std::max(78, labelTextWidth(targetLabel)) + 14 + std::max(64, labelTextWidth(maxLabel));
    const int toggleWidth = liveMeteringToggle.isVisible() ? 140 + 8 : 0;
    // On a narrow page the limits, and the live switch when it does not fit beside the profile's whole name,
    // take a second row.
    const bool toggleBelow = innerWidth < 96 + 8 + toggleWidth + profileNeeds;
    // This threshold is always above the one for toggleBelow, so whenever the switch moves down
    // the second row exists. With the shortest captions, a short profile name and no switch, the
    // limits move below an inner width of 104 + 236 + 156 + 160 = 656.
    const bool limitsBelow = innerWidth < 96 + 8 + toggleWidth + profileNeeds + limitCaptions + 160;
    int controlsBottom = 10 + rowHeight;
    juce::Rectangle<int> second;
    if (limitsBelow)
    {
        second = {10, controlsBottom + 6, innerWidth, std::min(rowHeight, std::max(0, h - 20 - rowHeight - 6))};
        controlsBottom = second.getBottom();
    }

    // Each slice is cut from what is left of the row and cannot exceed it, so the order decides
    // who goes short on a narrow page: the reset button is served first.
    resetLiveButton.setBounds(row.removeFromRight(96));
    row.removeFromRight(8);
    if (liveMeteringToggle.isVisible())
    {
        liveMeteringToggle.setBounds((toggleBelow ? second : row).removeFromRight(140));
        (toggleBelow ? second : row).removeFromRight(8);
    }
    profileLabel.setBounds(row.removeFromLeft(52));
    // On a shared row the list takes a quarter of the remaining width or the name's need, within
    // 170 to 290; with the limits moved below it may grow past 290 to show the whole name.
    const int profileWidth = limitsBelow ? std::min(row.getWidth(), std::max(170, profileText))
                                         : std::clamp(std::max(row.getWidth() / 4, profileText), 170, 290);
    profileBox.setBounds(row.removeFromLeft(profileWidth));
    row.removeFromLeft(14);
    if (limitsBelow)
        row = second;

    // The 156 px are the smallest captions and the gap between the limits, 78 + 14 + 64. Longer
    // captions are not deducted here, so the last slider gives up the difference.
    const int sliderSpace = std::max(row.getWidth() - 156, 160);
    const int half = sliderSpace / 2;
    const SliderStyle wanted = sliderStyleFor(sliderSpace);
    applySliderStyle(targetSlider, wanted);
    applySliderStyle(maxSlider, wanted);
    targetLabel.setBounds(row.removeFromLeft(std::max(78, labelTextWidth(targetLabel))));
    targetSlider.setBounds(row.removeFromLeft(half));
    row.removeFromLeft(14);
    maxLabel.setBounds(row.removeFromLeft(std::max(64, labelTextWidth(maxLabel))));
    maxSlider.setBounds(row.removeFromLeft(half));

    const float W = static_cast<float>(innerWidth);
    const float d = static_cast<float>(std::max(0, h - 10 - controlsBottom));
    // From here down, each gap is limited to the space left, so on a tiny page the blocks shrink
    // to zero instead of getting negative sizes.
    const float gap = std::min(d, 12.0f);
    const float top = static_cast<float>(controlsBottom) + gap;
    const float H = d - gap;
    const float liveWidth = std::min(W, std::min(0.32f * W, 380.0f));
    liveArea = {10.0f + W - liveWidth, top, liveWidth, H};
    const float columnWidth = W - liveWidth - std::min(W - liveWidth, 14.0f);
    // For H = 500 the file block gets min(240, 230) = 230, and after a gap of 14 the graph keeps
    // 256.
    const float fileHeight = std::min(H, std::min(0.48f * H, 230.0f));
    fileArea = {10.0f, top, columnWidth, fileHeight};
    const float graphGap = std::min(H - fileHeight, 14.0f);
    graphArea = {10.0f, top + fileHeight + graphGap, columnWidth, H - fileHeight - graphGap};
}

void LoudnessView::repaintArea(juce::Rectangle<float> area)
{
    const juce::Rectangle<int> whole(juce::roundToInt(area.getX()), juce::roundToInt(area.getY()),
                                     juce::roundToInt(area.getWidth()), juce::roundToInt(area.getHeight()));
    // The 4 px margin covers the rounding to whole pixels and strokes that reach slightly past the
    // block's edge.
    repaint(whole.expanded(4));
}
} // namespace quillon
