#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon
{
/** One text in English and French (UTF-8). Readers show `fr` when the interface language is French and `fr`
    is not empty, otherwise `en`. */
struct BilingualText
{
    std::string en;
    std::string fr;
};

/** The part of the mix-analysis report an item belongs to; `mixSectionTitle` gives its title. */
enum class MixSection : std::int32_t
{
    UseOfSpace = 0,
    DynamicsAndBalance = 1,
    SpatialCoherence = 2,
    PhaseAndMonoCompatibility = 3,
    PointsOfAttention = 4,
};

/** Every section in report order, for walking the sections without turning numbers into them. */
inline constexpr std::array<MixSection, 5> mixSectionsInOrder = {
    MixSection::UseOfSpace, MixSection::DynamicsAndBalance, MixSection::SpatialCoherence,
    MixSection::PhaseAndMonoCompatibility, MixSection::PointsOfAttention};

/** How a value was obtained; `measurementKindName` gives the name readers show. */
enum class MeasurementKind : std::int32_t
{
    Measured = 0,       ///< read or measured directly from the file or a render
    Estimated = 1,      ///< computed by Quillon's own model (panned track energies, its own render)
    Interpretation = 2, ///< a reading of the figures, not a measurement
};

/** How pressing an observation is, higher first; `observationSeverityName` gives the name readers show. */
enum class ObservationSeverity : std::int32_t
{
    Info = 0,
    Note = 1,
    Important = 2,
    Check = 3,
};

/** A labelled value of the mix analysis, such as the integrated loudness of both versions side by side. */
struct MixMetric
{
    std::string key;                                  ///< dotted rule identifier ("stereo.lufs"); not unique
    MixSection section = MixSection::UseOfSpace;      ///< where the metric is listed
    BilingualText label;                              ///< what is measured, with its units or sides
    BilingualText value;                              ///< the value as display text (French side with commas)
    MeasurementKind kind = MeasurementKind::Measured; ///< how the value was obtained
    std::vector<float> values;                        ///< the numbers behind the text, for bars (shares 0..1)
};

/** A statement of the mix analysis with its severity, the figures behind it, why it matters and what to
    listen for. */
struct MixObservation
{
    std::string key;                                          ///< dotted rule identifier ("stereo.louder")
    MixSection section = MixSection::UseOfSpace;              ///< where the observation is listed
    ObservationSeverity severity = ObservationSeverity::Info; ///< how pressing it is
    MeasurementKind kind = MeasurementKind::Measured;         ///< how its figures were obtained
    BilingualText title;                                      ///< one sentence with the main figure
    BilingualText detail;                                     ///< figures and conditions; may be empty
    BilingualText why;                                        ///< why it is worth attention; may be empty
    BilingualText listen;                                     ///< what to listen for; may be empty
    std::vector<double> times;                                ///< instants in seconds it points to
};

/** The output of the mix analysis: metrics and observations in five sections, the limits of the analysis and
    the immersive / stereo comparison. A plain value: copied whole (deep) when sections are added to a copy
    of the base report, moved when a job hands it over. */
struct MixAnalysisReport
{
    bool valid = false;                                 ///< the rules engine completed
    std::vector<MixMetric> metrics;                     ///< in the order the rules added them
    std::vector<MixObservation> observations;           ///< in the order of `sortObservations`
    std::vector<BilingualText> limits;                  ///< what the analysis cannot judge
    bool hasComparison = false;                         ///< the two lists below hold a stereo comparison
    std::vector<MixMetric> comparisonMetrics;           ///< metrics of the immersive / stereo comparison
    std::vector<MixObservation> comparisonObservations; ///< its observations, in the order added (not sorted)
};

/** The side of a text that readers show in the language (1 French, anything else English): `fr` in French when
    it is not empty, otherwise `en`. */
const std::string& shownText(const BilingualText& text, int language);

/** Orders the report's observations by severity, highest first, then by section, lowest first, keeping the
    order of equal items (stable). The comparison observations are left alone. */
void sortObservations(MixAnalysisReport& report);

/** The French form of a value text: every '.' between two ASCII digits becomes ',' (abbreviations keep their
    points) and the first "units/s" becomes "unités/s". */
std::string frenchValueFrom(std::string text);

/** Appends a metric with an empty `values` list to `report.metrics`. When `frenchValue` is empty it is
    derived from `englishValue`: every '.' between two ASCII digits becomes ',' and the first "units/s"
    becomes "unités/s" ("3.5 units/s" gives "3,5 unités/s", ".5" stays ".5"). A French value given is kept. */
void addMetric(MixAnalysisReport& report, std::string key, MixSection section, BilingualText label,
               std::string englishValue, MeasurementKind kind, std::string frenchValue = {});

/** Appends an observation with empty detail, why, listen and times to `report.observations` (not re-sorted)
    and returns it so that the caller fills those in.

    The reference points into the list: the next append to (or any other change of) `report.observations`
    may move the elements and leave it dangling. Finish with it before adding the next observation. */
MixObservation& addObservation(MixAnalysisReport& report, std::string key, MixSection section,
                               ObservationSeverity severity, MeasurementKind kind, BilingualText title);
} // namespace quillon
