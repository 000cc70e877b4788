// Solar radiation pressure on a model of the satellite's body: a box of six
// flat faces and a pair of flat solar-panel wings ("box and wings"), each
// surface with its area and the fractions of the incident light it
// absorbs, reflects specularly and reflects diffusely (Lambert), in the
// nominal attitude of a navigation satellite.  An a-priori force: it has no
// parameters of its own; the empirical terms estimated beside it take up
// what the body model leaves.
//
// Positions in km, geocentric in the frame of integration (the CRS);
// accelerations in km/s^2.  The Sun's place is the caller's (light time and
// ephemeris); no shadow (the caller scales by SunlitFraction).
//
// The attitude's axes, unit vectors in the CRS:
//   e_z = -r/|r|                         toward the Earth's centre;
//   yaw steering:   e_y = unit(e_z x e_s), e_x = e_y x e_z,
//                   e_s the unit vector from the satellite to the Sun, so
//                   that e_x . e_s >= 0 (the +x face on the Sun's side) and
//                   e_y is normal to the Sun: the wings turn about e_y and
//                   face the Sun squarely (their normal is e_s);
//   orbit normal:   e_y = -unit(r x v), e_x = e_y x e_z (along the motion,
//                   for a circular orbit); the wings turn about e_y as far
//                   as they can toward the Sun: their normal is the unit
//                   part of e_s normal to e_y.
// A body whose law switches to orbit normal does so while the Sun's
// elevation above the orbital plane, |beta| = |asin(e_sun . unit(r x v))|
// with e_sun the geocentric Sun direction, lies below its threshold.
#pragma once

#include <array>
#include <string_view>

#include "orbitlib/core/vectors.h"

namespace orbitlib {

// The solar flux at one astronomical unit, W/m^2, and the radiation
// pressure it exerts on a black surface facing the Sun, N/m^2.
inline constexpr Real SolarFluxAtOneAu = 1367.0L;
inline constexpr Real SolarPressureAtOneAu = SolarFluxAtOneAu / 299792458.0L;

// The optics of one flat surface: its area and the fractions of incident
// light absorbed (alpha), reflected specularly (rho) and diffusely (delta),
// alpha + rho + delta = 1; reradiates: the absorbed light is emitted again
// at once from the same side as a Lambertian emitter (a blanket that keeps
// no heat), which pushes along the inward normal by 2/3 of the absorbed
// momentum flux.
struct SurfaceOptics {
    Real area = 0.0L;      // m^2
    Real absorbed = 0.0L;  // alpha
    Real specular = 0.0L;  // rho
    Real diffuse = 0.0L;   // delta
    bool reradiates = false;
};

enum class AttitudeLaw { YawSteering, YawSteeringOrOrbitNormal };

// A satellite's body: mass, the six faces of the box in the axes above
// (+x, -x, +y, -y, +z, -z), the wings' lit side (front, whose normal is the
// wings' normal) and back, the attitude law and, for a law with an
// orbit-normal mode, the |beta| below which it holds.
struct SatelliteBody {
    std::string_view name;
    Real mass = 0.0L;                   // kg
    std::array<SurfaceOptics, 6> faces{};
    SurfaceOptics wingFront{};          // the wings' total area, the Sun side
    SurfaceOptics wingBack{};
    AttitudeLaw law = AttitudeLaw::YawSteering;
    Real orbitNormalBelowBeta = 0.0L;   // rad
};

// The axes of the nominal attitude and the wings' normal.
struct BodyAxes {
    Vector3 x, y, z;
    Vector3 wingNormal;
    bool orbitNormal = false;  // the orbit-normal mode holds
};

// NominalAttitude
// ---------------
// The axes of the header for the body's law at the state and the Sun.
// Degenerate: with the Sun exactly on the radial line (e_z x e_s = 0), e_y
// is taken as in the orbit-normal mode.
//
// Given:
//   position, velocity  satellite, km, km/s, geocentric CRS
//   sun                 the Sun, km, geocentric CRS
//   body                its law and threshold
BodyAxes NominalAttitude(const Vector3& position, const Vector3& velocity, const Vector3& sun,
                         const SatelliteBody& body);

// FlatPlateAcceleration
// ---------------------
// The radiation force per unit mass on one flat surface of outward normal n
// lit from the unit direction e toward the Sun, cos(theta) = n . e:
//   0 for cos(theta) <= 0 (lit from behind: the surface's back is the
//   body's business), else
//   a = -k A cos(theta) [(1 - rho) e + 2 (rho cos(theta) + delta/3 + R alpha/3) n],
// with R = 1 for a reradiating surface, 0 otherwise, and k the pressure
// per unit mass, km/s^2 per m^2 (SolarPressureAtOneAu (AU/d)^2 / (1000 m)).
Vector3 FlatPlateAcceleration(const Vector3& normal, const Vector3& toSun, const SurfaceOptics& surface,
                              Real pressurePerMass);

// BodyRadiationAcceleration
// -------------------------
// The sum of FlatPlateAcceleration over the six faces and the two sides of
// the wings in NominalAttitude, for the pressure SolarPressureAtOneAu
// scaled by (AU/d)^2, d the Sun-satellite distance, over the body's mass.
//
// Given:
//   position, velocity, sun  as NominalAttitude
//   body                     the body model
// Returned:
//   the acceleration, km/s^2, CRS (no shadow)
Vector3 BodyRadiationAcceleration(const Vector3& position, const Vector3& velocity, const Vector3& sun,
                                  const SatelliteBody& body);

// ---------------------------------------------------------------------------
// The bodies.
//
// Galileo IOV (GSAT0101 = E11, GSAT0102 = E12, GSAT0103, GSAT0104): the
// areas and optical properties (visible light) of "Galileo IOV Satellite
// Metadata", European GNSS Service Centre (GSC), 2017 (the ESA technical
// note GAL-TN-ESA-SYST-X2153, version 1.0, section on optical properties),
// read as tabulated, per face, by the box-wing routine PROPBOXW of
// Geoscience Australia's orbit software (its IOV branch, 2017).  The IOV
// metadata count their +X toward the clock panel, which the yaw-steering
// law keeps on deep space: the face toward the Sun's side (+x here) is the
// metadata's -X.  Per face (area m^2; alpha, rho, delta):
//   +x (metadata -X)      1.32; 0.44, 0.43, 0.13
//   -x (metadata +X)      1.32; 0.94, 0.00, 0.06
//   +y, -y                3.00; 0.69, 0.15, 0.16 and 0.94, 0.00, 0.06
//                         (edge-on to the Sun in yaw steering)
//   +z (Earth face)       3.00; 0.69, 0.15, 0.16
//   -z                    3.00; 0.94, 0.00, 0.06
//   wings, front         10.82; 0.92, 0.08, 0.00 (both wings)
//   wings, back          10.82; 0.81, 0.00, 0.19
// Mass 700 kg: the launch mass of "Galileo IOV facts and figures" (ESA,
// 2012) and of the IGS MGEX Galileo page's spacecraft table (the per-craft
// masses of the metadata differ from it by well under 1 %).  Attitude: the
// GSC yaw-steering law (Earth face to the Earth, panel axis normal to the
// Sun).  The bus faces are taken as reradiating (multi-layer insulation,
// no heat kept); the wings as not (their absorbed light leaves as heat from
// both sides and as power, which the metadata do not split).
extern const SatelliteBody GalileoIovBody;

// QZS-1 (J01, Michibiki): the areas and optical properties of "QZS-1
// Satellite Information" (SPI-QZS1_A), Cabinet Office, Government of
// Japan, read as tabulated by the same PROPBOXW routine (its QZS-1 branch:
// per surface the area, the reflectivity 1 - alpha and the specular part of
// it, rho / (1 - alpha)); the Cabinet Office's own page held the document
// as "in preparation" in the copy read.  Every bus face reflects 0.07 of
// the light, 0.47 of that specularly; the wings 0.07, 0.88 of it
// specularly.  Per face (area m^2; alpha, rho, delta):
//   +x, -x, +y, -y       10.10; 0.93, 0.0329, 0.0371
//   +z, -z                5.60; 0.93, 0.0329, 0.0371
//   wings, front, back   45.00; 0.93, 0.0616, 0.0084
// Mass 1800 kg: "approx. 1.8 ton (dry)", S. Kogure and M. Kishimoto (JAXA),
// "MICHIBIKI (QZS-1) and Space Service Volume", ICG Working Group B,
// Beijing, November 2012 (the propellant left in 2012 is not published; the
// estimated D0 takes up the scale).  Attitude: yaw steering, orbit normal
// while |beta| < 20 degrees (QZS-1's switch; the shared days of 2012-10 and
// 11 have beta from -22 to -40 degrees, all in yaw steering).  Bus faces
// reradiating, wings not, as for Galileo.
extern const SatelliteBody Qzs1Body;

}  // namespace orbitlib
