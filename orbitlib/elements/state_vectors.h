// Conversions between an element set of the intermediate orbit and a state
// vector (position, velocity) in the frame of the elements.  The elements are
// mean elements of the intermediate orbit of two fixed centres: the mean
// anomaly and the two angles advance with the rates of that orbit and short
// series in the anomalies add the periodic part, so ElementsToState also
// carries an orbit analytically from the element epoch to another time.
// Nothing is rotated here.
#pragma once

#include "orbitlib/elements/element_set.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/core/vectors.h"

namespace orbitlib {

// ElementsToState
// ---------------
// Position and velocity at the time utc of the intermediate orbit with the
// given elements: mean anomaly M = M0 + Mdot dt + pi ndot dt^2, argument of
// perigee and node with their secular rates, then fixed-point passes for the
// eccentric anomaly, the true anomaly and the argument u of the eta-motion,
// at least 2 (the first starts from placeholders for u) and from the third
// on until the eccentric anomaly changes by 1e-15 or less.  The first 15
// passes are plain fixed-point passes; from the 16th on (eccentric orbits
// near their perigee) each pass solves the Kepler part of the anomaly
// equation exactly, which settles any e < 1 of the domain within a few
// passes.  An orbit whose anomalies still do not settle after 60 passes is
// refused.  The mean motion n is read as the mean motion of the orbit's
// energy, n^2 a0^3 = mu; M advances with n / (1 - k_M).
//
// Given:
//   elements   epoch t0 (Mjd, UTC), omega, Omega, i, M (degrees), e, n
//              (revolutions per day), ndot (revolutions per day^2, the rate
//              term of the mean anomaly)
//   utc        the time wanted, Mjd, UTC like the epoch (only utc - t0
//              enters)
// Returned:
//   position   km, frame of the elements
//   velocity   km/s, frame of the elements
// Throws OrbitDomainError for elements outside the domain of the
// intermediate orbit (see InitFromElements), anomalies that do not settle,
// or a non-finite state.
PositionVelocity ElementsToState(const ElementSet& elements, Mjd utc);

// StateToElements
// ---------------
// The element set, at the epoch of the state, of the intermediate orbit that
// passes through a position and velocity: the three first integrals of the
// state give the orbit (InitFromConstants, ComputeCoefficients); the
// spheroidal coordinates of the state give its anomalies and angles.
//
// Given:
//   utc        epoch of the state, Mjd, UTC
//   position   km, frame of the elements
//   velocity   km/s, same frame
// Returned:
//   the elements with epoch utc (UTC); omega, Omega and M in 0..360 degrees, i as
//   the angle of (sin i, cos i) in degrees, n the mean motion of the energy
//   (the n that ElementsToState takes) in revolutions per day, ndot 0.
// A state at a perigee, apogee or latitude limit, which rounding or the
// series of the theory may put slightly beyond it, is taken at that turning
// point.  A state whose intermediate orbit comes out exactly circular
// (e = 0) is taken at its perigee (E = 0).  The true anomaly is taken on
// the revolution of the eccentric anomaly.
// The elements are those of the analytic inverse: ElementsToState of them
// gives back the state only to the order of the series of the theory (see
// RefineElements).
// Throws OrbitDomainError for a state outside the domain: not finite,
// unbound (energy h >= 0), without angular momentum (c2 >= 0), on the focal
// disc of the two centres, with a near-equatorial intermediate orbit
// (sin i <= |q1|: the latitude motion does not cross the plane of the two
// centres), whose passes do not settle (see InitFromConstants), more than
// 1 km beyond a turning point of its orbit, or giving a non-finite element.
ElementSet StateToElements(Mjd utc, const Vector3& position, const Vector3& velocity);

// RefineElements
// --------------
// Elements whose ElementsToState at their epoch gives back a state to the
// size of the rounding.  StateToElements is an inverse of ElementsToState
// only to the order of the series of the theory (micrometres and 1e-8 km/s
// in low orbits; near a latitude limit, where the argument u follows from
// eta through a square root, up to 1e-3 km/s), so Newton steps on
// ElementsToState correct the elements: in equinoctial elements (regular
// for e -> 0 and i -> 0), with a Jacobian by central differences, until
// the state from the elements is within 1e-18 of the state (position
// relative to |r|, velocity relative to |v|) or a step does not bring it
// closer.  Elements that rebuild the state already are returned unchanged.
//
// Given:
//   elements   the first estimate, e.g. StateToElements at their epoch t0
//              (UTC)
//   position   km, frame of the elements, at t0
//   velocity   km/s, same frame
// Returned:
//   the refined elements; epoch and ndot as given, omega, Omega and M in
//   0..360 degrees
// Throws OrbitDomainError when no elements come within 1e-12 of the state
// (relative as above), or for elements outside the domain of
// ElementsToState.
ElementSet RefineElements(const ElementSet& elements, const Vector3& position, const Vector3& velocity);

}  // namespace orbitlib
