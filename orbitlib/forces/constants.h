// Fixed numbers of the force model: the Earth's gravitational parameter and
// reference radius, the third bodies, the radiation-pressure scale and the
// solid-tide constants.
#pragma once

#include "orbitlib/core/vectors.h"

namespace orbitlib {

// Gravitational parameter of the Earth, km^3/s^2 (central term and field).
inline constexpr Real EarthGM = 398600.4415L;
// Reference radius of the gravity field, km (field and tides).
inline constexpr Real EarthRadius = 6378.1363L;
// Gravitational parameter of the Moon, km^3/s^2.
inline constexpr Real MoonGM = 4902.799L;
// Gravitational parameter of the Sun, km^3/s^2 (an exact integer).
inline constexpr Real SunGM = 132712438000.0L;
// Astronomical unit, km.
inline constexpr Real AstronomicalUnit = 149597870.691L;
// Light time over one astronomical unit, days: the radiation pressure takes
// the Sun this much earlier.
inline constexpr Real SunLightTime = 0.0057755L;
// Love number k2 of the solid Earth.
inline constexpr Real LoveNumberK2 = 0.3L;
// The degree-2 Love numbers per order of the elastic Earth, IERS
// Conventions 2010, Table 6.3 (nominal values of the frequency-independent
// step): k20, k21, k22.
inline constexpr Real LoveNumberK20 = 0.30190L;
inline constexpr Real LoveNumberK21 = 0.29830L;
inline constexpr Real LoveNumberK22 = 0.30102L;
// Speed of light, km/s.
inline constexpr Real SpeedOfLight = 299792.458L;
// Mass ratios of the tide-raising bodies, rounded once to extended precision.
inline constexpr Real MoonEarthMassRatio = MoonGM / EarthGM;  // 0.0123000340429878826
inline constexpr Real SunEarthMassRatio = SunGM / EarthGM;    // 332946.0386460710932
// Starting value of the tidal C20 correction (multiplied by sqrt 5).
inline constexpr Real PermanentTideC20 = 4.17423864e-9L;

}  // namespace orbitlib
