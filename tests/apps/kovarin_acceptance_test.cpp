// kovarin on real data: precise orbits of Galileo E11, E12 and QZSS J01
// (TU Munich, 2012-11-01 to 11-03) with the IGS weekly Earth-rotation
// parameters and the published two-line element sets.  Each object is fitted
// on 2012-11-01 and compared on 11-02 and 11-03.  The three runs go in
// parallel, each in its own scratch directory with copies of the files.
//
// The bounds catch a broken chain, they are not tuned to the figures: a frame,
// time-scale, sign or table-row fault shows as a fit RMS of metres and
// one-day differences of tens of metres to kilometres, while a model of this
// class (analytical Sun and Moon, IAU 1976/1980 frames, the SP3 epochs
// converted from GPS time to UTC, Earth orientation interpolated in the ERP
// table) fits these orbits to centimetres or decimetres and predicts them to
// metres over a day.  The comparison files begin at 23:59:44 UTC of the day
// before their date (0 h GPS), so the figures are taken per file.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "orbitlib/fit/improve.h"
#include "tests/apps/kovarin_report.h"

namespace {

using namespace kovarintest;

struct AcceptanceObject {
    const char* elementsPattern;  // name line in the element file
    const char* objectPattern;    // SP3 position lines
};
constexpr AcceptanceObject Objects[] = {
    {"E11", "PE11"},
    {"E12", "PE12"},
    {"J01", "PJ01"},
};

const char* const DataFiles[] = {"tle_gnss_121101.txt", "tum17124.sp3", "tum17125.sp3", "tum17126.sp3",
                                 "igs17127.erp"};

std::vector<std::string> Settings(const AcceptanceObject& object) {
    return {std::string("acceptance ") + object.elementsPattern,
            "tle_gnss_121101.txt",
            object.elementsPattern,
            object.objectPattern,
            "1              fitting SP3 file",
            "tum17124.sp3",
            "igs17127.erp",
            "2              comparison SP3 files",
            "tum17125.sp3",
            "igs17127.erp",
            "tum17126.sp3",
            "igs17127.erp"};
}

TEST(KovarinAcceptance, RealGnssOrbitsFitAndPredict) {
    const fs::path data = orbittest::SharedData();
    if (data.empty()) GTEST_SKIP() << "the shared real data are not present";

    constexpr std::size_t count = std::size(Objects);
    std::vector<std::unique_ptr<Scratch>> scratch;
    for (const auto& object : Objects) {
        scratch.push_back(std::make_unique<Scratch>(std::string("kovarin_") + object.elementsPattern));
        for (const char* name : DataFiles) fs::copy_file(data / name, scratch.back()->Dir() / name);
        WriteLines(scratch.back()->Dir() / "kovarin.ini", Settings(object));
    }
    std::vector<RunOutcome> runs(count);
    {
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < count; ++i)
            threads.emplace_back([&runs, &scratch, i] { runs[i] = RunKovarin(*scratch[i]); });
        for (auto& t : threads) t.join();
    }

    for (std::size_t i = 0; i < count; ++i) {
        const AcceptanceObject& object = Objects[i];
        SCOPED_TRACE(object.elementsPattern);
        const RunOutcome& run = runs[i];
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        const ReportFigures f = ReadFigures(run.report);
        ASSERT_EQ(f.rms.size(), 4u);
        ASSERT_EQ(f.states.size(), 4u);
        ASSERT_EQ(f.lastCorrections.size(), 6u);

        EXPECT_LT(f.rms.back(), 10.0L) << "RMS after iteration 4, m";
        for (int k = 0; k < 3; ++k)
            EXPECT_LT(std::fabs(f.lastCorrections[static_cast<std::size_t>(k)]), 1.0e-4L)
                << "iteration-4 position correction " << k + 1 << " (km) below 0.1 m";

        ASSERT_EQ(f.comparison.size(), 2u * 288u) << "every 5-minute epoch of both files";
        const ComparisonRow& first = f.comparison.front();
        EXPECT_EQ((std::vector<int>{first.year, first.month, first.day, first.hour, first.minute}),
                  (std::vector<int>{2012, 11, 1, 23, 59}))
            << "0 h GPS of 2012-11-02 is 2012-11-01 23:59:44 UTC";
        DayFigures days[2];
        for (int d = 0; d < 2; ++d) days[d] = Rows(f.comparison, 288u * static_cast<std::size_t>(d), 288u);
        for (const auto& row : f.comparison)
            for (int k = 0; k < 3; ++k)
                EXPECT_LT(std::fabs(row.d[k]), 500.0L)
                    << row.year << "-" << row.month << "-" << row.day << " " << row.hour << ":" << row.minute
                    << " coordinate " << k + 1;

        std::printf("%s: RMS after iterations %.3Lf %.3Lf %.3Lf %.3Lf m; iteration 4 moved the position by %.2Le m "
                    "and the velocity by %.2Le m/s; ReflectionCoefficient %.4Le km/s^2\n",
                    object.elementsPattern, f.rms[0], f.rms[1], f.rms[2], f.rms[3],
                    PositionChange(f.states[3], f.states[2]), VelocityChange(f.states[3], f.states[2]),
                    f.reflection.back());
        for (int d = 0; d < 2; ++d)
            std::printf("%s: file of 2012-11-0%d largest |dX| %.3Lf |dY| %.3Lf |dZ| %.3Lf m; 3-D RMS %.3Lf m, max "
                        "%.3Lf m\n",
                        object.elementsPattern, 2 + d, days[d].largest[0], days[d].largest[1], days[d].largest[2],
                        days[d].rms3d, days[d].max3d);
    }
}

// The same objects with the precise force model (a model line after the
// comparison list).  Its empirical radiation pressure, shadow, tides and
// Earth orientation bring the one-day predictions of the Galileo satellites
// to decimetres; a wrong sign or frame in any of them costs metres.  The
// bounds: the fit as above, every unknown determined (rank 11), and one-day
// 3-D RMS below 1 m for E11 and E12 and below 10 m for J01 (whose one-day
// prediction stays at metres with this model too).
TEST(KovarinAcceptance, RealGnssOrbitsWithThePreciseModel) {
    const fs::path data = orbittest::SharedData();
    if (data.empty()) GTEST_SKIP() << "the shared real data are not present";

    constexpr std::size_t count = std::size(Objects);
    std::vector<std::unique_ptr<Scratch>> scratch;
    for (const auto& object : Objects) {
        scratch.push_back(std::make_unique<Scratch>(std::string("precise_") + object.elementsPattern));
        for (const char* name : DataFiles) fs::copy_file(data / name, scratch.back()->Dir() / name);
        std::vector<std::string> settings = Settings(object);
        settings.push_back("model precise");
        WriteLines(scratch.back()->Dir() / "kovarin.ini", settings);
    }
    std::vector<RunOutcome> runs(count);
    {
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < count; ++i)
            threads.emplace_back([&runs, &scratch, i] { runs[i] = RunKovarin(*scratch[i]); });
        for (auto& t : threads) t.join();
    }
    const Real oneDayBound[] = {1.0L, 1.0L, 10.0L};
    for (std::size_t i = 0; i < count; ++i) {
        const AcceptanceObject& object = Objects[i];
        SCOPED_TRACE(object.elementsPattern);
        const RunOutcome& run = runs[i];
        ASSERT_EQ(run.status, 0) << run.errors;
        ASSERT_FALSE(run.report.empty());
        EXPECT_EQ(run.report.front().rfind(" force model: precise (", 0), 0u) << run.report.front();
        EXPECT_EQ(run.console.rfind(" force model: precise (", 0), 0u) << "the console begins with the model";
        EXPECT_NE(run.console.find("rank of matrix   11"), std::string::npos) << "eleven unknowns determined";
        const ReportFigures f = ReadFigures(run.report);
        // The precise model iterates until the corrections settle.
        ASSERT_GE(f.rms.size(), 2u);
        ASSERT_LE(f.rms.size(), static_cast<std::size_t>(orbitlib::MaxIterations));
        EXPECT_NE(run.console.find(" the fit converged after"), std::string::npos);
        EXPECT_LT(f.rms.back(), 10.0L) << "RMS after the last iteration, m";
        ASSERT_EQ(f.comparison.size(), 2u * 288u);
        const DayFigures first = Rows(f.comparison, 0, 288u);
        const DayFigures second = Rows(f.comparison, 288u, 288u);
        EXPECT_LT(first.rms3d, oneDayBound[i]) << "one-day 3-D RMS, m";
        // The summary names the model and its eleven parameters.
        const std::string json = Text(scratch[i]->Dir() / "kovarin.json");
        EXPECT_NE(json.find("\"model\": \"precise\""), std::string::npos);
        for (const char* name : {"\"D0\"", "\"Y0\"", "\"B0\"", "\"Bc\"", "\"Bs\""})
            EXPECT_NE(json.find(std::string("{\"name\": ") + name), std::string::npos) << name;
        EXPECT_EQ(json.find("ReflectionCoefficient"), std::string::npos);
        std::printf("%s, precise model: RMS after iteration 4 %.3Lf m; 3-D RMS / max on 11-02 %.3Lf / %.3Lf m, on "
                    "11-03 %.3Lf / %.3Lf m\n",
                    object.elementsPattern, f.rms.back(), first.rms3d, first.max3d, second.rms3d, second.max3d);
    }
}

}  // namespace

namespace {

// Each object from the SP3 alone (line 2 empty), in both models, against
// the same run from its two-line set: the improvement from either start
// ends at the same orbit, so the fit RMS, the fitted position and the
// one-day 3-D RMS of the comparison agree to far below a millimetre (the
// report prints the RMS and the differences to the millimetre, the
// position to 1e-15 km).
TEST(KovarinAcceptance, RealGnssOrbitsFromTheSp3AloneAsFromTheTwoLineSets) {
    const fs::path data = orbittest::SharedData();
    if (data.empty()) GTEST_SKIP() << "the shared real data are not present";

    struct Run {
        std::string name;
        std::unique_ptr<Scratch> scratch;
        RunOutcome outcome;
    };
    std::vector<Run> runs;
    for (const auto& object : Objects)
        for (const bool precise : {false, true})
            for (const bool alone : {false, true}) {
                Run run;
                run.name = std::string(object.elementsPattern) + (precise ? " precise" : " classic") +
                           (alone ? " from the SP3 alone" : " from the two-line set");
                run.scratch = std::make_unique<Scratch>(std::string("alone_") + object.elementsPattern +
                                                        (precise ? "_precise" : "_classic") + (alone ? "_sp3" : "_tle"));
                for (const char* name : DataFiles) fs::copy_file(data / name, run.scratch->Dir() / name);
                std::vector<std::string> settings = Settings(object);
                if (alone) settings[1] = "";
                if (precise) settings.push_back("model precise");
                WriteLines(run.scratch->Dir() / "kovarin.ini", settings);
                runs.push_back(std::move(run));
            }
    {
        std::vector<std::thread> threads;
        for (Run& run : runs) threads.emplace_back([&run] { run.outcome = RunKovarin(*run.scratch); });
        for (auto& t : threads) t.join();
    }
    for (std::size_t i = 0; i < runs.size(); i += 2) {
        SCOPED_TRACE(runs[i + 1].name);
        const RunOutcome& two = runs[i].outcome;
        const RunOutcome& alone = runs[i + 1].outcome;
        ASSERT_EQ(two.status, 0) << two.errors;
        ASSERT_EQ(alone.status, 0) << alone.errors;
        EXPECT_NE(alone.console.find(" no file with elements (line 2 of kovarin.ini is empty)"), std::string::npos);
        EXPECT_NE(alone.console.find(" initial state from 9 positions of '"), std::string::npos);
        const ReportFigures a = ReadFigures(two.report);
        const ReportFigures b = ReadFigures(alone.report);
        ASSERT_GE(a.rms.size(), 2u);
        ASSERT_GE(b.rms.size(), 2u);
        EXPECT_LE(std::fabs(a.rms.back() - b.rms.back()), 0.001L) << "m";
        ASSERT_EQ(b.states.size(), b.rms.size());
        EXPECT_LT(PositionChange(a.states.back(), b.states.back()), 1e-3L) << "m";
        ASSERT_EQ(a.comparison.size(), b.comparison.size());
        for (std::size_t d = 0; d < 2; ++d) {
            const DayFigures x = Rows(a.comparison, 288u * d, 288u);
            const DayFigures y = Rows(b.comparison, 288u * d, 288u);
            EXPECT_LT(std::fabs(x.rms3d - y.rms3d), 0.001L) << "m, day " << d + 2;
        }
        std::printf("%s: fit RMS %.3Lf m; position %.1Le m from the two-line start's\n", runs[i + 1].name.c_str(),
                    b.rms.back(), PositionChange(a.states.back(), b.states.back()));
    }
}

}  // namespace

namespace {

// GPS satellites of the IGS final orbits of 2011-04-01 (igs16295.sp3, every
// 15 minutes), for which no two-line sets exist: each fitted from the SP3
// alone on that day (classic model) and compared with 04-02.  Every fourth
// satellite of the 32; the bounds catch a broken chain (the fits come to
// 0.05 to 0.4 m, the one-day 3-D RMS to 0.5 to 11 m).
TEST(KovarinAcceptance, GpsSatellitesOfADayFromTheSp3Alone) {
    const fs::path data = orbittest::SharedData();
    const char* const files[] = {"igs16295.sp3", "igs16296.sp3", "c0416297.erp"};
    for (const char* name : files)
        if (data.empty() || !fs::is_regular_file(data / name)) GTEST_SKIP() << "no " << name << " in the shared data";

    std::vector<std::string> objects;
    for (int n = 1; n <= 32; n += 4) objects.push_back((n < 10 ? "G0" : "G") + std::to_string(n));
    std::vector<std::unique_ptr<Scratch>> scratch;
    for (const std::string& object : objects) {
        scratch.push_back(std::make_unique<Scratch>("gps_" + object));
        for (const char* name : files) fs::copy_file(data / name, scratch.back()->Dir() / name);
        WriteLines(scratch.back()->Dir() / "kovarin.ini",
                   {object + " from the SP3 alone", "", "", "P" + object, "1 fitting", "igs16295.sp3", "c0416297.erp",
                    "1 comparison", "igs16296.sp3", "c0416297.erp"});
    }
    std::vector<RunOutcome> runs(objects.size());
    {
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < objects.size(); ++i)
            threads.emplace_back([&runs, &scratch, i] { runs[i] = RunKovarin(*scratch[i]); });
        for (auto& t : threads) t.join();
    }
    for (std::size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE(objects[i]);
        ASSERT_EQ(runs[i].status, 0) << runs[i].errors;
        const ReportFigures f = ReadFigures(runs[i].report);
        ASSERT_EQ(f.rms.size(), 4u);
        EXPECT_LT(f.rms.back(), 1.0L) << "m";
        ASSERT_EQ(f.comparison.size(), 96u) << "every 15-minute epoch of 04-02";
        const DayFigures day = Rows(f.comparison, 0, 96u);
        EXPECT_LT(day.rms3d, 20.0L) << "m";
        std::printf("%s from the SP3 alone: fit RMS %.3Lf m; 2011-04-02 3-D RMS %.3Lf m\n", objects[i].c_str(),
                    f.rms.back(), day.rms3d);
    }
}

// The element set of another object of the same file (E11's or G32's for
// the positions of E12): the fit runs off to an unbound orbit.  The run
// stops with one line that names the set, its file and line 3, how far it
// starts from the positions, and no state vector.
TEST(KovarinAcceptance, ElementSetOfAnotherObjectIsNamed) {
    const fs::path data = orbittest::SharedData();
    if (data.empty()) GTEST_SKIP() << "the shared real data are not present";
    for (const AcceptanceObject object : {AcceptanceObject{"E11", "PE12"}, AcceptanceObject{"G32", "PE12"}}) {
        SCOPED_TRACE(object.elementsPattern);
        Scratch scratch(std::string("another_") + object.elementsPattern);
        for (const char* name : DataFiles) fs::copy_file(data / name, scratch.Dir() / name);
        WriteLines(scratch.Dir() / "kovarin.ini", Settings(object));
        const RunOutcome run = RunKovarin(scratch);
        EXPECT_EQ(run.status, 1);
        const std::string set = object.elementsPattern;
        EXPECT_EQ(run.errors.rfind("kovarin: orbit outside the domain of the models: the fit from the element set '" +
                                       set + "' ran off (",
                                   0),
                  0u)
            << run.errors;
        EXPECT_NE(run.errors.find("% of the orbit's radius) from the first fitting position of 'PE12'"),
                  std::string::npos)
            << run.errors;
        EXPECT_NE(run.errors.find("check that the element set '" + set +
                                  "' of 'tle_gnss_121101.txt' (line 3 of kovarin.ini) is of the object of the SP3 "
                                  "pattern 'PE12' (line 4)"),
                  std::string::npos)
            << run.errors;
        EXPECT_EQ(run.errors.find("position ("), std::string::npos) << "no state vector: " << run.errors;
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line";
    }
}

}  // namespace
