#pragma once

#include <filesystem>
#include <memory>

#include <juce_audio_utils/juce_audio_utils.h>

namespace quillon::testing
{
/** The standalone wrapper's settings file in a folder, naming the JACK server's device as its audio settings
    would save them ("JACK", device "system"). */
inline std::unique_ptr<juce::PropertiesFile> jackDeviceSettings(const std::filesystem::path& folder)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "QuillonWindowTest";
    options.filenameSuffix = ".settings";
    options.folderName = juce::String(folder.string());
    auto properties = std::make_unique<juce::PropertiesFile>(
        juce::File(juce::String(folder.string())).getChildFile("window.settings"), options);
    properties->setValue(
        "audioSetup",
        juce::parseXML(R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""/>)")
            .get());
    return properties;
}

/** The process's wrapper type is the standalone program's while this lives (a processor made meanwhile is the
    standalone program's). */
class StandaloneWrapperScope
{
  public:
    StandaloneWrapperScope() : previous(juce::PluginHostType::jucePlugInClientCurrentWrapperType)
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    }
    ~StandaloneWrapperScope() { juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous; }
    StandaloneWrapperScope(const StandaloneWrapperScope&) = delete;
    StandaloneWrapperScope& operator=(const StandaloneWrapperScope&) = delete;

  private:
    juce::AudioProcessor::WrapperType previous;
};
} // namespace quillon::testing
