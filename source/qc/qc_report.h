#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillon
{
/** Severity of a QC finding, as stored in `QcFinding::severity`. */
inline constexpr std::int32_t qcSeverityOk = 0;
/** An information point worth reading; never raises the verdict. */
inline constexpr std::int32_t qcSeverityImportant = 1;
inline constexpr std::int32_t qcSeverityWarn = 2;
inline constexpr std::int32_t qcSeverityFail = 3;

/** One ADM metadata finding: how serious it is and what it says, in English and French. */
struct QcFinding
{
    std::int32_t severity = qcSeverityOk; ///< 0 OK, 1 IMPORTANT, 2 WARN, 3 FAIL
    std::string textEn;                   ///< the English sentence (UTF-8)
    std::string textFr;                   ///< the French sentence (UTF-8)
    /** Set only on the phase-opposition findings made from the render measurements, the only findings that
        are ever removed again (they are made anew at every successful render). */
    bool fromPhaseAnalysis = false;

    friend bool operator==(const QcFinding&, const QcFinding&) = default;
};

/** The quality-control findings of one file and their verdict. A plain value: copies are independent. */
struct QcReport
{
    /** In the order the checks produced them; the structure summary of a parsed file comes first. */
    std::vector<QcFinding> findings;
    /** The largest severity among the findings that are not IMPORTANT; 0 when there is none. */
    std::int32_t worstSeverity = qcSeverityOk;

    /** Appends a finding (not a phase-opposition one) and raises `worstSeverity` to its severity when that is
        higher, except for IMPORTANT findings, which are information points and never change the verdict. */
    void addFinding(std::int32_t severity, std::string textEn, std::string textFr);
};

/** The name readers show for a severity: "OK", "IMPORTANT", "WARN" / "ATTENTION", "FAIL" / "ÉCHEC", and "OK"
    for any value that is no severity. Language 1 is French, any other value English. */
const char* severityName(std::int32_t severity, int language);

/** The sentence of a finding that readers show in the language (1 French, anything else English): the French one
    in French when it is not empty, otherwise the English one. */
const std::string& shownFindingText(const QcFinding& finding, int language);

/** A number with two decimals as finding texts print it ("3.00"), with a decimal comma in French ("3,00").
    Independent of the process locale; never fails ("nan", "inf" for values that are not finite). */
std::string formatDecimal2(double value, bool french);
} // namespace quillon
