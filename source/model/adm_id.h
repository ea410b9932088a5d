#pragma once

/** Identifiers of the ADM elements (ITU-R BS.2076): the kind, the text form and its parsing. */

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace adm
{
/** The kinds of ADM element that carry an identifier. */
enum class IdKind : std::uint8_t
{
    audioProgramme,     ///< APR_xxxx
    audioContent,       ///< ACO_xxxx
    audioObject,        ///< AO_xxxx
    audioPackFormat,    ///< AP_yyyyxxxx
    audioChannelFormat, ///< AC_yyyyxxxx
    audioBlockFormat,   ///< AB_yyyyxxxx_zzzzzzzz
    audioStreamFormat,  ///< AS_yyyyxxxx
    audioTrackFormat,   ///< AT_yyyyxxxx_zz
    audioTrackUid,      ///< ATU_xxxxxxxx
};

/** The element name of a kind as the XML writes it ("audioObject", "audioTrackUID", ...). */
std::string_view elementName(IdKind kind);

/** Reads an identifier text of the given kind: the exact prefix ("AO_", "AP_", ...) followed by the groups of
    hexadecimal digits of that kind (upper or lower case), nothing else. The value is the number that all the
    hexadecimal digits give read as one (AB_00031001_00000002 gives 0x0003100100000002). Empty when the text is
    not such an identifier. */
std::optional<std::uint64_t> parseIdValue(IdKind kind, std::string_view text);

/** Writes an identifier: its prefix and its hexadecimal digits in lower case (AO_100a, AP_00010002,
    AT_00031001_01). Values wider than the kind's digits are cut to them. */
std::string formatId(IdKind kind, std::uint64_t value);

/** A typed identifier: which kind it is and the value of its digits. Two identifiers are the same when their
    values are, whatever the case of the digits in the file. */
template <IdKind Kind> struct Id
{
    static constexpr IdKind kind = Kind;

    std::uint64_t value = 0;

    /** Reads an identifier of this kind; empty when the text is not one (see `parseIdValue`). */
    static std::optional<Id> parse(std::string_view text)
    {
        if (const auto value = parseIdValue(Kind, text))
            return Id{*value};
        return std::nullopt;
    }

    /** The text form (prefix and lower-case hexadecimal digits). */
    std::string text() const { return formatId(Kind, value); }

    friend auto operator<=>(const Id&, const Id&) = default;
};

using AudioProgrammeId = Id<IdKind::audioProgramme>;
using AudioContentId = Id<IdKind::audioContent>;
using AudioObjectId = Id<IdKind::audioObject>;
using AudioPackFormatId = Id<IdKind::audioPackFormat>;
using AudioChannelFormatId = Id<IdKind::audioChannelFormat>;
using AudioBlockFormatId = Id<IdKind::audioBlockFormat>;
using AudioStreamFormatId = Id<IdKind::audioStreamFormat>;
using AudioTrackFormatId = Id<IdKind::audioTrackFormat>;
using AudioTrackUidId = Id<IdKind::audioTrackUid>;
} // namespace adm
