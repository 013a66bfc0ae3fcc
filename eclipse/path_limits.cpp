#include "eclipse/path_limits.hpp"

#include <array>
#include <cmath>
#include <vector>

#include "ephem/constants.hpp"

namespace ephris {

namespace {

// The edge is sampled every 3 degrees about the axis for the changes of sign of the depth's
// rate, each then halved to a few centimetres (2 pi / 2^36 of the edge's circumference).
constexpr int EDGE_SAMPLES = 120;
constexpr int EDGE_HALVINGS = 36;
// The Earth's edge seen from the Sun is sampled over the shadow's width and this margin either
// side of it (km) at as many points, each change of sign then halved to a millimetre.
constexpr Real TERMINATOR_MARGIN = 20;
constexpr int TERMINATOR_SAMPLES = 96;
constexpr int TERMINATOR_HALVINGS = 36;
// The line of greatest eclipse between its ends is looked for this far either side of the
// straight way between them, in as many steps, each change of sign then halved to a millimetre.
constexpr Real LINE_REACH = 100;   // km
constexpr int LINE_SAMPLES = 40;
constexpr int LINE_HALVINGS = 30;

// A point of the ground and the growth of its depth in the shadow over the instant (depth after
// less depth before, km).
struct Sample {
    Real at = 0;   // the angle that places it
    Real rate = 0;
    bool inside = false;   // on the sunlit ground and, for the Earth's edge, in the shadow
    Vec3 point{};
};

Real depth_rate(const ShadowAxis& before, const ShadowAxis& after, const Vec3& point)
{
    return depth_in_shadow(after, point) - depth_in_shadow(before, point);
}

// Whether the Sun's centre stands above the horizon of the ellipsoid's point (the Sun lies
// along the axis from any point of the shadow to within a millionth of a radian).
bool sunlit(const ShadowAxis& axis, const Vec3& point) { return dot(ellipsoid_normal(point), axis.direction_ef) < 0; }

// The point where the rate changes sign between the samples low and high (inside, rates of
// opposite signs), found by halving.
template <class SampleAt>
Vec3 rate_zero(SampleAt sample, Sample low, Sample high, int halvings)
{
    for (int n = 0; n < halvings; ++n) {
        const Sample middle = sample((low.at + high.at) / 2);
        if (!middle.inside) break;
        ((middle.rate > 0) == (low.rate > 0) ? low : high) = middle;
    }
    return low.point;
}

// The k-th of `samples` evenly spaced steps from `from` to `to`: where rate_zeros samples.
Real sample_at(Real from, Real to, int k, int samples) { return from + (to - from) * k / samples; }

// The points where the rate changes sign between samples inside, each found by halving:
// sample(at) gives the sample at an angle. Between a sample inside and one outside, the last
// place inside is found first (the shadow's edge runs fast over the ground where it leaves it).
template <class SampleAt>
void rate_zeros(SampleAt sample, Real from, Real to, int samples, int halvings, std::vector<Vec3>& zeros)
{
    Sample previous = sample(from);
    for (int k = 1; k <= samples; ++k) {
        const Sample next = sample(sample_at(from, to, k, samples));
        if (previous.inside != next.inside) {
            Sample in = previous.inside ? previous : next, out = previous.inside ? next : previous;
            const Sample first_in = in;
            for (int n = 0; n < halvings; ++n) {
                const Sample middle = sample((in.at + out.at) / 2);
                (middle.inside ? in : out) = middle;
            }
            if ((in.rate > 0) != (first_in.rate > 0)) zeros.push_back(rate_zero(sample, first_in, in, halvings));
        } else if (previous.inside && (previous.rate > 0) != (next.rate > 0)) {
            zeros.push_back(rate_zero(sample, previous, next, halvings));
        }
        previous = next;
    }
}

// The ellipsoid scaled along the Earth's axis into the sphere of the equatorial radius, and back:
// lines stay lines and tangents tangents.
Vec3 to_sphere(const Vec3& v) { return {v[0], v[1], v[2] / ELLIPSOID_POLAR_RATIO}; }
Vec3 from_sphere(const Vec3& v) { return {v[0], v[1], v[2] * ELLIPSOID_POLAR_RATIO}; }

// The points of the Earth's edge seen along the axis (where the Sun's centre stands on the
// horizon) inside the shadow whose depth is greatest at the instant.
void terminator_ends(const ShadowAxis& before, const ShadowAxis& axis, const ShadowAxis& after, std::vector<Vec3>& ends)
{
    const Real a = EARTH_ELLIPSOID_RADIUS;
    const Vec3 u = unit_vector(to_sphere(axis.direction_ef));
    const Vec3 moon = to_sphere(axis.moon_ef);
    const Vec3 foot = difference(moon, scaled(u, dot(moon, u)));
    const Real distance = length(foot);
    const Real radius = shadow_cone_radius(axis.umbra_length, -dot(axis.moon_ef, axis.direction_ef), axis.moon_radius);
    if (distance == 0 || std::fabs(distance - a) > radius + TERMINATOR_MARGIN)
        return;
    // The edge is the great circle across u on the sphere, from the point nearest the axis.
    const Vec3 e1 = scaled(foot, 1 / distance);
    const Vec3 e2 = cross(u, e1);
    const auto sample = [&](Real phi) {
        Sample s;
        s.at = phi;
        s.point = from_sphere(sum(scaled(e1, a * std::cos(phi)), scaled(e2, a * std::sin(phi))));
        s.inside = depth_in_shadow(axis, s.point) > 0;
        if (s.inside) s.rate = depth_rate(before, after, s.point);
        return s;
    };
    const Real half = 2 * (radius + TERMINATOR_MARGIN) / a;
    rate_zeros(sample, -half, half, TERMINATOR_SAMPLES, TERMINATOR_HALVINGS, ends);
}

// The unit vector across the axis of `axis` to the left of the shadow's motion from `before` to
// `after` seen from the Sun (the ground's left of the motion seen from above).
Vec3 left_of_motion(const ShadowAxis& before, const ShadowAxis& axis, const ShadowAxis& after)
{
    // The feet of the axis nearest the Earth's centre, a short time apart.
    const auto foot = [](const ShadowAxis& x) { return difference(x.moon_ef, scaled(x.direction_ef, dot(x.moon_ef, x.direction_ef))); };
    // The ground's upward normal faces the Sun, against the axis.
    const Vec3 left = cross(difference(foot(after), foot(before)), axis.direction_ef);
    return unit_vector(difference(left, scaled(axis.direction_ef, dot(left, axis.direction_ef))));
}

// The unit vectors across the axis from which the shadow's edge is placed: e1 towards
// `reference`, e2 a quarter turn on about the axis.
struct EdgeFrame {
    Vec3 e1{}, e2{};
};

EdgeFrame edge_frame(const ShadowAxis& axis, const Vec3& reference)
{
    const Vec3& u = axis.direction_ef;
    EdgeFrame f;
    f.e1 = unit_vector(difference(reference, scaled(u, dot(reference, u))));
    f.e2 = cross(u, f.e1);
    return f;
}

// shadow_edge_point at the angle whose cosine and sine are given.
bool edge_point(const ShadowAxis& axis, const EdgeFrame& f, Real cos_theta, Real sin_theta, Vec3& point_ef)
{
    const Vec3& u = axis.direction_ef;
    const Vec3 n = sum(scaled(f.e1, cos_theta), scaled(f.e2, sin_theta));
    // The cone's line at theta: at distance s along the axis from the Moon it stands the cone's
    // radius R (1 - s / L) from the axis (beyond the vertex, on the other side of it).
    const Real r = axis.moon_radius;
    const Vec3 start = sum(axis.moon_ef, scaled(n, r));
    const Vec3 direction = difference(u, scaled(n, r / axis.umbra_length));
    // The line meets the ellipsoid where a straight axis of that start and direction would.
    ShadowAxis line = axis;
    line.moon_ef = start;
    line.direction_ef = direction;
    return axis_meets_ellipsoid(line, point_ef);
}

// The cosines and sines of the angles at which envelope_limits samples the edge, the same at
// every instant.
struct EdgeAngles {
    std::array<Real, EDGE_SAMPLES + 1> at{}, cos{}, sin{};
};

const EdgeAngles& edge_angles()
{
    static const EdgeAngles angles = [] {
        EdgeAngles a;
        for (int k = 0; k <= EDGE_SAMPLES; ++k) {
            a.at[k] = sample_at(0, 2 * PI, k, EDGE_SAMPLES);
            a.cos[k] = std::cos(a.at[k]);
            a.sin[k] = std::sin(a.at[k]);
        }
        return a;
    }();
    return angles;
}

// The cosine and sine of theta: the table's where theta is one of its angles.
void edge_cos_sin(const EdgeAngles& angles, Real theta, Real& cos_theta, Real& sin_theta)
{
    const long k = std::lround(theta * (EDGE_SAMPLES / (2 * PI)));
    if (k >= 0 && k <= EDGE_SAMPLES && angles.at[static_cast<std::size_t>(k)] == theta) {
        cos_theta = angles.cos[static_cast<std::size_t>(k)];
        sin_theta = angles.sin[static_cast<std::size_t>(k)];
    } else {
        cos_theta = std::cos(theta);
        sin_theta = std::sin(theta);
    }
}

} // namespace

bool shadow_edge_point(const ShadowAxis& axis, const Vec3& reference, Real theta, Vec3& point_ef)
{
    return edge_point(axis, edge_frame(axis, reference), std::cos(theta), std::sin(theta), point_ef);
}

std::vector<Vec3> greatest_eclipse_line(const ShadowAxis& before, const ShadowAxis& after, const Vec3& left, const Vec3& right,
                                        int count)
{
    std::vector<Vec3> line;
    const Vec3 way = difference(right, left);
    for (int k = 1; k <= count; ++k) {
        const Vec3 middle = surface_under(sum(left, scaled(way, Real(k) / (count + 1))));
        const Vec3 across = unit_vector(cross(ellipsoid_normal(middle), way));
        const auto sample = [&](Real s) {
            Sample x;
            x.at = s;
            x.point = surface_under(sum(middle, scaled(across, s)));
            x.inside = true;
            x.rate = depth_rate(before, after, x.point);
            return x;
        };
        // The change of sign nearest the straight way.
        std::vector<Vec3> zeros;
        rate_zeros(sample, -LINE_REACH, LINE_REACH, LINE_SAMPLES, LINE_HALVINGS, zeros);
        const Vec3* nearest = nullptr;
        for (const Vec3& z : zeros)
            if (!nearest || length(difference(z, middle)) < length(difference(*nearest, middle))) nearest = &z;
        if (nearest) line.push_back(*nearest);
    }
    return line;
}

EnvelopeLimits envelope_limits(const ShadowAxis& before, const ShadowAxis& axis, const ShadowAxis& after,
                               const Vec3& reference)
{
    const Vec3 left = left_of_motion(before, axis, after);
    // The ends on the shadow's edge: the changes of sign of the rate along the edge on the
    // sunlit ground; then those on the Earth's edge.
    std::vector<Vec3> ends;
    const EdgeFrame frame = edge_frame(axis, reference);
    const EdgeAngles& angles = edge_angles();
    const auto edge_sample = [&](Real theta) {
        Sample s;
        s.at = theta;
        Real cos_theta, sin_theta;
        edge_cos_sin(angles, theta, cos_theta, sin_theta);
        s.inside = edge_point(axis, frame, cos_theta, sin_theta, s.point) && sunlit(axis, s.point);
        if (s.inside) s.rate = depth_rate(before, after, s.point);
        return s;
    };
    rate_zeros(edge_sample, 0, 2 * PI, EDGE_SAMPLES, EDGE_HALVINGS, ends);
    const std::size_t on_edge = ends.size();
    terminator_ends(before, axis, after, ends);

    // The line's ends are its points farthest left and right of the axis.
    EnvelopeLimits limits;
    Real most_left = 0, most_right = 0;
    for (std::size_t k = 0; k < ends.size(); ++k) {
        const Real side = dot(difference(ends[k], axis.moon_ef), left);
        if (!limits.has_limits || side > most_left) {
            most_left = side;
            limits.left_ef = ends[k];
            limits.left_on_edge = k < on_edge;
        }
        if (!limits.has_limits || side < most_right) {
            most_right = side;
            limits.right_ef = ends[k];
            limits.right_on_edge = k < on_edge;
        }
        limits.has_limits = true;
    }
    limits.one_end = ends.size() == 1;
    return limits;
}

} // namespace ephris
