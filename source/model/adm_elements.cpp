/*
 * Converts type definitions to and from their text and gains between linear and decibel form, and
 * holds the shared silent track UID.
 */
#include "model/adm_elements.h"

#include <cmath>

namespace adm
{
std::string_view typeDefinitionName(TypeDefinition type)
{
    switch (type)
    {
    case TypeDefinition::directSpeakers:
        return "DirectSpeakers";
    case TypeDefinition::matrix:
        return "Matrix";
    case TypeDefinition::objects:
        return "Objects";
    case TypeDefinition::hoa:
        return "HOA";
    case TypeDefinition::binaural:
        return "Binaural";
    }
    return "";
}

std::optional<TypeDefinition> typeDefinitionFromName(std::string_view name)
{
    // Searches through typeDefinitionName, so both directions share one set of spellings.
    for (const auto type : {TypeDefinition::directSpeakers, TypeDefinition::matrix, TypeDefinition::objects,
                            TypeDefinition::hoa, TypeDefinition::binaural})
        if (typeDefinitionName(type) == name)
            return type;
    return std::nullopt;
}

double Gain::linear() const
{
    // For example, 20 dB gives a factor of 10.
    return unit == GainUnit::decibels ? std::pow(10.0, value / 20.0) : value;
}

double Gain::decibels() const
{
    return unit == GainUnit::decibels ? value : 20.0 * std::log10(value);
}

const AudioTrackUid& silentTrackUid()
{
    // Created on the first call; every call returns the same object, so pointers to it stay valid.
    static const AudioTrackUid silent{};
    return silent;
}
} // namespace adm
