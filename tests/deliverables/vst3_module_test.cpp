// Loads the built VST3 module the way a host does and drives one effect
// instance: entry points, factory information, buses, and audio passing through unchanged.

#define INIT_CLASS_IID
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/vsttypes.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace Steinberg;

namespace
{
using GetFactoryProc = IPluginFactory* (*)();
using ModuleEntryProc = bool (*)(void*);
using ModuleExitProc = bool (*)();

// Loads the module for a test and takes it down again. GoogleTest builds a new fixture object per
// test, so the three pointers start out null and SetUp fills them step by step. TearDown relies on
// that, because it also runs when an ASSERT has stopped SetUp halfway.
class Vst3Module : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // RTLD_NOW resolves undefined functions during the load, so a missing one fails here with
        // dlerror's text and not later in the middle of a test. RTLD_LOCAL keeps the module's
        // symbols from resolving references in libraries loaded afterwards.
        handle = dlopen(QUILLON_VST3_BINARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        // As a Linux host does: ModuleEntry with the module's handle first, ModuleExit after the factory went.
        auto moduleEntry = reinterpret_cast<ModuleEntryProc>(dlsym(handle, "ModuleEntry"));
        moduleExit = reinterpret_cast<ModuleExitProc>(dlsym(handle, "ModuleExit"));
        ASSERT_NE(moduleEntry, nullptr);
        ASSERT_NE(moduleExit, nullptr);
        ASSERT_TRUE(moduleEntry(handle));
        auto getFactory = reinterpret_cast<GetFactoryProc>(dlsym(handle, "GetPluginFactory"));
        ASSERT_NE(getFactory, nullptr);
        factory = getFactory();
        ASSERT_NE(factory, nullptr);
    }

    void TearDown() override
    {
        // Null when SetUp stopped before the factory was handed out; there is no reference to give
        // back then.
        if (factory != nullptr)
            factory->release();
        if (moduleExit != nullptr)
            EXPECT_TRUE(moduleExit());
        // The module stays loaded: JUCE's message thread may still be winding down.
    }

    // Copies the first class whose category matches exactly into found. When it returns false,
    // found is left as the caller passed it.
    bool findClass(const char* category, PClassInfo& found)
    {
        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info{};
            if (factory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, category) == 0)
            {
                found = info;
                return true;
            }
        }
        return false;
    }

    void* handle = nullptr;
    ModuleExitProc moduleExit = nullptr;
    IPluginFactory* factory = nullptr;
};

TEST_F(Vst3Module, ExportsTheLinuxEntryPoints)
{
    // The Windows entry points have no place in a Linux module.
    for (const char* name : {"GetPluginFactory", "ModuleEntry", "ModuleExit"})
        EXPECT_NE(dlsym(handle, name), nullptr) << name;
    // dlsym on a handle searches the module's dependencies too, so neither may define these names.
    for (const char* name : {"InitDll", "ExitDll"})
        EXPECT_EQ(dlsym(handle, name), nullptr) << name;
}

TEST_F(Vst3Module, DescribesOneEffectAndItsController)
{
    PFactoryInfo factoryInfo{};
    ASSERT_EQ(factory->getFactoryInfo(&factoryInfo), kResultOk);
    EXPECT_STREQ(factoryInfo.vendor, "Brennick");

    PClassInfo component{}, controller{};
    ASSERT_TRUE(findClass(kVstAudioEffectClass, component));
    ASSERT_TRUE(findClass(kVstComponentControllerClass, controller));
    EXPECT_STREQ(component.name, "Quillon");

    // Asks the same factory object for its second interface, whose class records add
    // subcategories, version and SDK version. The smart pointer holds its own reference and drops
    // it at the end of the test, before TearDown releases the factory.
    FUnknownPtr<IPluginFactory2> factory2(factory);
    ASSERT_TRUE(factory2);
    // Classes of other categories, such as the controller, are skipped. The findClass check above
    // makes sure that the loop meets at least one effect.
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo2 info{};
        ASSERT_EQ(factory2->getClassInfo2(i, &info), kResultOk);
        if (std::strcmp(info.category, kVstAudioEffectClass) != 0)
            continue;
        EXPECT_STREQ(info.subCategories, "Fx");
        EXPECT_STREQ(info.vendor, "Brennick");
        EXPECT_STREQ(info.version, "1.2.0");
        // The SDK the module is built with, not a newer one's number.
        EXPECT_STREQ(info.sdkVersion, kVstVersionString);
    }
}

TEST_F(Vst3Module, StereoAudioPassesThroughUnchanged)
{
    PClassInfo componentInfo{};
    ASSERT_TRUE(findClass(kVstAudioEffectClass, componentInfo));

    Vst::IComponent* component = nullptr;
    // The new instance arrives with one reference that belongs to this test; component->release()
    // at the end gives it back.
    ASSERT_EQ(factory->createInstance(componentInfo.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&component)),
              kResultOk);
    ASSERT_NE(component, nullptr);
    ASSERT_EQ(component->initialize(nullptr), kResultOk);

    EXPECT_EQ(component->getBusCount(Vst::kAudio, Vst::kInput), 1);
    EXPECT_EQ(component->getBusCount(Vst::kAudio, Vst::kOutput), 1);

    // A second interface of the same instance, with its own reference that lasts until the test's
    // scope closes, so after component->release().
    FUnknownPtr<Vst::IAudioProcessor> processor(component);
    ASSERT_TRUE(processor);

    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    EXPECT_EQ(processor->setBusArrangements(&stereo, 1, &stereo, 1), kResultTrue);

    constexpr int32 blockSize = 256;
    // 256 is the largest block the host promises to send. The setup has to be made while the
    // component is inactive, so it comes before setActive(true).
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, blockSize, 48000.0};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    component->activateBus(Vst::kAudio, Vst::kInput, 0, true);
    component->activateBus(Vst::kAudio, Vst::kOutput, 0, true);
    ASSERT_EQ(component->setActive(true), kResultOk);
    processor->setProcessing(true);

    // Separate input and output buffers, with the output zeroed, so a processor that writes
    // nothing is noticed. The channels are one radian apart: sample 0 is 0 on channel 0 and about
    // 0.42 on channel 1, which makes swapped channels fail.
    std::array<std::vector<float>, 2> in, out;
    for (int channel = 0; channel < 2; ++channel)
    {
        in[channel].resize(blockSize);
        out[channel].assign(blockSize, 0.0f);
        for (int i = 0; i < blockSize; ++i)
            in[channel][i] = 0.5f * std::sin(0.05f * float(i) + float(channel));
    }
    // The bus takes an array of channel pointers, so these arrays and the vectors behind them must
    // outlive the process call.
    std::array<float*, 2> inPointers{in[0].data(), in[1].data()};
    std::array<float*, 2> outPointers{out[0].data(), out[1].data()};

    Vst::AudioBusBuffers inputBus{}, outputBus{};
    inputBus.numChannels = 2;
    inputBus.channelBuffers32 = inPointers.data();
    outputBus.numChannels = 2;
    outputBus.channelBuffers32 = outPointers.data();

    // Value initialisation leaves the event, parameter and context pointers null; this block
    // carries audio alone.
    Vst::ProcessData data{};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = blockSize;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;

    ASSERT_EQ(processor->process(data), kResultOk);
    // Exact equality without tolerance: a gain change, a delay of one sample or a rounding step
    // would fail.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ(out[channel][i], in[channel][i]) << "channel " << channel << " sample " << i;

    // Shutdown runs in the reverse order of the start: processing off, inactive, terminated,
    // released.
    processor->setProcessing(false);
    component->setActive(false);
    component->terminate();
    component->release();
}
} // namespace
