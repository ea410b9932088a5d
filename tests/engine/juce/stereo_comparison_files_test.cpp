// End to end on real material: the stereo fold-down of an ADM programme, delivered as a 44.1 kHz FLAC file that
// plays 137 ms late and 120 ppm fast, is loaded, aligned, its drift measured and its level matched.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "engine/offline_render.h"
#include "engine/stereo_comparison.h"
#include "engine/stereo_reference_loader.h"
#include "model/adm_data.h"
#include "model/bw64_reader.h"
#include "model/parsed_adm.h"
#include "model/spatial_analysis.h"
#include "qc/mix_numbers.h"
#include "support/bw64_writer.h"
#include "support/fixtures.h"
#include "support/output_choice_labelled.h"
#include "support/temporary_file.h"

namespace quillon
{
namespace
{
using testing::TemporaryFile;

constexpr double delaySeconds = 0.137;
constexpr double speedUp = 120e-6;
constexpr double stereoRate = 44100.0;

/** A programme over a minute long made of the real recordings of the fixtures (the idents of the stereo ADM
    file first, then the others in name order), two channels at 48 kHz, interleaved. */
std::vector<float> fixtureRecordings(double atLeastSeconds)
{
    std::vector<float> interleaved;
    for (const auto& path : testing::fixtureFiles("adm-wav", ".wav"))
    {
        const auto reader = bw64::readFile(path.string());
        if (reader == nullptr || reader->sampleRate() != 48000 || reader->numberOfFrames() < 48000)
            continue;
        const auto channels = reader->channels();
        std::vector<float> frames(static_cast<std::size_t>(reader->numberOfFrames()) * channels);
        const auto got = reader->read(frames.data(), reader->numberOfFrames());
        for (std::uint64_t f = 0; f < got; ++f)
        {
            interleaved.push_back(frames[f * channels]);
            interleaved.push_back(frames[f * channels + std::min<std::uint16_t>(1, channels - 1)]);
        }
        if (static_cast<double>(interleaved.size()) / 2.0 / 48000.0 >= atLeastSeconds)
            break;
    }
    return interleaved;
}

/** The stereo ADM fixture's own document over longer real audio. */
void writeProgramme(const TemporaryFile& target, const AdmData& adm, const std::vector<float>& interleaved)
{
    std::vector<testing::ChnaSpec> entries;
    for (const auto& e : adm.chna)
        entries.push_back({e.trackIndex, e.audioTrackUid, e.trackFormatRef, e.packFormatRef});
    testing::WaveFileBuilder(testing::WaveForm::bw64)
        .chunk("fmt ", testing::fmtPayload(testing::formatFor(testing::SampleCoding::float32, 2, 48000)))
        .chunk("axml", adm.axml)
        .chunk("chna", testing::chnaPayload(entries))
        .chunk("data", testing::encodeFrames(interleaved, testing::SampleCoding::float32))
        .writeTo(target.path());
}

/** The render as a 44.1 kHz stereo version that starts 137 ms late and runs 120 ppm fast: output k holds the
    render at (k / 44100 - 0.137) x (1 + 120e-6) s, through JUCE's windowed-sinc interpolator (delay removed). */
std::vector<float> deliveredVersion(const std::vector<float>& render)
{
    const double ratio = 48000.0 / stereoRate * (1.0 + speedUp);
    const auto lead = static_cast<std::size_t>(std::lround(delaySeconds * (1.0 + speedUp) * 48000.0));
    std::vector<float> input(lead, 0.0f);
    input.insert(input.end(), render.begin(), render.end());
    input.resize(input.size() + 1024, 0.0f);
    const auto latency = static_cast<std::size_t>(std::lround(100.0 / ratio));
    const auto count = static_cast<std::size_t>(static_cast<double>(input.size() - 1024) / ratio);
    std::vector<float> out(count + latency);
    juce::WindowedSincInterpolator interpolator;
    interpolator.process(ratio, input.data(), out.data(), static_cast<int>(out.size()));
    return {out.begin() + static_cast<std::ptrdiff_t>(latency), out.end()};
}

TEST(StereoComparisonFiles, LateAndFastFlacVersionIsAlignedAndMatched)
{
    const auto fixture = testing::fixturePath("adm-wav/eps/channels_stereo_adm.wav");
    QUILLON_REQUIRE_FIXTURE(fixture);
    const auto fixtureAdm = readAdmData(fixture.string());
    ASSERT_TRUE(fixtureAdm.has_value());
    const auto recordings = fixtureRecordings(66.0);
    ASSERT_GE(recordings.size() / 2, static_cast<std::size_t>(66 * 48000)) << "not enough fixture recordings";

    TemporaryFile programme(".wav");
    writeProgramme(programme, *fixtureAdm, recordings);
    const auto adm = readAdmData(programme.utf8());
    ASSERT_TRUE(adm.has_value());
    const auto parsed = parseAdmXml(*adm);
    const auto spatial = std::make_shared<const SpatialAnalysis>(buildSpatialAnalysis(parsed, 0.1f));
    const auto analysis = analyseAudio(programme.utf8(), *adm, &parsed, {});
    ASSERT_TRUE(analysis.ok) << analysis.error;

    // The immersive side: the stereo fold-down measured while it streams, and kept whole to make the version.
    const auto output = testing::outputChoiceLabelled("Stereo");
    const auto measurement = renderStereoFoldDown(programme.utf8(), analysis, spatial, output, {}, 0.0f, nullptr);
    ASSERT_TRUE(measurement.ok) << measurement.error;
    std::vector<float> left, right;
    double rate = 0.0;
    std::string error;
    ASSERT_TRUE(renderFile(
        programme.utf8(), analysis, spatial, output, 0.0f, nullptr, rate,
        [&](const float* const* channels, int, int frames)
        {
            left.insert(left.end(), channels[0], channels[0] + frames);
            right.insert(right.end(), channels[1], channels[1] + frames);
        },
        {}, error));

    TemporaryFile flac(".flac");
    {
        const auto l = deliveredVersion(left);
        const auto r = deliveredVersion(right);
        auto stream = juce::File(juce::String::fromUTF8(flac.utf8().c_str())).createOutputStream();
        ASSERT_NE(stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer(
            juce::FlacAudioFormat().createWriterFor(stream.release(), stereoRate, 2, 24, {}, 0));
        ASSERT_NE(writer, nullptr);
        const float* channels[] = {l.data(), r.data()};
        ASSERT_TRUE(writer->writeFromFloatArrays(channels, 2, static_cast<int>(l.size())));
    }

    const auto track =
        loadStereoReference(juce::File(juce::String::fromUTF8(flac.utf8().c_str())), analysis.sampleRate, error, {});
    ASSERT_NE(track, nullptr) << error;
    EXPECT_EQ(track->fileSampleRate, stereoRate);
    EXPECT_EQ(track->sampleRate, 48000.0);
    const auto comparison = buildStereoComparison(*track, measurement, analysis.durationSeconds);
    ASSERT_TRUE(comparison.ok) << comparison.error;
    const auto& a = comparison.alignment;
    ASSERT_TRUE(a.found);
    ASSERT_TRUE(a.driftValid);

    // The version runs fast, so it is less late towards the end: 137 ms at the start, 120 ppm less after.
    const double drift = driftPpm(a);
    const double offsetAtStart = a.firstOffsetSeconds - drift * 1e-6 * a.firstTimeSeconds;
    RecordProperty("drift_ppm", std::to_string(drift));
    RecordProperty("offset_at_start_ms", std::to_string(offsetAtStart * 1000.0));
    RecordProperty("offset_ms", std::to_string(a.offsetSeconds * 1000.0));
    RecordProperty("windows_s", std::to_string(a.firstTimeSeconds) + " " + std::to_string(a.lastTimeSeconds));
    EXPECT_NEAR(drift, -120.0, 20.0);
    EXPECT_NEAR(offsetAtStart * 1000.0, 137.0, 1.0);
    const double offsetAtEnd = 0.137 - speedUp * analysis.durationSeconds;
    EXPECT_GT(a.offsetSeconds, offsetAtEnd - 0.001);
    EXPECT_LT(a.offsetSeconds, 0.137 + 0.001);
    EXPECT_NEAR(a.firstOffsetSeconds, 0.137 - speedUp * a.firstTimeSeconds, 0.001);
    EXPECT_NEAR(a.lastOffsetSeconds, 0.137 - speedUp * a.lastTimeSeconds, 0.001);

    // Level matched: both sides meet within 0.1 LU (and the version measures like the render it came from).
    const auto& m = comparison.levelMatch;
    EXPECT_NEAR(comparison.renderLoudness.integrated + m.gainA, comparison.stereoLoudness.integrated + m.gainB, 0.1);
    EXPECT_NEAR(comparison.renderLoudness.integrated, comparison.stereoLoudness.integrated, 0.2);
    EXPECT_NEAR(comparison.stereoDurationSeconds - analysis.durationSeconds,
                delaySeconds - speedUp * analysis.durationSeconds, 0.001);
}
} // namespace
} // namespace quillon
