#pragma once
// Angles between vectors and the turn of an affine transform, in single
// precision, by which the paged image view tells whether it is turned by a
// quarter turn.

#include "platform/graphics/Geometry.h"

// The angle from p2 - p1 to q2 - q1, counter-clockwise in a y-up frame, in
// [0, 2π); FLT_MAX when either vector is (almost) of zero length.
[[nodiscard]] float MPAngleBetweenVectors(platform::Point p1, platform::Point p2, platform::Point q1, platform::Point q2);
// The turn from t1 to t2 measured on the image of the unit diagonal; 0
// when there is no angle, 2π for equal transforms.
[[nodiscard]] float MPAffineTransformGetRotationAngleBetween(const platform::AffineTransform& t1, const platform::AffineTransform& t2);
// The turn of a transform against the identity.
[[nodiscard]] float MPAffineTransformGetRotationAngle(const platform::AffineTransform& transform);
