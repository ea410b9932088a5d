/*
 * Builds an HRTF set for a speaker layout from response tables compiled into the program. The rate
 * is checked first, then the nearest table is chosen and its responses are matched to the layout's
 * speakers by name. Each matched pair is copied or resampled to the requested rate, and
 * finaliseHrtfSet makes the result. Failures return a null set with a message.
 */
#include "engine/builtin_hrir.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "engine/hrir_preparation.h"

namespace quillon
{
namespace
{
bool isSupportedRate(double sampleRate)
{
    // A NaN rate fails both comparisons and is rejected too, so the logarithms and the resampling
    // get a finite, positive rate.
    return sampleRate >= 8000.0 && sampleRate <= 384000.0;
}

std::vector<float> responseAt(const float* stored, const BuiltinHrirTable& table, double sampleRate, bool asStored)
{
    const auto taps = static_cast<std::size_t>(table.taps);
    if (asStored)
        return std::vector<float>(stored, stored + taps);
    return resampleHrir(stored, taps, table.sampleRate, sampleRate);
}
} // namespace

std::span<const BuiltinHrirTable> builtinHrirTableList()
{
    return {builtinHrirTables, static_cast<std::size_t>(builtinHrirTableCount)};
}

const BuiltinHrirTable& nearestBuiltinHrirTable(double sampleRate)
{
    const auto tables = builtinHrirTableList();
    const BuiltinHrirTable* nearest = &tables.front();
    // Distance is the logarithm of the rate ratio, so 60000 Hz is equally far from 40000 Hz and
    // 90000 Hz. On a tie the earlier table stays.
    double nearestDistance = std::abs(std::log(nearest->sampleRate / sampleRate));
    for (const auto& table : tables.subspan(1))
    {
        const double distance = std::abs(std::log(table.sampleRate / sampleRate));
        if (distance < nearestDistance)
        {
            nearest = &table;
            nearestDistance = distance;
        }
    }
    return *nearest;
}

HrtfLoadResult loadBuiltinHrtfSet(double sampleRate, const SpeakerLayout& layout, const HrtfLoadOptions& options)
{
    if (!isSupportedRate(sampleRate))
        return {nullptr, "unsupported sample rate"};

    const BuiltinHrirTable& table = nearestBuiltinHrirTable(sampleRate);
    const bool asStored = std::abs(table.sampleRate - sampleRate) < 0.5;

    auto set = std::make_shared<HrtfSet>();
    set->title = builtinHrtfTitle;
    set->description = builtinHrtfDescription;
    set->licence = builtinHrtfLicence;
    set->database = builtinHrtfDatabase;
    set->builtIn = true;
    set->sampleRate = sampleRate;
    set->directionCount = builtinHrirSpeakerCount;

    std::vector<HrirPair> pairs;
    for (const auto& speaker : layout.speakers)
    {
        // The renderer feeds LFE to both ears through its own low-pass filter, so it needs no
        // response.
        if (speaker.isLfe)
            continue;
        const BuiltinHrirEntry* match = nullptr;
        for (const auto& entry : table.entries)
            if (speaker.name == entry.name)
                match = &entry;
        if (match == nullptr)
            continue;
        // Name and pair are appended together, so index i means the same speaker in both lists;
        // unmatched speakers leave no gap.
        set->speakerNames.push_back(speaker.name);
        pairs.push_back(HrirPair{responseAt(match->left, table, sampleRate, asStored),
                                 responseAt(match->right, table, sampleRate, asStored)});
    }
    if (pairs.empty())
        return {nullptr, "no virtual speaker"};

    HrtfLoadOptions finishing = options;
    // Only the local copy changes: mode 1 becomes 0, and other modes pass through as given.
    if (finishing.diffuseFieldMode == 1)
        finishing.diffuseFieldMode = 0;
    return finaliseHrtfSet(std::move(set), std::move(pairs), {}, finishing);
}
} // namespace quillon
