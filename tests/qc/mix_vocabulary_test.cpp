/*
 * Turns plain integers into the section, measurement kind and severity enums and checks the
 * English and French name given for each. The integers include values outside each enum, which
 * must get the same name as value 0. Three small adapters give the differently typed functions one
 * signature, so a single table can cover them.
 */
#include "qc/mix_vocabulary.h"

#include <vector>

#include <gtest/gtest.h>

namespace
{
using namespace quillon;

using NameOf = BilingualText (*)(int);

BilingualText sectionTitle(int value)
{
    // The cast does no range check, which is how 5 and -1 get through to the function under test.
    return mixSectionTitle(static_cast<MixSection>(value));
}

BilingualText kindName(int value)
{
    return measurementKindName(static_cast<MeasurementKind>(value));
}

BilingualText severityName(int value)
{
    return observationSeverityName(static_cast<ObservationSeverity>(value));
}

struct NameCase
{
    // Chooses which of the three vocabularies the row tests.
    NameOf nameOf;
    int value;
    const char* en;
    const char* fr;
};

TEST(MixVocabulary, NamesEveryValueAndFallsBackForOthers)
{
    // The first number past each enum is tested as unknown (5 for sections, 4 for severities), so
    // a new enumerator there needs its row changed.
    const std::vector<NameCase> cases = {
        {sectionTitle, 0, "Use of space", "Utilisation de l'espace"},
        {sectionTitle, 1, "Dynamics and balance", "Dynamique et équilibre"},
        {sectionTitle, 2, "Spatial coherence", "Cohérence spatiale"},
        {sectionTitle, 3, "Phase and mono compatibility", "Phase et compatibilité mono"},
        {sectionTitle, 4, "Points of attention", "Points d'attention"},
        {sectionTitle, 5, "Use of space", "Utilisation de l'espace"},
        {sectionTitle, -1, "Use of space", "Utilisation de l'espace"},
        {kindName, 0, "MEASURED", "MESURÉ"},
        {kindName, 1, "ESTIMATED", "ESTIMÉ"},
        {kindName, 2, "INTERPRETATION", "INTERPRÉTATION"},
        {kindName, 7, "MEASURED", "MESURÉ"},
        {kindName, -1, "MEASURED", "MESURÉ"},
        {severityName, 0, "INFO", "INFO"},
        {severityName, 1, "NOTE", "À NOTER"},
        {severityName, 2, "IMPORTANT", "IMPORTANT"},
        {severityName, 3, "CHECK", "À VÉRIFIER"},
        {severityName, 4, "INFO", "INFO"},
        {severityName, -1, "INFO", "INFO"},
    };
    for (const auto& c : cases)
    {
        const BilingualText name = c.nameOf(c.value);
        EXPECT_EQ(name.en, c.en) << c.value;
        EXPECT_EQ(name.fr, c.fr) << c.value;
    }
}
} // namespace
