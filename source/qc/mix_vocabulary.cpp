/*
 * Maps the report's enum values to the English / French wording that readers see. Each function is
 * a stateless switch that builds a new pair on every call; the enumerator serving as the fallback
 * leaves its switch by break and shares the return after it with unexpected values.
 */
#include "qc/mix_vocabulary.h"

namespace quillon
{
BilingualText mixSectionTitle(MixSection section)
{
    // With no default label, a compiler that warns about unhandled enumerators can point here when
    // a section is added. Until it gets a case, the new value reads "Use of space".
    switch (section)
    {
    case MixSection::DynamicsAndBalance:
        return {"Dynamics and balance", "Dynamique et équilibre"};
    case MixSection::SpatialCoherence:
        return {"Spatial coherence", "Cohérence spatiale"};
    case MixSection::PhaseAndMonoCompatibility:
        return {"Phase and mono compatibility", "Phase et compatibilité mono"};
    case MixSection::PointsOfAttention:
        return {"Points of attention", "Points d'attention"};
    case MixSection::UseOfSpace:
        break;
    }
    return {"Use of space", "Utilisation de l'espace"};
}

BilingualText measurementKindName(MeasurementKind kind)
{
    switch (kind)
    {
    case MeasurementKind::Estimated:
        return {"ESTIMATED", "ESTIMÉ"};
    case MeasurementKind::Interpretation:
        return {"INTERPRETATION", "INTERPRÉTATION"};
    case MeasurementKind::Measured:
        break;
    }
    return {"MEASURED", "MESURÉ"};
}

BilingualText observationSeverityName(ObservationSeverity severity)
{
    switch (severity)
    {
    case ObservationSeverity::Note:
        return {"NOTE", "À NOTER"};
    case ObservationSeverity::Important:
        return {"IMPORTANT", "IMPORTANT"};
    case ObservationSeverity::Check:
        return {"CHECK", "À VÉRIFIER"};
    case ObservationSeverity::Info:
        break;
    }
    return {"INFO", "INFO"};
}
} // namespace quillon
