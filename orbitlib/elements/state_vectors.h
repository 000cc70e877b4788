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
// Position and velocity at the time t of the intermediate orbit with the
// given elements: mean anomaly M = M0 + Mdot dt + pi ndot dt^2, argument of
// perigee and node with their secular rates, then fixed-point passes for the
// eccentric anomaly, the true anomaly and the argument u of the eta-motion:
// at most 15, at least 2 (the first starts from placeholders for u), and
// from the third on only while the eccentric anomaly still changes by more
// than 1e-15.  The mean motion n is read as the mean motion of the orbit's
// energy, n^2 a0^3 = mu; M advances with n / (1 - k_M).
//
// Given:
//   elements   epoch t0 (Mjd), omega, Omega, i, M (degrees), e, n
//              (revolutions per day), ndot (revolutions per day^2, the rate
//              term of the mean anomaly)
//   t          the time wanted, Mjd on the scale of the epoch
// Returned:
//   position   km, frame of the elements
//   velocity   km/s, frame of the elements
// Throws OrbitDomainError for elements outside the domain of the
// intermediate orbit (see InitFromElements) or a non-finite state.
PositionVelocity ElementsToState(const ElementSet& elements, Mjd t);

// StateToElements
// ---------------
// The element set, at the epoch of the state, of the intermediate orbit that
// passes through a position and velocity: the three first integrals of the
// state give the orbit (InitFromConstants, ComputeCoefficients); the
// spheroidal coordinates of the state give its anomalies and angles.
//
// Given:
//   t          epoch of the state, Mjd
//   position   km, frame of the elements
//   velocity   km/s, same frame
// Returned:
//   the elements with epoch t; omega, Omega and M in 0..360 degrees, i as
//   the angle of (sin i, cos i) in degrees, n = n_energy / (1 - k_M) (the
//   rate of the mean anomaly) in revolutions per day, ndot 0.
// A state at a perigee, apogee or latitude limit, which rounding or the
// series of the theory may put slightly beyond it, is taken at that turning
// point.  The true anomaly is taken on the revolution of the eccentric
// anomaly.
// Throws OrbitDomainError for a state outside the domain: not finite,
// unbound (energy h >= 0), without angular momentum (c2 >= 0), on the focal
// disc of the two centres, with an exactly circular intermediate orbit
// (e = 0), with a near-equatorial one (sin i <= |q1|: the latitude motion
// does not cross the plane of the two centres), more than 1 km beyond a
// turning point of its orbit, or giving a non-finite element.
ElementSet StateToElements(Mjd t, const Vector3& position, const Vector3& velocity);

}  // namespace orbitlib
