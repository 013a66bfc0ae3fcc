// Force model: the time derivative of the generator's StateVector.
//
// Heliocentric point masses of the Sun, the nine planets and the Moon, with the Earth-Moon
// barycentre integrated as body 3 and the Moon relative to the Earth; the Sun's post-Newtonian
// term for bodies 1..9 and the Earth's zonal harmonics J_2..J_N on the Moon in the mean equator
// of date. Accelerations in AU/day^2, time as a TDB Julian date.
#pragma once
#include <array>

#include "ephem/vec.hpp"
#include "orbix/constants.hpp"
#include "orbix/state_vector.hpp"

// Precession matrices from J2000.0 of the last few instants asked for. The integrator evaluates
// the forces at the same eight instants of a step in every corrector pass, so a matrix is built
// once per instant and then reused unchanged.
struct PrecessionCache {
    static constexpr int SLOTS = 8;
    std::array<Real, SLOTS> jd{};
    std::array<Mat3, SLOTS> matrix{};
    std::array<bool, SLOTS> filled{};
    int next = 0;          // slot replaced by the next new instant
};

// What the force model reads (the constants) and the scratch it keeps between calls.
struct ForceModel {
    const PhysicalConstants* constants = nullptr;
    PrecessionCache precession;
};

// Fills d: d[0..29] the velocities of y, d[30..59] the accelerations at TDB Julian date t.
void compute_accelerations(ForceModel& model, Real t, const StateVector& y, StateVector& d);

// Heliocentric position of body k (1..10), its three components in place: earth for k = 3,
// moon for k = 10, else y's position.
const Real* body_position(int k, const StateVector& y, const Vec3& earth, const Vec3& moon);

// The Moon's acceleration relative to the Earth (AU/day^2): the Earth's and the Moon's point
// masses, the differential pull of the other bodies and the Sun, and the zonal harmonics.
// earth is the Earth's heliocentric position.
Vec3 moon_relative_acceleration(ForceModel& model, Real t, const Vec3& earth, const StateVector& y);

// Adds to a the acceleration of the Moon (geocentric position in y) by the Earth's zonal
// harmonics J_2..J_N, evaluated in the mean equator of date t and turned back to J2000 axes.
void zonal_acceleration(ForceModel& model, Real t, const StateVector& y, Vec3& a);

// Precession matrix from J2000.0 to the mean equator and equinox of t, through the cache.
const Mat3& cached_precession(PrecessionCache& cache, Real t);
