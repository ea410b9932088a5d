#pragma once

/** The rotation that the 3-D view applies to a position of the room before projecting it. */

namespace quillon
{
/** A position as the 3-D view's camera sees it. */
struct ViewPoint
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

/** Turns an ADM position (x right, y front, z up) by the camera's yaw about the vertical axis, then its pitch,
    angles in degrees, in single precision: X = cos(yaw) x - sin(yaw) y; with u = sin(yaw) x + cos(yaw) y,
    Y = -(sin(pitch) u + cos(pitch) z) and Z = cos(pitch) u - sin(pitch) z. */
ViewPoint rotateForView(float x, float y, float z, float yawDeg, float pitchDeg);
} // namespace quillon
