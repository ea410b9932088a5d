#pragma once

#include <string>

#include <gtest/gtest.h>

#include "engine/speaker_layouts.h"

namespace quillon::testing
{
/** The output choice of that label ("5.1", "Binaural (headphones)", ...); a test failure when there is none. */
inline OutputChoice outputChoiceLabelled(const std::string& label)
{
    for (const OutputChoice& choice : outputChoices())
        if (choice.label == label)
            return choice;
    ADD_FAILURE() << "no output choice " << label;
    return {};
}
} // namespace quillon::testing
