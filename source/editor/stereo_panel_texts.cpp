// Texts of the stereo-version comparison panel, built from the processor's comparison state.

#include "editor/stereo_panel_texts.h"

#include <algorithm>
#include <cmath>

#include "editor/ui_language.h"
#include "model/number_text.h"

namespace quillon
{
namespace
{
// One decimal with a full stop in both languages; -0.0 is written 0.0.
juce::String oneDecimal(double value)
{
    std::string text = formatDecimal(value, 1);
    // A value such as -0.04 rounds to "-0.0", which would show a sign on nothing.
    if (text == "-0.0")
        text = "0.0";
    return toJuceString(text);
}
} // namespace

// The standalone program follows the engine's output index. Otherwise that index is ignored, and
// the first non-binaural "7.1.4" choice wins, or the last choice when there is none.
OutputChoice monitoringOutputChoice(const std::vector<OutputChoice>& choices, bool standalone, int engineOutputIndex)
{
    // Must come first: with no choices the clamp below would have an upper bound of -1, under its
    // lower bound.
    if (choices.empty())
        return {};
    // An index outside the list goes to the nearest end: with three choices, -1 picks the first
    // and 7 the last.
    if (standalone)
        return choices[size_t(std::clamp(engineOutputIndex, 0, int(choices.size()) - 1))];
    for (const OutputChoice& choice : choices)
        if (!choice.binaural && choice.label == "7.1.4")
            return choice;
    return choices.back();
}

// Gives 0 for a choice that is not binaural, 1 for a binaural one whose set is not known here, 2
// for the engine's built-in set and 3 for any other set. Outside the standalone program a binaural
// choice gives 1 even when a set is passed.
int monitoringModeOf(const OutputChoice& choice, bool standalone, const HrtfSet* engineSet)
{
    if (!choice.binaural)
        return 0;
    if (!standalone || engineSet == nullptr)
        return 1;
    return engineSet->builtIn ? 2 : 3;
}

juce::String immersiveRenderDescription(const OutputChoice& choice)
{
    if (choice.binaural)
        return localisedText("Quillon headphone (binaural) render of the ADM file",
                             "rendu casque (binaural) de l'ADM calculé par Quillon");
    const juce::String layout =
        choice.label == "Stereo" ? localisedText("stereo", "stéréo") : toJuceString(choice.label);
    // Both ends are localised because the word order differs: "Quillon 7.1.4 render of the ADM
    // file" against "rendu 7.1.4 de l'ADM calculé par Quillon".
    return localisedText("Quillon ", "rendu ") + layout + localisedText(" render of the ADM file", " de l'ADM calculé par Quillon");
}

// The output label appears only while measuring, as in "Measuring the immersive render (7.1.4)...
// 40 %"; while loading it is not used.
juce::String stereoProgressText(bool loading, int percent, const std::string& outputLabel)
{
    const juce::String head =
        loading ? localisedText("Loading the stereo version... ", "Chargement de la version stéréo... ")
                : localisedText("Measuring the immersive render (", "Mesure du rendu immersif (") +
                      toJuceString(outputLabel) + ")... ";
    return head + juce::String(percent) + " %";
}

// Joins name, rate, alignment and levels on one line, and adds a second line only for a level trim
// worth showing. The track may be null, in which case the resampling and truncation notes are left
// out.
juce::String stereoComparisonSummary(const StereoComparisonState& state)
{
    const StereoComparison& comparison = state.comparison;
    const juce::String separator = "   |   ";

    // A 44100 Hz file with a 48000 Hz track reads "44.1 kHz resampled to 48.0 kHz"; rates within
    // 0.5 Hz count as equal. Truncation times divide by the file's own rate, because the frame
    // counts are the file's: 480000 of 960000 frames at 48000 Hz read "10.0 s of 20.0 s".
    juce::String rate = oneDecimal(comparison.stereoFileRate / 1000.0) + " kHz";
    if (state.track != nullptr && std::abs(state.track->sampleRate - comparison.stereoFileRate) > 0.5)
        rate += localisedText(" resampled to ", " rééchantillonné en ") + oneDecimal(state.track->sampleRate / 1000.0) +
                " kHz";

    // A file shorter than its header says so, as the programme's own reader does.
    if (const StereoTrack* track = state.track.get();
        track != nullptr && track->declaredFileFrames > track->fileFrames && track->fileSampleRate > 0.0)
        rate += separator + localisedText("truncated: ", "tronqué : ") +
                oneDecimal(double(track->fileFrames) / track->fileSampleRate) + localisedText(" s of ", " s sur ") +
                oneDecimal(double(track->declaredFileFrames) / track->fileSampleRate) + " s";

    // The offset is held in seconds, so 0.0125 reads "12.5 ms". Offset and polarity are shown only
    // when an alignment was found.
    const juce::String alignment =
        comparison.alignment.found
            ? localisedText("detected offset ", "décalage détecté ") +
                  oneDecimal(comparison.alignment.offsetSeconds * 1000.0) + " ms" +
                  (comparison.alignment.polarityInverted
                       ? localisedText(" (polarity inverted)", " (polarité inversée)")
                       : juce::String())
            : localisedText("alignment uncertain (adjust by ear)", "alignement incertain (ajuster à l'oreille)");

    const LevelMatch& match = comparison.levelMatch;
    const juce::String levels = localisedText("level match: immersive ", "égalisation : immersif ") +
                                oneDecimal(match.gainA) + " dB, " + localisedText("stereo ", "stéréo ") +
                                oneDecimal(match.gainB) + " dB (" + toJuceString(comparison.renderOutput) + ")";

    juce::String text =
        toJuceString(comparison.stereoName) + separator + rate + separator + alignment + separator + levels;

    // A trim of 0.05 dB or less is left out, since it could read as an adjustment of 0.0 dB. A
    // positive trim gets its "+" by hand; a negative one already carries its sign.
    if (state.levelMatched && std::abs(match.trim) > 0.05f)
    {
        text += "\n" + localisedText("Immersive level adjusted by ", "Niveau de l'immersif retouché de ") +
                (match.trim > 0.0f ? "+" : "") + oneDecimal(match.trim) + " dB";
        // A trim in the match while state.trimDb is near zero is reported as the default
        // correction: match.trim 2.0 with trimDb 0 gives "+2.0 dB" and that explanation. With
        // trimDb at 1.0 the text says it was set by ear.
        text += std::abs(state.trimDb) < 0.05f
                    ? localisedText(" from equal loudness: default correction for headphone renders, which sound "
                                    "quieter than stereo at equal LUFS.",
                                    " par rapport à la loudness égale : correction par défaut des rendus casque, qui "
                                    "paraissent moins forts que la stéréo à LUFS égaux.")
                    : localisedText(" from equal loudness (set by ear).",
                                    " par rapport à la loudness égale (réglé à l'oreille).");
    }
    return text;
}
} // namespace quillon
