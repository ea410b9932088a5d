#include "qc/mix_vocabulary.h"

#include <vector>

#include <gtest/gtest.h>

namespace
{
using namespace quillon;

struct NameCase
{
    int value;
    const char* en;
    const char* fr;
};

TEST(MixVocabulary, SectionTitlesFallBackToUseOfSpace)
{
    const std::vector<NameCase> cases = {
        {0, "Use of space", "Utilisation de l'espace"},
        {1, "Dynamics and balance", "Dynamique et équilibre"},
        {2, "Spatial coherence", "Cohérence spatiale"},
        {3, "Phase and mono compatibility", "Phase et compatibilité mono"},
        {4, "Points of attention", "Points d'attention"},
        {5, "Use of space", "Utilisation de l'espace"},
        {-1, "Use of space", "Utilisation de l'espace"},
    };
    for (const auto& c : cases)
    {
        const BilingualText title = mixSectionTitle(static_cast<MixSection>(c.value));
        EXPECT_EQ(title.en, c.en) << c.value;
        EXPECT_EQ(title.fr, c.fr) << c.value;
    }
}

TEST(MixVocabulary, MeasurementKindNamesFallBackToMeasured)
{
    const std::vector<NameCase> cases = {
        {0, "MEASURED", "MESURÉ"}, {1, "ESTIMATED", "ESTIMÉ"}, {2, "INTERPRETATION", "INTERPRÉTATION"},
        {7, "MEASURED", "MESURÉ"}, {-1, "MEASURED", "MESURÉ"},
    };
    for (const auto& c : cases)
    {
        const BilingualText name = measurementKindName(static_cast<MeasurementKind>(c.value));
        EXPECT_EQ(name.en, c.en) << c.value;
        EXPECT_EQ(name.fr, c.fr) << c.value;
    }
}

TEST(MixVocabulary, SeverityNamesFallBackToInfo)
{
    const std::vector<NameCase> cases = {
        {0, "INFO", "INFO"},        {1, "NOTE", "À NOTER"}, {2, "IMPORTANT", "IMPORTANT"},
        {3, "CHECK", "À VÉRIFIER"}, {-1, "INFO", "INFO"},   {4, "INFO", "INFO"},
    };
    for (const auto& c : cases)
    {
        const BilingualText name = observationSeverityName(static_cast<ObservationSeverity>(c.value));
        EXPECT_EQ(name.en, c.en) << c.value;
        EXPECT_EQ(name.fr, c.fr) << c.value;
    }
}
} // namespace
