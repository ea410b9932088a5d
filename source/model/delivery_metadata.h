#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillon
{
/** One segment of a `dbmd` payload: its id and its payload bytes (a view into the payload walked). */
struct DbmdSegment
{
    std::uint8_t id = 0;
    std::span<const std::uint8_t> payload;
};

/** The headphone (binaural) render modes of a `dbmd` payload. */
struct DbmdRenderModes
{
    /** One code per entry in stored order: 0 off, 1 near, 2 far, 3 and 4 mid. */
    std::vector<std::int32_t> modes;
    /** A well-formed headphone render-mode segment (id 10) was found. */
    bool valid = false;
};

/** The first segment with this id of a `dbmd` payload (4 bytes not interpreted, then segments of id, uint16
    little-endian size n, n payload bytes and one trailing byte). The walk stops at id 0 and at a segment whose
    payload runs past the end (its trailing byte may be missing); empty when no such segment comes first. */
std::optional<DbmdSegment> findDbmdSegment(std::span<const std::uint8_t> dbmd, std::uint8_t id);

/** The 5.1 downmix mode of a `dbmd` payload (the `dbmd` field of an `AdmData`): 0 no usable downmix information,
    1 Direct Render, 2 Direct Render + room balance, 3 matrix, 4 Lo/Ro, 5 not indicated. Never reads outside the
    payload. */
std::int32_t readDownmixMode(const std::vector<std::uint8_t>& dbmd);

/** The text of a downmix mode code: "Direct Render", "Direct Render + room balance", "matrix", "Lo/Ro" for 1 to 4,
    "-" for any other code. */
std::string downmixModeName(std::int32_t code);

/** The headphone render modes of a `dbmd` payload (the `dbmd` field of an `AdmData`); not valid when it has no
    well-formed headphone render-mode segment. */
DbmdRenderModes readObjectRenderModes(const std::vector<std::uint8_t>& dbmd);

/** The headphone render modes of one headphone render-mode segment payload of `size` bytes: sync word 0xF8726FBD,
    uint16 entry count c, then from byte 142 + c one byte per entry (its low three bits, 5 to 7 read as 4). Not
    valid when the payload is shorter than 2 c + 142 bytes, has no entry or lacks the sync word. */
DbmdRenderModes parseObjectRenderModes(const std::uint8_t* payload, std::size_t size);
} // namespace quillon
