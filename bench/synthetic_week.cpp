#include "bench/synthetic_week.h"

#include <cstdio>
#include <string>

#include "orbitlib/io/format.h"
#include "orbitlib/io/earth_orientation.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/integration/propagation.h"
#include "orbitlib/io/calendar.h"
#include "orbitlib/io/text_file.h"
#include "orbitlib/speed/speed_machinery.h"
#include "orbitlib/twoline/two_line.h"

namespace orbitbench {

using namespace orbitlib;

namespace {

// The first day of the week, 2020-03-01 0 h UTC.
constexpr Mjd FirstDay = 58909.0L;
// The radiation pressure of the truth, km/s^2 at 1 AU: the classic model's
// ReflectionCoefficient, the precise model's D0 (its other coefficients 0).
constexpr Real TrueReflection = 1.1e-10L;

void CopyTextFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    TextReader in(from.string());
    TextWriter out(to.string(), TextWriter::Mode::Create);
    while (!in.AtEnd()) out.WriteLine(in.ReadLine());
    in.Close();
    out.Close();
}

// One SP3 file of days consecutive days from day, sampled from the truth,
// each position carried to the TRS with the pole and UT1 - UTC of the ERP
// table at its epoch: the values the fit reads for that epoch.
void WriteSp3(const std::filesystem::path& path, Mjd day, int days, Propagation<ForceModel>& truth,
              const EarthOrientation& orientation) {
    TextWriter sp3(path.string(), TextWriter::Mode::Create);
    const CalendarDate start = MjdToCalendar(day);
    sp3.WriteLine(Printed("#cP%4d %2d %2d  0  0  0.00000000 %7d ORBIT IGb14 FIT  BNCH", int(start.year), int(start.month),
                       int(start.day), days * EpochsPerDay));
    sp3.WriteLine(Printed("## 2095      0.00000000   300.00000000 %5d 0.0000000000000", static_cast<int>(day)));
    sp3.WriteLine("+    1   E31  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0");
    // The epochs are those of the propagation, UTC, and the header says so.
    sp3.WriteLine("%c E  cc UTC ccc cccc cccc cccc cccc ccccc ccccc ccccc ccccc");
    sp3.WriteLine("/* synthetic week for the benchmark: the example's object carried by the force model");
    for (int d = 0; d < days; ++d) {
        const CalendarDate date = MjdToCalendar(day + d);
        for (int k = 0; k < EpochsPerDay; ++k) {
            const int minutes = 5 * k;
            const Mjd t = (day + d) + (60.0L * minutes) / 86400.0L;
            const Vector3 crs = truth.StateAt(t).position;
            const OrientationValues o = EarthOrientationAt(orientation, t);
            const Vector3 trs = CrsToTrs(t, o.xp, o.yp, o.ut1MinusUtc, crs);
            sp3.WriteLine(Printed("*  %4d %2d %2d %2d %2d  0.00000000", int(date.year), int(date.month), int(date.day),
                               minutes / 60, minutes % 60));
            sp3.WriteLine(Printed("PE31%14.6Lf%14.6Lf%14.6Lf    123.456789", trs(1), trs(2), trs(3)));
        }
    }
    sp3.WriteLine("EOF");
    sp3.Close();
}

}  // namespace

void WriteSyntheticWeek(const std::filesystem::path& exampleDirectory, const std::filesystem::path& directory) {
    WriteSyntheticFit(exampleDirectory, directory, WeekDays);
}

void WriteSyntheticFit(const std::filesystem::path& exampleDirectory, const std::filesystem::path& directory,
                       int days, ModelKind model) {
    days = days < 1 ? 1 : (days > MaximumSyntheticDays ? MaximumSyntheticDays : days);
    CopyTextFile(exampleDirectory / "elements.txt", directory / "elements.txt");
    CopyTextFile(exampleDirectory / "exm0301.erp", directory / "exm0301.erp");

    // The truth: the two-line set's own state at its epoch (true equator and
    // equinox of date), in the CRS, carried by the force model.
    TextReader elements((exampleDirectory / "elements.txt").string());
    elements.ReadLine();
    const std::string line1 = elements.ReadLine();
    const std::string line2 = elements.ReadLine();
    elements.Close();
    TwoLinePropagator propagator(InitTwoLineConstants());
    const TwoLineState state = propagator.StateFromTwoLineElements(line1, line2);
    const PositionVelocity start = TrueOfDateToCrs(state.epoch, state.position, state.velocity);
    // The model shares its time environments, computed ahead on the
    // machine's threads: the same bits as a plain model, much sooner.
    // The Earth orientation of truth and fit alike: the example's ERP table
    // as the fit reads it, interpolated at each epoch (beyond its last line
    // UT1 - UTC carried by the line's LOD), for the TRS positions and, in
    // the precise model, for its force.
    TextReader erp((exampleDirectory / "exm0301.erp").string());
    const auto orientation = std::make_shared<const EarthOrientation>(ReadEarthOrientation(erp));
    SpeedMachinery speed(RunOptions{DefaultThreadCount(), true});
    ForceValues values{};
    values[0] = TrueReflection;
    Propagation<ForceModel> truth(speed.Model(RecipeOf(model), LoadGravityField(), values, orientation), state.epoch,
                                  start.position, start.velocity);
    truth.SetLookAheadSteps(DeepLookAheadSteps);
    WriteSp3(directory / "fit.sp3", FirstDay, days, truth, *orientation);
    WriteSp3(directory / "next.sp3", FirstDay + days, 1, truth, *orientation);

    TextWriter settings((directory / "kovarin.ini").string(), TextWriter::Mode::Create);
    settings.WriteLine("benchmark: E31, fit " + std::to_string(days) + " synthetic days from 2020-03-01, compare the day after");
    settings.WriteLine("elements.txt");
    settings.WriteLine("E31");
    settings.WriteLine("PE31");
    settings.WriteLine("1              fitting SP3 files");
    settings.WriteLine("fit.sp3");
    settings.WriteLine("exm0301.erp");
    settings.WriteLine("1              comparison SP3 files");
    settings.WriteLine("next.sp3");
    settings.WriteLine("exm0301.erp");
    if (model != ModelKind::Classic) settings.WriteLine(std::string("model ") + ModelKindName(model));
    settings.Close();
}

}  // namespace orbitbench
