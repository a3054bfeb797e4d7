/*
 * The angle between two vectors is the difference of two atan2 results, and the turn of a
 * transform is found by sending the unit diagonal through it and through a reference transform and
 * comparing the two images.
 */
#include "printui/screens/MPImageScrollGeometry.h"

#include <cfloat>
#include <cmath>
#include <numbers>

float MPAngleBetweenVectors(platform::Point p1, platform::Point p2, platform::Point q1, platform::Point q2)
{
    const float vx = static_cast<float>(p2.x - p1.x);
    const float vy = static_cast<float>(p2.y - p1.y);
    const float wx = static_cast<float>(q2.x - q1.x);
    const float wy = static_cast<float>(q2.y - q1.y);
    if (std::hypot(vx, vy) < FLT_EPSILON || std::hypot(wx, wy) < FLT_EPSILON)
        return FLT_MAX;
    // The x component comes first: angles are measured from the y axis.
    const double r = std::atan2(static_cast<double>(vx), static_cast<double>(vy)) - std::atan2(static_cast<double>(wx), static_cast<double>(wy));
    auto angle = static_cast<float>(r);
    // The difference may be negative: from (0, 1) to (1, 0) it is 0 - π/2, which becomes 3π/2
    // here.
    if (angle < 0)
        angle = static_cast<float>(static_cast<double>(angle) + 2 * std::numbers::pi);
    return angle;
}

float MPAffineTransformGetRotationAngleBetween(const platform::AffineTransform& t1, const platform::AffineTransform& t2)
{
    const platform::Point origin { 0, 0 };
    const platform::Point diagonal { 1, 1 };
    // Subtracting the images of two points cancels any translation, which leaves only the linear
    // part to be measured.
    const float k = MPAngleBetweenVectors(t1.apply(origin), t1.apply(diagonal), t2.apply(origin), t2.apply(diagonal));
    if (std::fabs(k - FLT_MAX) < FLT_EPSILON)
        return 0;
    // k runs from t1 to t2, so the complement is taken: a quarter turn against the identity has k
    // = 3π/2 and yields π/2.
    return static_cast<float>(2 * std::numbers::pi - static_cast<double>(k));
}

float MPAffineTransformGetRotationAngle(const platform::AffineTransform& transform)
{
    return MPAffineTransformGetRotationAngleBetween(transform, platform::AffineTransform::identity());
}
