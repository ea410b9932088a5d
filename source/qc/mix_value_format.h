#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "qc/gain_automation_record.h"

namespace quillon
{
// The value texts of the mix-analysis rules. English figures use a decimal point; the French form (the
// french / comma flags) is the same figure with every '.' turned into ',', applied to the number before the
// unit is appended. Levels at or below -999 are no value. None depends on the process locale.

/** x with that many decimals ("%.*f"), with a decimal comma when comma is set: the figures of every text. */
std::string formatFigure(double x, int decimals, bool comma);

/** A reading with one decimal ("-23.0"), or "-" when x is at or below -999 (tested before rounding). */
std::string formatReading(float x, bool french);

/** A level with one decimal, a blank and its unit ("-23.0 LUFS"), or "-" when x is at or below -999. */
std::string formatLevel(float x, const std::string& unit, bool french = false);

/** A frequency: from 1000 Hz in kHz with one decimal ("1.0 kHz"), below in whole hertz ("125 Hz"; 999.6 Hz
    gives "1000 Hz"). */
std::string formatFrequency(float hz, bool comma);

/** Seconds as signed milliseconds with one decimal: "+0.0 ms" for zero, "-12.3 ms" for -0.0123 s. */
std::string formatSignedMs(double seconds, bool french = false);

/** "+" when x is zero or above, else the empty text (a negative figure carries its own minus). */
std::string signPrefix(float x);

/** Seconds as a whole count of samples at the rate, rounded to nearest (halves to even), e.g. "480". A count
    that rounds to zero from below is written "0", not "-0". */
std::string formatSamples(double seconds, double sampleRate);

/** A share as a whole percentage without sign or unit: share x 100 in single precision, taken to the nearest
    integer with halves away from zero (0.4 gives "40", 0.125 "13", 0.145 "15"). The one whole-percent form of
    every report text, QC findings included. */
std::string formatWholePercent(float share);

/** A share as a percentage with one decimal followed by " %" ("12.5 %"). */
std::string formatPercent(double share);

/** `formatPercent` with a decimal comma in the number ("12,5 %"). */
std::string formatPercentComma(double share);

/** Three shares (low, mid, high) as percentages joined by " / " ("20.0 % / 50.0 % / 30.0 %"). */
std::string formatShareTriple(const std::array<double, 3>& shares, bool comma);

/** The range of an object's gain automation: "down to silence" / "jusqu'au silence" when it reaches silence,
    else the range with one decimal and " dB". */
std::string formatGainRange(const GainAutomationRecord& record, bool french);

/** The first ten names joined by ", ", then ", ..." when there are more, then a final "." ("." for none). */
std::string joinNames(const std::vector<std::string>& names);

/** The first maxCount instants, each as `formatMinutesSeconds` writes it, joined by ", "; ", ..." follows
    when more instants exist and withEllipsis is set (just "..." when maxCount is 0). The same text in both
    languages; empty for no times. */
std::string formatTimeList(const std::vector<double>& times, std::size_t maxCount, bool withEllipsis);
} // namespace quillon
