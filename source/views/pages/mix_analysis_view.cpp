/*
 * Draws and lays out the page that shows a mix report above an immersive/stereo comparison panel.
 * State flows one way: the setters copy what they are given into members, and
 * `updateComparisonPanel` or `handReportToContent` turns those members into labels, button texts,
 * colours and visibility. Visibility then drives `resized`, which decides between one and two
 * button rows and whether the level boxes fit, and `paint` draws the card and boxes from the
 * resulting bounds. Clicks leave through callbacks and do not alter the stored state, so a button
 * changes its look when a new state is pushed in.
 */
#include "views/pages/mix_analysis_view.h"

#include <algorithm>
#include <cmath>

#include "editor/app_font.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "views/programme/drawing_helpers.h"
#include "views/programme/label_lines.h"

namespace quillon
{
namespace
{
constexpr int bold = juce::Font::bold;
constexpr int plain = juce::Font::plain;

/** One decimal with a point, whatever the process locale; a zero of either sign prints without a minus. */
juce::String oneDecimal(double value)
{
    // -0.0 == 0.0 is true, so the negative zero is swapped for the positive one before formatting.
    return juce::String(value == 0.0 ? 0.0 : value, 1);
}

// The zero border lets the text start exactly at the label's bounds, so labels line up with the
// buttons laid out from the same left edge. Mouse clicks are switched off here, which also stops
// tooltips; a label that needs one must turn them on again after this call.
void styleLabel(juce::Label& label, const juce::Font& font, juce::Justification justification)
{
    label.setFont(font);
    label.setJustificationType(justification);
    label.setBorderSize({0, 0, 0, 0});
    label.setInterceptsMouseClicks(false, false);
}

/** Calls the callback only when the editor has set it. */
template <typename Callback, typename... Arguments> void callIfSet(const Callback& callback, Arguments... arguments)
{
    // Testing an empty std::function gives false; calling it would throw std::bad_function_call.
    if (callback)
        callback(arguments...);
}

/** A control of a panel row with the width it asks for. */
struct RowItem
{
    juce::Component* component;
    int width;
};

/** Lays the visible controls out from the row's left, each followed by a gap of 6 (as much as is left); a null
    component is a spacer of that width without a gap. Returns the first free x. */
int fillRow(juce::Rectangle<int> row, std::initializer_list<RowItem> items)
{
    for (const RowItem& item : items)
    {
        if (item.component == nullptr)
        {
            // Limiting the width to what is left means a row that is too narrow yields narrower,
            // then empty, bounds instead of controls outside the panel.
            row.removeFromLeft(std::min(item.width, row.getWidth()));
            continue;
        }
        // A hidden control takes neither width nor gap, so the ones after it close up. It also
        // keeps its previous bounds, so bounds may be used only together with a visibility check,
        // as `paint` does.
        if (!item.component->isVisible())
            continue;
        item.component->setBounds(row.removeFromLeft(std::min(item.width, row.getWidth())));
        row.removeFromLeft(std::min(6, row.getWidth()));
    }
    // The result includes the gap after the last control. With the load button (220) alone visible
    // in a wide row, it is the row's left edge + 226.
    return row.getX();
}
} // namespace

juce::String formatSignedDb(float decibels)
{
    return juce::String(decibels > 0.0f ? "+" : "") + oneDecimal(double(decibels)) + " dB";
}

juce::String formatOffsetMs(double milliseconds)
{
    // -0.0 >= 0.0 holds, so negative zero gets the "+", and `oneDecimal` drops its minus; together
    // they avoid "+-0.0 ms".
    return juce::String(milliseconds >= 0.0 ? "+" : "") + oneDecimal(milliseconds) + " ms";
}

// Styles the labels, adds the children, wires the clicks and finally fills in the texts. The order
// matters at both ends: `styleLabel` switches the mouse off, so the two labels with tooltips are
// re-enabled after it, and `updateTexts` runs a full layout, so it comes when the children are in
// place.
MixAnalysisView::MixAnalysisView()
{
    styleLabel(titleLabel, appFont(15.0f, bold, 0.08f), juce::Justification::centredLeft);
    styleLabel(legendLabel, appFont(12.0f, plain), juce::Justification::centredLeft);
    styleLabel(comparisonTitleLabel, appFont(13.0f, bold), juce::Justification::centredLeft);
    for (juce::Label* label : {&legendLabel, &comparisonTitleLabel})
        label->setMinimumHorizontalScale(1.0f); // wrapped, never squeezed
    styleLabel(comparisonTextLabel, appFont(12.0f, plain), juce::Justification::topLeft);
    styleLabel(offsetLabel, appFont(12.0f, bold), juce::Justification::centred);
    styleLabel(trimLabel, appFont(12.0f, bold, 0.0f), juce::Justification::centred);
    // The level readouts carry tooltips: they must see the mouse.
    offsetLabel.setInterceptsMouseClicks(true, false);
    trimLabel.setInterceptsMouseClicks(true, false);

    for (juce::Component* always : std::initializer_list<juce::Component*>{
             &titleLabel, &legendLabel, &viewport, &comparisonTitleLabel, &comparisonTextLabel, &loadStereoButton})
        addAndMakeVisible(always);
    // addChildComponent adds these without showing them; `updateComparisonPanel` decides their
    // visibility from the panel state.
    for (juce::Component* panelControl : std::initializer_list<juce::Component*>{
             &removeStereoButton, &listenButton, &levelMatchButton, &offsetDownButton, &offsetLabel, &offsetUpButton,
             &offsetAutoButton, &trimDownButton, &trimLabel, &trimUpButton, &trimDefaultButton, &trimEqualButton})
        addChildComponent(panelControl);

    // A negative target is raised to 0, the top of the content.
    content.onScrollRequest = [this](int y) { viewport.setViewPosition(0, std::max(0, y)); };
    // The false tells the viewport not to delete the content, which is a member of this view.
    viewport.setViewedComponent(&content, false);
    viewport.setScrollBarsShown(true, false);

    offsetDownButton.setButtonText("-10 ms");
    offsetUpButton.setButtonText("+10 ms");
    offsetAutoButton.setButtonText("Auto");
    trimDownButton.setButtonText("-0.5 dB");
    trimUpButton.setButtonText("+0.5 dB");
    trimEqualButton.setButtonText("0 dB");

    loadStereoButton.onClick = [this] { callIfSet(onChooseStereoFile); };
    removeStereoButton.onClick = [this] { callIfSet(onRemoveStereo); };
    // The state is read when the click happens, not when the lambda is made, so the request is the
    // opposite of the state last pushed in. Two clicks before the editor answers therefore send
    // the same value twice.
    listenButton.onClick = [this] { callIfSet(onListenStereoChanged, !panelState.listenToStereo); };
    levelMatchButton.onClick = [this] { callIfSet(onLevelMatchChanged, !panelState.levelMatched); };
    // The nudges are relative steps; the running total lives with the editor and comes back as
    // `offsetMs`. The literals are double here and float for the trim, matching the callbacks'
    // parameter types.
    offsetDownButton.onClick = [this] { callIfSet(onOffsetNudge, -10.0); };
    offsetUpButton.onClick = [this] { callIfSet(onOffsetNudge, 10.0); };
    offsetAutoButton.onClick = [this] { callIfSet(onOffsetAuto); };
    trimDownButton.onClick = [this] { callIfSet(onTrimNudge, -0.5f); };
    trimUpButton.onClick = [this] { callIfSet(onTrimNudge, 0.5f); };
    trimDefaultButton.onClick = [this] { callIfSet(onTrimDefault); };
    trimEqualButton.onClick = [this] { callIfSet(onTrimEqualLoudness); };

    // The view still has no size at this point, so the layout this triggers runs on an empty
    // rectangle, one reason why `resized` clamps its widths and heights.
    updateTexts();
}

// The content is declared after the viewport and is therefore destroyed before it; detaching it
// here ends the link while both still exist.
MixAnalysisView::~MixAnalysisView()
{
    viewport.setViewedComponent(nullptr, false);
}

// The single route by which the report and status reach the cards. Call it after changing
// `report`, `reportShown` or `statusText`. The content receives a null pointer while no report is
// shown, because `report` itself always exists and a default one could not be told from a real
// one.
void MixAnalysisView::handReportToContent()
{
    content.setReport(reportShown ? &report : nullptr, statusText);
}

void MixAnalysisView::setReport(const MixAnalysisReport& newReport)
{
    report = newReport;
    reportShown = true;
    statusText = {};
    handReportToContent();
}

void MixAnalysisView::clearReport()
{
    // Resetting the report as well as the flag keeps `getReport` from returning the previous
    // file's data.
    report = MixAnalysisReport{};
    reportShown = false;
    statusText = {};
    handReportToContent();
}

// Leaves `report` and `reportShown` alone, so a status set while a report is shown is handed over
// together with that report.
void MixAnalysisView::setReportStatus(const juce::String& text)
{
    statusText = text;
    handReportToContent();
}

// Replaces the whole state, so the caller must fill in every field, not just the changed one. This
// rebuilds the texts and the layout; frequent level updates go through `setLevelReadouts`, which
// does neither.
void MixAnalysisView::setComparisonState(const StereoComparisonPanelState& state)
{
    panelState = state;
    updateComparisonPanel();
}

void MixAnalysisView::setLevelReadouts(const AbLevelReadouts& newReadouts)
{
    readouts = newReadouts;
    // With no box area there is nothing to redraw, but the readouts are already stored and appear
    // at the next paint that has room for them.
    if (!abBoxArea.isEmpty())
        repaint(abBoxArea.expanded(2));
}

// Needed after a language change, since texts are resolved when they are set. The legend is set
// before `updateComparisonPanel` because the layout at the end of that call measures the legend's
// wrapped height.
void MixAnalysisView::updateTexts()
{
    titleLabel.setText(localisedText("MIX ANALYSIS", "ANALYSE DU MIX"), juce::dontSendNotification);
    titleLabel.setColour(juce::Label::textColourId, ThemeColours::text);
    legendLabel.setText(localisedText("MEASURED = exact data  |  ESTIMATED = computed by Quillon (7.1.4 render or "
                                      "panning)  |  INTERPRETATION = documented threshold, may be an artistic choice",
                                      "MESURÉ = donnée exacte  |  ESTIMÉ = calculé par Quillon (rendu ou panoramique "
                                      "7.1.4)  |  INTERPRÉTATION = seuil documenté, peut être un choix artistique"),
                        juce::dontSendNotification);
    legendLabel.setColour(juce::Label::textColourId, ThemeColours::textDim);
    updateComparisonPanel();
    handReportToContent();
}

// Rebuilds the panel from `panelState` alone, so it can be repeated at any time. Texts and
// visibility must both be final before the closing `resized`, which measures the wrapped title and
// reads which controls are visible.
void MixAnalysisView::updateComparisonPanel()
{
    const StereoComparisonPanelState& state = panelState;

    juce::String title = localisedText("Immersive / stereo comparison", "Comparaison immersif / stéréo");
    if (state.immersiveDescription.isNotEmpty())
    {
        // The separator holds bytes outside ASCII, which need fromUTF8: the plain const char*
        // constructor of juce::String expects ASCII.
        const juce::String separator = juce::String::fromUTF8("   \xc2\xb7   ");
        title << separator << localisedText("Immersive = ", "Immersif = ") << state.immersiveDescription << separator
              << localisedText("Stereo = your file", "Stéréo = votre fichier");
    }
    comparisonTitleLabel.setText(title, juce::dontSendNotification);
    comparisonTitleLabel.setColour(juce::Label::textColourId, ThemeColours::text);

    // The hint appears only when nothing is loaded, no job runs and there is no message. A failed
    // load thus keeps its message on screen although `stereoLoaded` is false, and a loaded file
    // with an empty status shows a blank line, not the hint.
    const bool showStatus = state.stereoLoaded || state.comparing || state.statusText.isNotEmpty();
    comparisonTextLabel.setText(
        showStatus ? state.statusText
                   : localisedText("Load the stereo version of the same title (WAV, AIFF, FLAC) and switch between the "
                                   "two, level-matched on loudness, without clipping.",
                                   "Charger la version stéréo du même titre (WAV, AIFF, FLAC) et basculer entre les "
                                   "deux, à loudness égalisée, sans écrêtage."),
        juce::dontSendNotification);
    comparisonTextLabel.setColour(juce::Label::textColourId, ThemeColours::textDim);

    loadStereoButton.setButtonText(state.stereoLoaded
                                       ? localisedText("Other stereo file...", "Autre fichier stéréo...")
                                       : localisedText("Load stereo version...", "Charger la version stéréo..."));
    // The button stays visible during a comparison but cannot start a second one.
    loadStereoButton.setEnabled(!state.comparing);

    removeStereoButton.setButtonText(localisedText("Remove", "Retirer"));
    // The text names what is heard now, not what a click will do; the click asks for the other
    // version.
    listenButton.setButtonText(state.listenToStereo ? localisedText("Listening: STEREO", "Écoute : STÉRÉO")
                                                    : localisedText("Listening: IMMERSIVE", "Écoute : IMMERSIF"));
    listenButton.setColour(juce::TextButton::textColourOffId,
                           state.listenToStereo ? ThemeColours::violet : ThemeColours::accent);
    listenButton.setTooltip(localisedText("Switch between the immersive mix and the stereo version (20 ms crossfade)",
                                          "Basculer entre le mix immersif et la version stéréo (fondu de 20 ms)"));
    levelMatchButton.setButtonText(state.levelMatched ? localisedText("Level-matched: ON", "Niveau égal : OUI")
                                                      : localisedText("Level-matched: OFF", "Niveau égal : NON"));
    levelMatchButton.setColour(juce::TextButton::textColourOffId,
                               state.levelMatched ? ThemeColours::green : ThemeColours::pink);
    offsetAutoButton.setButtonText("Auto");
    offsetAutoButton.setTooltip(
        localisedText("Back to the automatically detected offset", "Revenir au décalage détecté automatiquement"));

    offsetLabel.setText(formatOffsetMs(state.offsetMs), juce::dontSendNotification);
    offsetLabel.setColour(juce::Label::textColourId, ThemeColours::text);
    offsetLabel.setTooltip(
        localisedText("Time offset of the stereo version", "Décalage temporel de la version stéréo"));

    trimLabel.setText(localisedText("Immersive ", "Immersif ") + formatSignedDb(state.immersiveLevelDb),
                      juce::dontSendNotification);
    // Not finite counts as away from equal loudness: the editor should never send it, and yellow asks a look.
    const bool trimmed = !(std::abs(state.immersiveLevelDb) <= 0.05f);
    // The 0.05 dB limit is half of the last printed digit: 0.04 reads "+0.0 dB" and keeps the
    // normal colour, while a single 0.5 dB step turns the label yellow.
    trimLabel.setColour(juce::Label::textColourId, trimmed ? ThemeColours::yellow : ThemeColours::text);
    trimLabel.setTooltip(localisedText(
        "Level of the immersive version relative to equal loudness (LUFS). At equal LUFS, a headphone render sounds "
        "quieter than the stereo version: it has much less energy between 1 and 5 kHz, where the ear judges loudness.",
        "Niveau de la version immersive par rapport à la loudness égale (LUFS). À LUFS égaux, un rendu casque paraît "
        "moins fort que la version stéréo : il a beaucoup moins d'énergie entre 1 et 5 kHz, là où l'oreille juge le "
        "volume."));
    trimDownButton.setTooltip(
        localisedText("Lower the immersive version by 0.5 dB", "Baisser la version immersive de 0,5 dB"));
    trimUpButton.setTooltip(
        localisedText("Raise the immersive version by 0.5 dB (the stereo version is lowered: nothing is boosted)",
                      "Monter la version immersive de 0,5 dB (la version stéréo est baissée : rien n'est remonté)"));
    trimDefaultButton.setButtonText(localisedText("Default", "Défaut"));
    trimDefaultButton.setTooltip(localisedText("Back to the default correction for this render: ",
                                               "Revenir à la correction par défaut de ce rendu : ") +
                                 formatSignedDb(state.defaultLevelDb));
    trimEqualButton.setTooltip(localisedText(
        "Strictly equal loudness (LUFS), for example to compare with your mixing software's headphone export",
        "Loudness strictement égale (LUFS), par exemple pour comparer avec l'export casque de votre logiciel de "
        "mixage"));

    // Three nested stages, each requiring the one before. A loaded file without playback shows the
    // remove and level-match buttons; playback adds listening and the offset controls; level
    // matching adds the trim controls. A running comparison hides them all, even if an earlier
    // stereo file is loaded.
    const bool loaded = state.stereoLoaded && !state.comparing; // A
    const bool listening = loaded && state.playbackAvailable;   // B
    const bool trimming = listening && state.levelMatched;      // C
    removeStereoButton.setVisible(loaded);
    levelMatchButton.setVisible(loaded);
    for (juce::Component* control : std::initializer_list<juce::Component*>{
             &listenButton, &offsetDownButton, &offsetUpButton, &offsetAutoButton, &offsetLabel})
        control->setVisible(listening);
    for (juce::Component* control : std::initializer_list<juce::Component*>{&trimLabel, &trimDownButton, &trimUpButton,
                                                                            &trimDefaultButton, &trimEqualButton})
        control->setVisible(trimming);

    // Called directly because a change of child visibility or label text does not alter this
    // component's size, so JUCE would not lay it out again by itself.
    resized();
    repaint();
}

// Cuts the title and legend from the top and the panel from the bottom, and gives the viewport
// what remains. Cuts are limited to the space left, so on a small page the later parts shrink to
// nothing instead of getting negative sizes.
void MixAnalysisView::resized()
{
    auto area = getLocalBounds();
    area = {area.getX() + 16, area.getY() + 12, std::max(area.getWidth() - 32, 0), std::max(area.getHeight() - 24, 0)};
    titleLabel.setBounds(area.removeFromTop(std::min(26, area.getHeight())));
    // The legend and the comparison's title wrap onto the lines they need on a narrow page.
    legendLabel.setBounds(
        area.removeFromTop(std::min(wrappedLabelHeight(legendLabel, area.getWidth(), 20), area.getHeight())));
    area.removeFromTop(std::min(6, area.getHeight()));

    // The second row exists when the offset or trim controls do. With a title 20 high, the status
    // text gets 132 - 12 - 20 - 28 - 6 - 28 = 38 in the tall panel and 92 - 12 - 20 - 28 = 32 in
    // the short one. A wrapped title takes its extra lines from that text.
    const bool twoRows = offsetLabel.isVisible() || trimLabel.isVisible();
    const auto panel = area.removeFromBottom(std::min(twoRows ? 132 : 92, area.getHeight()));
    area.removeFromBottom(std::min(10, area.getHeight()));
    viewport.setBounds(area);

    auto inner = panel;
    inner = {inner.getX() + 8, inner.getY() + 6, std::max(inner.getWidth() - 16, 0),
             std::max(inner.getHeight() - 12, 0)};
    const int innerRight = inner.getRight();
    const int innerBottom = inner.getBottom();
    comparisonTitleLabel.setBounds(inner.removeFromTop(
        std::min(wrappedLabelHeight(comparisonTitleLabel, inner.getWidth(), 20), inner.getHeight())));
    juce::Rectangle<int> row2;
    if (twoRows)
    {
        // The second row is cut first because it lies at the very bottom; the first row then lands
        // 6 above it.
        row2 = inner.removeFromBottom(std::min(28, inner.getHeight()));
        inner.removeFromBottom(std::min(6, inner.getHeight()));
    }
    const auto row1 = inner.removeFromBottom(std::min(28, inner.getHeight()));
    comparisonTextLabel.setBounds(inner);

    const int row1Free = fillRow(
        row1, {{&loadStereoButton, 220}, {&removeStereoButton, 90}, {&listenButton, 190}, {&levelMatchButton, 160}});
    // With a single row both values are equal, so the maximum taken below is simply the first
    // row's end.
    int row2Free = row1Free;
    if (twoRows)
        row2Free = fillRow(row2, {{&offsetDownButton, 64},
                                  {&offsetLabel, 80},
                                  {&offsetUpButton, 64},
                                  {&offsetAutoButton, 56},
                                  {nullptr, offsetLabel.isVisible() ? 24 : 0},
                                  {&trimDownButton, 70},
                                  {&trimLabel, 130},
                                  {&trimUpButton, 70},
                                  {&trimDefaultButton, 70},
                                  {&trimEqualButton, 56}});

    // Cleared first, so boxes from an earlier layout vanish when listening ends or the page
    // becomes too narrow.
    abBoxArea = {};
    if (listenButton.isVisible())
    {
        const int x = std::max(row1Free, row2Free) + 18;
        // With all controls visible the rows end at 684 and 738, so the boxes start at 738 + 18 =
        // 756 and need an inner width of 996, a page of 1044. Below 240 they are dropped rather
        // than squeezed; above 520 they stop growing.
        if (innerRight - x >= 240)
            abBoxArea = {x, row1.getY(), std::min(innerRight - x, 520), innerBottom - row1.getY()};
    }

    // Position and height are kept, so a new layout does not lose the scroll position. The scroll
    // bar's width plus 6 is reserved even while the bar is hidden, so the cards do not change
    // width when it appears.
    content.setBounds(content.getX(), content.getY(),
                      std::max(0, viewport.getWidth() - viewport.getScrollBarThickness() - 6),
                      std::max(1, content.getHeight()));
}

void MixAnalysisView::paint(juce::Graphics& g)
{
    g.fillAll(ThemeColours::background);

    juce::Rectangle<int> card;
    // One control per button row is enough, since the title label already spans the panel's full
    // width. Hidden controls must be skipped because they may hold bounds from an earlier layout.
    // The padding of 8 and 6 added below mirrors the inset in `resized`, bringing the card back to
    // the panel's rectangle.
    for (const juce::Component* part : std::initializer_list<const juce::Component*>{
             &comparisonTitleLabel, &comparisonTextLabel, &loadStereoButton, &offsetDownButton, &trimDownButton})
    {
        if (!part->isVisible() || part->getBounds().isEmpty())
            continue;
        card = card.isEmpty() ? part->getBounds() : card.getUnion(part->getBounds());
    }
    const auto cardArea = card.toFloat();
    drawCardPanel(g,
                  {cardArea.getX() - 8.0f, cardArea.getY() - 6.0f, std::max(cardArea.getWidth() + 16.0f, 0.0f),
                   std::max(cardArea.getHeight() + 12.0f, 0.0f)},
                  ThemeColours::violet, 0.0f);

    paintAbBoxes(g);
}

void MixAnalysisView::paintAbBoxes(juce::Graphics& g) const
{
    if (abBoxArea.isEmpty())
        return;
    // Two bars of height b with a gap of 4, centred vertically. Two rows give an area 62 high: b =
    // min(20, 29) = 20, and the pair starts (62 - 44) / 2 = 9 below the top.
    const int b = std::min(20, (abBoxArea.getHeight() - 4) / 2);
    const int start = abBoxArea.getY() + (abBoxArea.getHeight() - (2 * b + 4)) / 2;
    paintLevelBox(g, {abBoxArea.getX(), start, abBoxArea.getWidth(), b}, localisedText("A IMMERSIVE", "A IMMERSIF"),
                  ThemeColours::accent, readouts.immersiveMomentary, readouts.immersiveShortTerm);
    paintLevelBox(g, {abBoxArea.getX(), start + b + 4, abBoxArea.getWidth(), b}, localisedText("B STEREO", "B STÉRÉO"),
                  ThemeColours::violet, readouts.stereoMomentary, readouts.stereoShortTerm);
}

// Splits the box into a label column of 92, a value column of 82 and the bar between them: 66 wide
// in a box of 240, 346 in one of 520. The callers pass the momentary loudness for the bar and the
// short-term loudness for the text, so the bar moves faster than the number.
void MixAnalysisView::paintLevelBox(juce::Graphics& g, juce::Rectangle<int> box, const juce::String& label,
                                    juce::Colour colour, float barValue, float textValue) const
{
    const juce::Font font = appFont(11.5f, bold, 0.0f);
    g.setFont(font);
    auto rest = box;
    const auto labelColumn = rest.removeFromLeft(std::min(box.getWidth(), 92));
    g.setColour(colour);
    g.drawText(label, labelColumn, juce::Justification::centredLeft, true);

    const auto valueColumn = rest.removeFromRight(std::min(rest.getWidth(), 82));
    const juce::Rectangle<int> bar(box.getX() + labelColumn.getWidth(), box.getY() + 3, rest.getWidth(),
                                   std::max(0, box.getHeight() - 6));
    g.setColour(ThemeColours::panel);
    g.fillRect(bar);
    g.setColour(ThemeColours::outline);
    g.drawRect(bar, 1);

    // A reading that is not a number shows as no reading.
    const auto hasValue = [this](float value) { return readouts.playing && std::isfinite(value) && value > -999.0f; };
    // Bar and text are checked separately, so one can show a reading while the other has none. The
    // -999 limit filters out the -1000 that stands for no value.
    if (hasValue(barValue))
    {
        // The bar covers -40 to 0 LUFS linearly: -20 gives 0.5 and -10 gives 0.75. Louder readings
        // stay at full width, quieter ones at empty.
        const float fraction = std::clamp((barValue + 40.0f) / 40.0f, 0.0f, 1.0f);
        // The cast selects the 0..255 overload of withAlpha rather than the float one taking 0..1;
        // 217 is about 85 % opaque.
        g.setColour(colour.withAlpha(juce::uint8(217)));
        // The fill is inset by one pixel on each side to leave the outline visible.
        g.fillRect(juce::Rectangle<float>(float(bar.getX() + 1), float(bar.getY() + 1),
                                          std::max(0.0f, float(bar.getWidth() - 2) * fraction),
                                          float(std::max(0, bar.getHeight() - 2))));
    }
    if (bar.getHeight() > 0)
    {
        g.setColour(ThemeColours::textFaint);
        // Uses the same -40..0 scale as the fill and is drawn after it, so the marks stay visible
        // on a long bar. Multiplying before the integer division keeps the precision: a bar 346
        // wide gets marks at 86, 173 and 259.
        for (const int tick : {-30, -20, -10})
            g.fillRect(bar.getX() + (tick + 40) * bar.getWidth() / 40, bar.getY(), 1, bar.getHeight());
    }

    g.setColour(ThemeColours::text);
    g.drawText(hasValue(textValue) ? juce::String(double(textValue), 1) + " LUFS" : juce::String("- LUFS"), valueColumn,
               juce::Justification::centredRight, true);
}
} // namespace quillon
