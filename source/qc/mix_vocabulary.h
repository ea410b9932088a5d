#pragma once

#include "qc/mix_report.h"

namespace quillon
{
/** The title of a report section ("Use of space" / "Utilisation de l'espace", ...); any value outside 1..4
    gives the title of `MixSection::UseOfSpace`. */
BilingualText mixSectionTitle(MixSection section);

/** The name readers show for a measurement kind: "ESTIMATED" / "ESTIMÉ", "INTERPRETATION" /
    "INTERPRÉTATION", and "MEASURED" / "MESURÉ" for `Measured` and any value that is no kind. */
BilingualText measurementKindName(MeasurementKind kind);

/** The name readers show for a severity: "NOTE" / "À NOTER", "IMPORTANT", "CHECK" / "À VÉRIFIER", and
    "INFO" for `Info` and any value that is no severity. */
BilingualText observationSeverityName(ObservationSeverity severity);
} // namespace quillon
