// The Besselian elements of a solar eclipse: the shadow's axis and cones on the fundamental
// plane (through the Earth's centre, across the axis), as polynomials in the hours t - t0 of TT,
// in the form in which the almanacs publish them, and the local circumstances that follow from
// them for a site on the ellipsoid.
//
// The elements come from the suite's own apparent geocentric Sun and Moon (apparent_sun_moon
// with the conventions of the open ephemeris), in the true equator of date of one frame per
// eclipse and the Greenwich apparent sidereal time, as the local circumstances of
// local_circumstances.hpp take them; lengths in equatorial radii of the Earth (radii.earth),
// angles in degrees. The Moon's radius is radii.moon_penumbra (k1) for the penumbral cone and
// radii.moon_umbra (k2) for the umbral one.
#pragma once
#include <array>

#include "eclipse/local_circumstances.hpp"
#include "ephem/constants.hpp"
#include "ephem/conventions.hpp"
#include "ephem/ephemeris.hpp"
#include "platform/real.hpp"

namespace ephris {

// Coefficients of each element's polynomial, degree 0 up: the published cubic. Over the span of
// an eclipse (up to 6.5 hours) it holds the elements so closely that local circumstances from
// them stay within 0.01 s and 1e-5 in magnitude of the direct ones (eclipse_besselian_test).
inline constexpr int BESSELIAN_TERMS = 4;
using BesselianPolynomial = std::array<Real, BESSELIAN_TERMS>;

struct BesselianElements {
    Real t0 = 0;            // JD (TT): the whole hour of TT nearest the greatest eclipse
    Real delta_t = 0;       // s, TT - UT at t0, with which mu was formed
    Real first = 0, last = 0;   // hours from t0: the span of the fit, the penumbra on the Earth
    BesselianPolynomial x{}, y{};   // the axis on the fundamental plane, Earth radii
    BesselianPolynomial d{};        // declination of the axis (towards the Sun), degrees
    BesselianPolynomial l1{}, l2{}; // radii of the penumbra and the umbra on the plane (l2 < 0: total)
    BesselianPolynomial mu{};       // Greenwich hour angle of the axis, degrees (continued past 360),
                                    // for the ephemeris meridian: a site at east longitude lambda
                                    // sees the axis at mu + lambda - 0.00417807 delta_t
    Real tan_f1 = 0, tan_f2 = 0;    // the cones' half-angles, at t0
    Real k1 = 0, k2 = 0;            // the Moon's radii of the cones, Earth radii
    Real earth_radius = 0;          // km, the unit of length
};

// The elements at one instant, unfitted.
struct BesselianInstant {
    Real x = 0, y = 0, z = 0;   // the Moon's centre on the axes of the fundamental plane
    Real d = 0, mu = 0;         // degrees (mu in [0, 360))
    Real l1 = 0, l2 = 0;
    Real tan_f1 = 0, tan_f2 = 0;
};

// The elements of the geocentric Sun and Moon of date sun and moon (km), with the Greenwich
// apparent sidereal time gast (radians), for the radii.
BesselianInstant besselian_instant(const Vec3& sun, const Vec3& moon, Real gast, const ShadowRadii& radii);

// The elements of the solar eclipse whose greatest eclipse is at greatest (JD UT), on the open
// ephemeris with the conventions and their radii: sampled every five minutes over the span in
// which the penumbra touches the Earth (with a sample's margin) and fitted by least squares.
// False when an instant lies outside the file or the penumbra misses the Earth.
bool besselian_elements(Ephemeris& eph, const Conventions& conventions, Real greatest, BesselianElements& elements);

// The Earth's rotation, degrees per second of time: mu is published for the ephemeris meridian,
// advanced by Delta T at this rate, and a site's hour angle takes it back (Meeus, Elements of
// Solar Eclipses: H = mu - lambda_west - 0.00417807 Delta T).
inline constexpr Real BESSELIAN_ROTATION_DEGREES_PER_SECOND = 1.0027379093507950L * 360 / SECONDS_PER_DAY;

// The value of one polynomial at t hours from t0.
Real besselian_value(const BesselianPolynomial& p, Real t);

// Local circumstances from the elements for a site at geodetic latitude and east longitude
// (radians) on the ellipsoid of local_site, at sea level: the contacts (JD UT; c2 and c3 0
// outside the path), the maximum, and the magnitude as local_solar_eclipse gives it (the
// fraction of the Sun's diameter covered, the Moon's radius k1), whatever the Sun's altitude.
struct BesselianLocal {
    Real c1 = 0, c2 = 0, maximum = 0, c3 = 0, c4 = 0;
    Real magnitude = 0;
    bool central = false;
};
bool besselian_local_circumstances(const BesselianElements& e, Real latitude, Real longitude, BesselianLocal& local);

} // namespace ephris
