// The daily update check: whether one is due, the fetch of the feed on a job thread, the banner with its
// Download and Dismiss buttons. Only the version text of the feed is ever kept; nothing from it is run or
// opened (Download opens the built-in page).

#include <cstdlib>

#include "editor/editor.h"
#include "editor/settings_store.h"
#include "editor/ui_language.h"
#include "editor/update_check.h"

namespace quillon
{
namespace
{
using Editor = QuillonAudioProcessorEditor;

bool notificationOn()
{
    return !isPackagedApp() && getSetting("updateCheck") != "0";
}

bool checkForcedByEnvironment()
{
    const char* value = std::getenv("QUILLON_UPDATE_URL");
    return value != nullptr && value[0] != '\0';
}
} // namespace

void QuillonAudioProcessorEditor::checkForUpdates()
{
    updateUpdateBanner();
    if (!notificationOn())
        return;
    const juce::URL feed = configuredUpdateFeed();
    if (!isFetchableFeed(feed))
        return;
    const std::int64_t now = juce::Time::currentTimeMillis() / 1000;
    const bool due = checkForcedByEnvironment() || isUpdateCheckDue(now, getWholeNumberSetting("updateLastCheck"));
    if (!due)
        return;
    // Stored before the download: a failed one also waits a day.
    setSetting("updateLastCheck", juce::String(now));
    juce::Component::SafePointer<Editor> editor(this);
    launchBackgroundJob([editor, flag = windowCancelFlag, feed] { updateCheckJob(editor, flag, feed); });
}

void QuillonAudioProcessorEditor::updateCheckJob(juce::Component::SafePointer<QuillonAudioProcessorEditor> editor,
                                                 std::shared_ptr<std::atomic<bool>> cancelFlag, const juce::URL& feed)
{
    const juce::String version = fetchLatestVersion(feed, {}, cancelFlag.get());
    if (version.isNotEmpty())
        handBack(editor, [version](Editor& target) { target.updateCheckResultHandler(version); });
}

void QuillonAudioProcessorEditor::updateCheckResultHandler(const juce::String& version)
{
    setSetting("updateLatest", version);
    updateUpdateBanner();
}

void QuillonAudioProcessorEditor::updateUpdateBanner()
{
    juce::String latest;
    bool visible = false;
    if (notificationOn())
    {
        latest = getSetting("updateLatest");
        visible = isNewerVersion(latest.toStdString(), currentVersion, getSetting("updateDismissed").toStdString());
    }
    updateBannerLabel.setText(localisedText("A new version of Quillon is available: ",
                                            "Une nouvelle version de Quillon est disponible : ") +
                                  latest,
                              juce::dontSendNotification);
    downloadButton.setButtonText(localisedText("Download", "Télécharger"));
    dismissButton.setButtonText(localisedText("Dismiss", "Ignorer"));
    if (updateBannerLabel.isVisible() != visible)
    {
        updateBannerLabel.setVisible(visible);
        downloadButton.setVisible(visible);
        dismissButton.setVisible(visible);
        resized();
    }
}
} // namespace quillon
