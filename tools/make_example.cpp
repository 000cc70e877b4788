// Writes the bundled example working directory: a realistic Galileo-like
// orbit propagated with the project's own force model, sampled as SP3 files
// of two days (fitting day and comparison day) in the terrestrial frame with
// the Earth orientation of a matching ERP file, and a two-line element set
// whose SGP4/SDP4 state at its epoch lies near the true orbit, as a real
// element set would.  The files it wrote are committed in examples/; run it
// again only to change the example:
//
//     build/make_example examples
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "orbitlib/io/format.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/core/vectors.h"
#include "orbitlib/integration/propagation.h"
#include "orbitlib/io/text_file.h"
#include "orbitlib/twoline/two_line.h"

using namespace orbitlib;

namespace {

// The object of the example.
constexpr const char* VehicleId = "E31";   // SP3 vehicle id; position lines start "PE31"
constexpr const char* ObjectName = "E31";  // name line of the element set
constexpr int CatalogueNumber = 99931;

// Days of the example: fitting day 2020-03-01, comparison day 2020-03-02.
constexpr Mjd FirstDay = 58909.0L;        // 2020-03-01 0 h UTC
constexpr Mjd ElementEpoch = 58908.75L;   // element set epoch, 2020-02-29 18 h
constexpr int EpochsPerDay = 288;         // 5-minute sampling
constexpr Real TrueReflection = 1.1e-10L; // km/s^2

// Earth orientation of the example days (the ERP file's first line).
constexpr Mjd ErpReference = 58909.5L;
constexpr Real PoleX = 0.053210L;         // arcseconds
constexpr Real PoleY = 0.398875L;         // arcseconds
constexpr Real Ut1MinusUtc = -0.2137421L; // seconds at the reference epoch
constexpr Real LengthOfDay = 0.0003815L;  // seconds per day

// Civil date of an Mjd day number (proleptic Gregorian).
void CivilDate(long mjd, int& year, int& month, int& day) {
    long j = mjd + 2400001L + 68569L;
    const long n = 4 * j / 146097;
    j -= (146097 * n + 3) / 4;
    const long i = 4000 * (j + 1) / 1461001;
    j = j - 1461 * i / 4 + 31;
    const long k = 80 * j / 2447;
    day = static_cast<int>(j - 2447 * k / 80);
    const long l = k / 11;
    month = static_cast<int>(k + 2 - 12 * l);
    year = static_cast<int>(100 * (n - 49) + i + l);
}

// Osculating Keplerian elements of a state (km, km/s) about a point mass.
struct Kepler {
    Real a, e, i, node, perigee, meanAnomaly;
};
constexpr Real Gm = 398600.4415L;

Kepler ToKepler(const Vector3& r, const Vector3& v) {
    const Vector3 h(r.y() * v.z() - r.z() * v.y(), r.z() * v.x() - r.x() * v.z(), r.x() * v.y() - r.y() * v.x());
    const Real rn = Norm(r);
    const Real energy = Dot(v, v) / 2 - Gm / rn;
    Kepler k{};
    k.a = -Gm / (2 * energy);
    const Real hn = Norm(h);
    k.i = std::acos(h.z() / hn);
    k.node = std::atan2(h.x(), -h.y());
    // Eccentricity vector.
    const Vector3 vxh(v.y() * h.z() - v.z() * h.y(), v.z() * h.x() - v.x() * h.z(), v.x() * h.y() - v.y() * h.x());
    const Vector3 ev = (1 / Gm) * vxh - (1 / rn) * r;
    k.e = Norm(ev);
    const Vector3 nodeVector(std::cos(k.node), std::sin(k.node), 0);
    const Vector3 inPlane = (1 / hn) * Vector3(h.y() * nodeVector.z() - h.z() * nodeVector.y(),
                                               h.z() * nodeVector.x() - h.x() * nodeVector.z(),
                                               h.x() * nodeVector.y() - h.y() * nodeVector.x());
    k.perigee = std::atan2(Dot(ev, inPlane), Dot(ev, nodeVector));
    const Real u = std::atan2(Dot(r, inPlane), Dot(r, nodeVector));
    const Real nu = u - k.perigee;
    const Real E = 2 * std::atan(std::sqrt((1 - k.e) / (1 + k.e)) * std::tan(nu / 2));
    k.meanAnomaly = E - k.e * std::sin(E);
    return k;
}

PositionVelocity FromKepler(const Kepler& k) {
    Real E = k.meanAnomaly;
    for (int n = 0; n < 30; ++n) E -= (E - k.e * std::sin(E) - k.meanAnomaly) / (1 - k.e * std::cos(E));
    const Real p = std::sqrt(Gm / k.a);
    const Real b = std::sqrt(1 - k.e * k.e);
    const Vector3 rp(k.a * (std::cos(E) - k.e), k.a * b * std::sin(E), 0);
    const Real edot = p / k.a / (1 - k.e * std::cos(E));
    const Vector3 vp(-k.a * std::sin(E) * edot, k.a * b * std::cos(E) * edot, 0);
    const Matrix3 toInertial =
        Transpose(MatrixProduct(RotationMatrix(3, k.perigee), MatrixProduct(RotationMatrix(1, k.i), RotationMatrix(3, k.node))));
    return {MatrixTimesVector(toInertial, rp), MatrixTimesVector(toInertial, vp)};
}

Real Wrap(Real angle) {
    angle = std::fmod(angle, TwoPi);
    return angle < 0 ? angle + TwoPi : angle;
}
Real Degrees(Real radians) { return radians * 180 / Pi; }

int Checksum(const std::string& line) {
    int sum = 0;
    for (char c : line) {
        if (c >= '0' && c <= '9') sum += c - '0';
        if (c == '-') sum += 1;
    }
    return sum % 10;
}

struct TwoLines {
    std::string line1, line2;
};

TwoLines FormatTwoLines(const Kepler& mean) {
    int year, month, day;
    CivilDate(static_cast<long>(ElementEpoch), year, month, day);
    int yearStart, m0, d0;
    (void)m0; (void)d0;
    // Day of year with fraction.
    long jan1 = static_cast<long>(ElementEpoch);
    for (;;) {
        int y, m, d;
        CivilDate(jan1, y, m, d);
        if (m == 1 && d == 1) break;
        --jan1;
    }
    yearStart = year;
    const Real dayOfYear = ElementEpoch - static_cast<Real>(jan1) + 1;
    std::string l1 = Printed("1 %05dU 20099A   %02d%012.8Lf  .00000000  00000-0  00000-0 0  999", CatalogueNumber,
                            yearStart % 100, dayOfYear);
    const Real revPerDay = std::sqrt(Gm / (mean.a * mean.a * mean.a)) * 86400 / TwoPi;
    const long ecc = std::lround(static_cast<double>(mean.e * 1e7L));
    std::string l2 = Printed("2 %05d %8.4Lf %8.4Lf %07ld %8.4Lf %8.4Lf %11.8Lf%5d", CatalogueNumber, Degrees(mean.i),
                            Degrees(Wrap(mean.node)), ecc, Degrees(Wrap(mean.perigee)), Degrees(Wrap(mean.meanAnomaly)),
                            revPerDay, 123);
    l1 += std::to_string(Checksum(l1));
    l2 += std::to_string(Checksum(l2));
    return {l1, l2};
}

// A two-line set whose SGP4/SDP4 state at epoch matches the given true-of-date
// state: start from its osculating elements and correct the mean elements by
// the difference of osculating elements a few times.
TwoLines FitTwoLines(const PositionVelocity& truth) {
    const Kepler target = ToKepler(truth.position, truth.velocity);
    Kepler mean = target;
    TwoLinePropagator propagator(InitTwoLineConstants());
    TwoLines lines = FormatTwoLines(mean);
    for (int pass = 0; pass < 5; ++pass) {
        const TwoLineState state = propagator.StateFromTwoLineElements(lines.line1, lines.line2);
        const Kepler got = ToKepler(state.position, state.velocity);
        mean.a += target.a - got.a;
        mean.e += target.e - got.e;
        mean.i += target.i - got.i;
        mean.node += std::remainder(target.node - got.node, TwoPi);
        const Real targetArgument = target.perigee + target.meanAnomaly;
        const Real gotArgument = got.perigee + got.meanAnomaly;
        mean.perigee += std::remainder(target.perigee - got.perigee, TwoPi);
        mean.meanAnomaly += std::remainder((targetArgument - gotArgument) - (target.perigee - got.perigee), TwoPi);
        lines = FormatTwoLines(mean);
        std::printf("element set pass %d: position off by %.3Lf km\n", pass + 1,
                    Norm(state.position - truth.position));
    }
    return lines;
}

// Small deterministic noise, metres, uniform in [-0.02, 0.02].
struct Noise {
    unsigned long long state = 0x9E3779B97F4A7C15ULL;
    Real Next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (static_cast<Real>(state >> 11) / static_cast<Real>(1ULL << 53) - 0.5L) * 0.04L;
    }
};

Real Ut1At(Mjd t) { return Ut1MinusUtc - (t - ErpReference) * LengthOfDay; }

void WriteErp(const std::string& path) {
    TextWriter erp(path, TextWriter::Mode::Create);
    erp.WriteLine("version 2");
    erp.WriteLine("EOP  SOLUTION  (example, generated)");
    erp.WriteLine("  MJD      Xpole   Ypole  UT1-UTC    LOD   Xsig   Ysig   UTsig  LODsig  Nr Nf Nt    Xrt    Yrt  Xrtsig  Yrtsig");
    erp.WriteLine("             10**-6\"        .1us    .1us/d    10**-6\"     .1us  .1us/d          10**-6\"/d    10**-6\"/d");
    for (int d = 0; d < 3; ++d) {
        const Mjd t = ErpReference + d;
        erp.WriteLine(Printed("%8.2Lf %7ld %7ld %8ld %6ld %5d %5d %6d %6d %3d %2d %2d %6d %6d %6d %6d", t,
                             std::lround(static_cast<double>(PoleX * 1e6L)), std::lround(static_cast<double>(PoleY * 1e6L)),
                             std::lround(static_cast<double>(Ut1At(t) * 1e7L)),
                             std::lround(static_cast<double>(LengthOfDay * 1e7L)), 10, 10, 15, 20, 8, 3, 0, 0, 0, 0, 0));
    }
    erp.Close();
}

void WriteSp3(const std::string& path, Mjd day, const std::vector<Vector3>& positions) {
    TextWriter sp3(path, TextWriter::Mode::Create);
    int year, month, dom;
    CivilDate(static_cast<long>(day), year, month, dom);
    sp3.WriteLine(Printed("#cP%4d %2d %2d %2d %2d %11.8f %7d ORBIT IGb14 FIT  EXMP", year, month, dom, 0, 0, 0.0,
                         EpochsPerDay));
    sp3.WriteLine(Printed("## %4d %15.8f %14.8f %5d %15.13f", 2095, 0.0, 300.0, static_cast<int>(day), 0.0));
    sp3.WriteLine(Printed("+    1   %s  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0", VehicleId));
    // The epochs are those of the propagation, UTC, and the header says so.
    sp3.WriteLine("%c E  cc UTC ccc cccc cccc cccc cccc ccccc ccccc ccccc ccccc");
    sp3.WriteLine("/* generated example orbit: a Galileo-like object, positions in km, ITRF-like frame");
    for (int k = 0; k < EpochsPerDay; ++k) {
        const int minutes = 5 * k;
        sp3.WriteLine(Printed("*  %4d %2d %2d %2d %2d %11.8f", year, month, dom, minutes / 60, minutes % 60, 0.0));
        const Vector3& p = positions[static_cast<std::size_t>(k)];
        sp3.WriteLine(Printed("P%s%14.6Lf%14.6Lf%14.6Lf%14.6f", VehicleId, p.x(), p.y(), p.z(), 123.456789));
    }
    sp3.WriteLine("EOF");
    sp3.Close();
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path out = argc > 1 ? argv[1] : "examples";
    std::filesystem::create_directories(out);

    // The true orbit: Galileo-like, CRS state at the element epoch.
    Kepler start{};
    start.a = 29600.318L;
    start.e = 0.00032L;
    start.i = 56.07L * Pi / 180;
    start.node = 77.3L * Pi / 180;
    start.perigee = 301.5L * Pi / 180;
    start.meanAnomaly = 12.0L * Pi / 180;
    const PositionVelocity crs = FromKepler(start);

    const ForceModel model(RecipeOf(ModelKind::Classic), LoadGravityField(), ForceValues{TrueReflection});
    Propagation propagation(model, ElementEpoch, crs.position, crs.velocity);

    Noise noise;
    for (int d = 0; d < 2; ++d) {
        const Mjd day = FirstDay + d;
        std::vector<Vector3> positions;
        for (int k = 0; k < EpochsPerDay; ++k) {
            const Mjd t = day + k * 300.0L / 86400;
            const PositionVelocity state = propagation.StateAt(t);
            const Vector3 p = state.position;
            // The truth at the fit epoch (the first SP3 epoch), which a fit
            // of the example is held against.
            if (d == 0 && k == 0)
                std::printf("true state at MJD %.1Lf UTC, CRS: x y z %.12Lf %.12Lf %.12Lf km, vx vy vz %.15Lf "
                            "%.15Lf %.15Lf km/s\n",
                            t, p.x(), p.y(), p.z(), state.velocity.x(), state.velocity.y(), state.velocity.z());
            Vector3 trs = CrsToTrs(t, PoleX * ArcsecondToRadian, PoleY * ArcsecondToRadian, Ut1At(t), p);
            for (int c = 1; c <= 3; ++c) trs(c) += noise.Next() / 1000;
            positions.push_back(trs);
        }
        int year, month, dom;
        CivilDate(static_cast<long>(day), year, month, dom);
        WriteSp3((out / Printed("exm%02d%02d.sp3", month, dom)).string(), day, positions);
    }
    WriteErp((out / "exm0301.erp").string());

    // The element set: near the true orbit at its epoch, in the frame of date.
    const PositionVelocity tod = CrsToTrueOfDate(ElementEpoch, crs.position, crs.velocity);
    const TwoLines lines = FitTwoLines(tod);
    TextWriter elements((out / "elements.txt").string(), TextWriter::Mode::Create);
    elements.WriteLine(ObjectName);
    elements.WriteLine(lines.line1);
    elements.WriteLine(lines.line2);
    elements.Close();
    std::printf("true ReflectionCoefficient %.3Le km/s^2\n", TrueReflection);
    std::printf("wrote %s\n", out.string().c_str());
    return 0;
}
