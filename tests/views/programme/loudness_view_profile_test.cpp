/*
 * Checks that the limits a user has set on the Loudness page outlive a change of delivery profile
 * and of language. The test writes both limits straight into the view's profile, steps
 * applyProfile through valid and invalid indices while counting callbacks, then changes the
 * language and calls updateTexts. The language is global state, so it is set to 0 first and put
 * back at the end.
 */
#include <gtest/gtest.h>

#include "editor/ui_language.h"
#include "views/programme/loudness_view.h"

namespace quillon
{
namespace
{
TEST(LoudnessViewProfile, UserLimitsSurviveAChangeOfProfileAndOfLanguage)
{
    juce::ScopedJuceInitialiser_GUI gui;
    uiLanguage.store(0);
    LoudnessView view;
    const std::vector<DeliveryProfile> english = builtInDeliveryProfiles(0);
    ASSERT_EQ(english.size(), 2u);
    EXPECT_EQ(view.profile.name, english[0].name);
    EXPECT_FLOAT_EQ(view.profile.maxIntegratedLufs, -18.0f);

    int changes = 0;
    view.onProfileChanged = [&changes] { ++changes; };
    // The user's target and maximum, as the page's sliders write them.
    view.profile.maxIntegratedLufs = -23.0f;
    view.profile.maxTruePeakDbtp = -2.0f;

    struct Step
    {
        int index;
        bool changes;
        std::string layout;
    };
    // With two profiles, -1 and 2 lie outside the list: no callback comes and the 9.1.4 layout of
    // the step before stays.
    for (const Step step :
         {Step{1, true, "9.1.4"}, Step{-1, false, "9.1.4"}, Step{2, false, "9.1.4"}, Step{0, true, "7.1.4"}})
    {
        SCOPED_TRACE(step.index);
        const int before = changes;
        view.applyProfile(step.index);
        EXPECT_EQ(changes - before, step.changes ? 1 : 0);
        EXPECT_EQ(view.profile.monitoringLayout, step.layout);
        EXPECT_FLOAT_EQ(view.profile.maxIntegratedLufs, -23.0f);
        EXPECT_FLOAT_EQ(view.profile.maxTruePeakDbtp, -2.0f);
    }

    uiLanguage.store(1);
    const int before = changes;
    view.updateTexts();
    EXPECT_EQ(view.profile.name, builtInDeliveryProfiles(1)[0].name);
    EXPECT_FLOAT_EQ(view.profile.maxIntegratedLufs, -23.0f);
    EXPECT_EQ(changes, before) << "a new language re-runs no checks of its own";
    uiLanguage.store(0);
}
} // namespace
} // namespace quillon
