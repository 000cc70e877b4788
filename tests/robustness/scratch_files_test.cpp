// Damaged scratch files: xyz.tmp and der.tmp given to their readers in the
// fit directly; hostile epochs and values for the prediction and the
// position table; stale scratch files of an earlier run that are replaced,
// not appended to; and a fit whose numbers become non-finite.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apps/kovarin/predict_and_compare.h"
#include "apps/tessoma/restore_positions.h"
#include "orbitlib/elements/state_vectors.h"
#include "orbitlib/fit/improve.h"
#include "orbitlib/fit/normal_equations.h"
#include "orbitlib/fit/partials.h"
#include "orbitlib/io/fit_files.h"
#include "orbitlib/io/fit_report.h"
#include "orbitlib/io/partials_file.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/forces/gravity_field.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/io/positions_file.h"
#include "orbitlib/io/text_file.h"
#include "tests/robustness/fixtures.h"
#include "tests/support/models.h"

namespace {

using orbitlib::Mjd;
using orbitlib::Real;
using orbitlib::Vector3;
using robust::Capture;
using robust::Domain;
using robust::Done;
using robust::Expected;
using robust::Io;
using robust::Joined;
using robust::Matches;

constexpr Real Nan = std::numeric_limits<Real>::quiet_NaN();
constexpr Real Inf = std::numeric_limits<Real>::infinity();
// Equals the epoch of the first data line of LayoutA, so the records and observations built from
// it below start on the data set's own first epoch. The second data line, 56232.0034722222, is
// this epoch plus 300 s.
constexpr Mjd FitEpoch = 56232.0L;

// Layout A: the two header lines and two data lines of the data set.
const std::vector<std::string> LayoutA = {
    "pattern in file to find object  'PT01'",
    "the first  file with  SP3 data  'fit.sp3'",
    "56232.0000000000 -16851.871939   2781.596914  24169.753071  0.145507  0.311622  0.3474862",
    "56232.0034722222 -17003.887433   2070.738693  24134.672634  0.145507  0.311622  0.3474826",
};
std::string LayoutAWith(std::size_t i, const std::string& line) { return Joined(robust::With(LayoutA, i, line)); }

// One case of a table-driven test: the whole content of the file and how its reader must end. An
// empty bytes string means a file of length 0, which is a different case from no file at all.
struct FileRow {
    std::string name;
    std::string bytes;  // robust::Missing: no file
    Expected expected;
};

// Removing a path that does not exist is no error for the filesystem library, so the missing case
// also works in a fresh directory.
void WriteOrRemove(const std::string& path, const std::string& bytes) {
    if (bytes == robust::Missing) robust::fs::remove(path);
    else robust::WriteBytes(path, bytes);
}

TEST(DamagedScratchFiles, PositionsForTheFit) {
    // Without any \n the text is one line of 261 characters, longer than the 254 the reader takes
    // at once. Its parts use up the two header lines, and no data line is left.
    std::string crOnly = Joined(LayoutA, "\r");
    std::string noFinalNewline = Joined(LayoutA);
    // Takes off just the last \n, so the second data line ends at the end of the file and must
    // still be read in full.
    noFinalNewline.pop_back();
    std::string nul = LayoutA[2];
    // Index 20 is the 8 of -16851.871939, so the NUL falls inside the second number. The string
    // keeps its length; code that treated the line as a C string would see it end there.
    nul[20] = '\0';
    const std::vector<FileRow> rows = {
        {"complete", Joined(LayoutA), Done()},
        {"missing", robust::Missing, Io(2, "xyz.tmp", 0, "file not found")},
        {"empty", "", Io(100, "xyz.tmp", 1, "no position of the object: the file holds no data line")},
        {"header lines only", Joined(robust::Head(LayoutA, 2)), Io(100, "xyz.tmp", 3, "no position of the object")},
        {"blank lines only after the header", Joined(robust::Head(LayoutA, 2)) + "\n   \n\t\n",
         Io(100, "xyz.tmp", 6, "no position of the object")},
        {"data line of six numbers", LayoutAWith(2, LayoutA[2].substr(0, 76)),
         Io(106, "xyz.tmp", 3, "a data line holds 6 numbers instead of 7")},
        {"a word for Y", LayoutAWith(3, "56232.0034722222 -17003.887433   abc  24134.672634  0.1  0.3  0.3"),
         Io(106, "xyz.tmp", 4, "number 3 of the data line")},
        {"nan for X", LayoutAWith(2, "56232.0 nan 2781.5 24169.7 0.1 0.3 0.3"),
         Io(106, "xyz.tmp", 3, "number 2 of the data line")},
        {"inf for UT1-UTC", LayoutAWith(2, "56232.0 -16851.8 2781.5 24169.7 0.1 0.3 inf"),
         Io(106, "xyz.tmp", 3, "number 7 of the data line")},
        {"1e99999 for the epoch", LayoutAWith(2, "1e99999 -16851.8 2781.5 24169.7 0.1 0.3 0.3"),
         Io(106, "xyz.tmp", 3, "number 1 of the data line")},
        {"two fields glued together (the old layout of a full field)",
         LayoutAWith(2, "56232.0000000000-100000.000000   2781.596914  24169.753071  0.145507  0.311622  0.3474862"),
         Io(106, "xyz.tmp", 3, "number 1 of the data line")},
        {"NUL in a data line", LayoutAWith(2, nul), Io(106, "xyz.tmp", 3, "of the data line")},
        {"epochs out of time order", Joined({LayoutA[0], LayoutA[1], LayoutA[3], LayoutA[2]}),
         Domain("the observation epochs go backwards")},
        {"no final newline", noFinalNewline, Done()},
        {"CR LF line ends", Joined(LayoutA, "\r\n"), Done()},
        {"CR-only line ends: one line, read in parts as the header", crOnly,
         Io(100, "xyz.tmp", 2, "no position of the object")},
        {"data line longer than 254 characters, its rest blank", LayoutAWith(2, LayoutA[2] + std::string(300, ' ')),
         Done()},
        {"data line longer than 254 characters, its rest numbers",
         LayoutAWith(2, LayoutA[2] + std::string(200, ' ') + "1 2 3"),
         Io(106, "xyz.tmp", 3, "a data line holds 3 numbers instead of 7); the line is longer than 254")},
        {"binary junk", robust::BinaryJunk(), Io(106, "xyz.tmp", -1, "of the data line")},
    };
    // The reader on the text in memory; a missing file through the files
    // of the fit.
    for (const auto& row : rows) {
        // The checks in the loop are EXPECT, so one failing row does not stop the others; the
        // trace puts the row's name into the failure message.
        SCOPED_TRACE(row.name);
        const robust::Outcome outcome = Capture([&] {
            if (row.bytes == robust::Missing) {
                // A missing file cannot be shown with a stream in memory, so this row calls the
                // function that opens the file by name. The new scratch directory ensures that no
                // xyz.tmp is there.
                const robust::WorkingDirectory dir("xyz");
                orbitlib::BuildPartialsFile("xyz.tmp", "der.tmp");
                return;
            }
            std::istringstream in(row.bytes);
            // The name serves here as the label of the text for error messages; Matches compares
            // it with the file named in the expected I/O error.
            orbitlib::TextReader reader(in, "xyz.tmp");
            orbitlib::ReadObservations(reader);
        });
        EXPECT_TRUE(Matches(outcome, row.expected));
    }
}

// A record of der.tmp at the fit epoch plus offset (s), with the given
// residual and partials.
orbitlib::PartialsRecord Record(Real offset, Real residual = 1.0L, Real partial = 0.5L) {
    orbitlib::PartialsRecord r;
    // Offsets are in seconds and epochs in days: 300 s gives 56232.0034722, and a negative offset
    // gives a record before the fit epoch.
    r.Epoch = FitEpoch + offset / 86400.0L;
    r.Observed = Vector3(-16851.871939L, 2781.596914L, 24169.753071L);
    r.Residual = Vector3(residual, -residual, 2 * residual);
    // The residual is set on its own and is not the difference of Observed and Computed, which are
    // equal here. A test can therefore damage one field without touching the others.
    r.Computed = r.Observed;
    // With the default partial of 0.5, Partial(1, 1) is 0.5 * 2 + 1 = 2 and Partial(1, 2) is 0.5 *
    // 3 = 1.5. Without the extra 1 where k equals j, all rows would be combinations of the same
    // two patterns, a constant and j.
    for (int k = 1; k <= 3; ++k)
        for (int j = 1; j <= orbitlib::UnknownCount; ++j) r.Partial(k, j) = partial * (k + j) + (k == j ? 1 : 0);
    return r;
}

// Encodes the records straight into bytes, back to back with no header or separator. That is why a
// cut tail or one added byte shows up as a last record that is cut short, and why tests can write
// values that a normal run would not store.
std::string RecordBytes(const std::vector<orbitlib::PartialsRecord>& records) {
    std::string bytes;
    for (const auto& r : records) {
        const orbitlib::RecordBytes b = orbitlib::EncodeRecord(r);
        bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    return bytes;
}

// The field and the model are built on the first call and shared by the tests. The field is
// declared first because the model is made from it. The result is const, so callers that pass a
// model to ImproveOrbit take a copy.
const orbitlib::ForceModel& Model() {
    static const orbitlib::GravityField field = orbitlib::LoadGravityField();
    static const orbitlib::ForceModel model = orbittest::ClassicModel(field, 0.0L);
    return model;
}

// A state of the data set's object at the fit epoch, CRS (km, km/s).
const Vector3 StartPosition(-14587.202186351637L, -8834.544157024212L, 24188.100269877154L);
// Belongs with StartPosition and must change together with it. The position lies about 29595.6 km
// from the centre, the same distance as the first data line of LayoutA, although the coordinates
// differ because the frames differ.
const Vector3 StartVelocity(1.822859248152346L, -3.184798852421723L, -0.063656122413570L);

TEST(DamagedScratchFiles, PartialsInTheNormalEquations) {
    orbitlib::PartialsRecord nanResidual = Record(300);
    nanResidual.Residual(2) = Nan;
    orbitlib::PartialsRecord nanPartial = Record(300);
    nanPartial.Partial(1, 4) = Nan;
    // 1e4000 is finite in a long double whose range ends near 1.2e4932, so the record itself holds
    // an ordinary number. The overflow comes when the normal equations multiply partials, 1e4000 *
    // 1e4000 = 1e8000.
    orbitlib::PartialsRecord hugePartial = Record(300);
    hugePartial.Partial(2, 2) = 1e4000L;
    const std::string two = RecordBytes({Record(0), Record(300)});
    // The expected fragments tell the two checks apart: a bad residual is reported through the
    // RMS, a bad partial through a sum of the fit. Junk may meet either one, so its row asks just
    // for "finite number", which both messages contain.
    const std::vector<FileRow> rows = {
        {"complete", two, Done()},
        {"missing", robust::Missing, Io(2, "der.tmp", 0, "file not found")},
        {"empty: no records, corrections 0", "", Done()},
        {"cut short by 100 bytes", two.substr(0, two.size() - 100), Io(100, "der.tmp", 0, "record 2 is cut short")},
        {"a stray byte after the records", two + "x", Io(100, "der.tmp", 0, "record 3 is cut short")},
        {"a residual NaN", RecordBytes({Record(0), nanResidual}),
         Domain("the residuals of the fit are not finite numbers (RMS before correction)")},
        {"a partial NaN", RecordBytes({Record(0), nanPartial}), Domain("of the fit is not a finite number")},
        {"a partial of 1e4000 (its square overflows)", RecordBytes({Record(0), hugePartial}),
         Domain("of the fit is not a finite number")},
        {"binary junk of two records' size", robust::BinaryJunk(2 * orbitlib::PartialsRecordSize),
         Domain("finite number")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const robust::WorkingDirectory dir("der");
        WriteOrRemove("der.tmp", row.bytes);
        std::ostringstream console;
        // Declared outside the captured call, so it outlives an exception and can be closed on
        // both paths. The report must be closed before r.prt is read back, or buffered text could
        // be absent from the check.
        orbitlib::TextWriter report("r.prt", orbitlib::TextWriter::Mode::Create);
        const orbitlib::OutputContext out{console, report};
        orbitlib::NormalEquationsResult result;
        const robust::Outcome outcome = Capture([&] { result = orbitlib::SolveNormalEquations("der.tmp", out); });
        report.Close();
        EXPECT_TRUE(Matches(outcome, row.expected));
        EXPECT_FALSE(robust::HoldsNonFinite(robust::Text("r.prt"))) << robust::Text("r.prt");
        // result is assigned when the call returns normally; after an exception it still holds its
        // initial state, so the corrections are checked for the rows expected to succeed.
        if (row.expected.kind == robust::Outcome::Kind::Done) {
            for (int j = 1; j <= orbitlib::UnknownCount; ++j) EXPECT_TRUE(std::isfinite(result.corrections(j)));
        }
    }
}

TEST(DamagedScratchFiles, PartialsInThePasses) {
    orbitlib::PartialsRecord infEpoch = Record(300);
    infEpoch.Epoch = Inf;
    orbitlib::PartialsRecord nanEpoch = Record(300);
    nanEpoch.Epoch = Nan;
    // Finite, so a test for NaN or infinity lets it through; the limit on the time span has to
    // refuse it.
    orbitlib::PartialsRecord farEpoch = Record(300);
    farEpoch.Epoch = 1e30L;
    const std::string two = RecordBytes({Record(0), Record(300)});
    // The last two rows break the time order in different places: -60 s lies before the start of
    // the integration, while 300 s followed by 0 s steps back between two records that are each
    // acceptable alone.
    const std::vector<FileRow> rows = {
        {"complete", two, Done()},
        {"missing", robust::Missing, Io(2, "der.tmp", 0, "file not found")},
        {"empty: every pass without records", "", Done()},
        {"cut short", two.substr(0, two.size() - 1), Io(100, "der.tmp", 0, "record 2 is cut short")},
        {"an infinite epoch (the integration would step for ever)", RecordBytes({Record(0), infEpoch}),
         Domain("is not a finite time")},
        {"an epoch of 1e30 days (no end of stepping)", RecordBytes({Record(0), farEpoch}),
         Domain("the propagation covers at most a year")},
        {"a NaN epoch", RecordBytes({Record(0), nanEpoch}), Domain("is not a finite time")},
        {"an epoch before the fit epoch", RecordBytes({Record(0), Record(-60)}), Domain("earlier than")},
        {"epochs out of order", RecordBytes({Record(300), Record(0)}), Domain("earlier than")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const robust::WorkingDirectory dir("der");
        WriteOrRemove("der.tmp", row.bytes);
        std::ostringstream console;
        // The hostile epochs reach the integration through der.tmp, while the start epoch and
        // state are good, so a refusal comes from the records. There is no report in this stage,
        // and the console text is checked instead.
        const robust::Outcome outcome = Capture([&] {
            orbitlib::ComputePartials(FitEpoch, StartPosition, StartVelocity, Model(), 1, "der.tmp", console);
        });
        EXPECT_TRUE(Matches(outcome, row.expected));
        EXPECT_FALSE(robust::HoldsNonFinite(console.str())) << console.str();
    }
}

// The improved elements of a fit of the data set (so that its epoch is the
// fit epoch of the comparison and grid epochs below).
orbitlib::ElementSet ImprovedElements() {
    // The fit runs once, on the first call, and later calls return a copy of its result. If it
    // throws, the static stays uninitialized and the next call runs the fit again. NonFiniteFit
    // calls this from inside its own scratch directory, so the directory used here must give way
    // to the caller's on return.
    static const orbitlib::ElementSet elements = [] {
        const robust::WorkingDirectory dir("fit");
        robust::WriteBytes("xyz.tmp", Joined(LayoutA));
        std::ostringstream console;
        orbitlib::TextWriter report("r.prt", orbitlib::TextWriter::Mode::Create);
        const orbitlib::OutputContext out{console, report};
        // The start state is given in the CRS and is turned to the true-of-date frame before the
        // elements are formed from it.
        const orbitlib::PositionVelocity ofDate = orbitlib::CrsToTrueOfDate(FitEpoch, StartPosition, StartVelocity);
        orbitlib::ElementSet initial = orbitlib::StateToElements(FitEpoch, ofDate.position, ofDate.velocity);
        orbitlib::ElementSet improved{};
        orbitlib::ForceModel model = Model();
        orbitlib::ImproveOrbit(initial, improved, model, out);
        report.Close();
        return improved;
    }();
    return elements;
}

// Hostile values for the prediction and the table: the stages take their
// epochs and positions as values; an epoch or a value that cannot be served
// is refused before a non-finite number reaches the report.
orbitlib::Observation ObservationAt(Mjd utc, Vector3 position = Vector3(-16851.871939L, 2781.596914L, 24169.753071L),
                                    Real ut1 = 0.3474862L) {
    // The defaults repeat the first data line of LayoutA. The two angles are turned from
    // arcseconds to radians, 0.145507 becoming about 7.05e-7, while ut1 stays in seconds.
    return {utc, position, {0.145507L * orbitlib::ArcsecondToRadian, 0.311622L * orbitlib::ArcsecondToRadian, ut1}};
}

// The counterpart of FileRow for stages that receive their input as values instead of reading a
// file.
struct ValueRow {
    std::string name;
    std::vector<orbitlib::Observation> values;
    Expected expected;
};

const std::vector<ValueRow>& HostileValues() {
    // The refused rows begin with a good observation at the fit epoch, so the stage has started
    // properly when it meets the bad one. 1e4932 is close to the top of the long double range but
    // still finite: it must fail the limit of 366 days, not the check for finite numbers.
    static const std::vector<ValueRow> rows = {
        {"complete", {ObservationAt(FitEpoch), ObservationAt(FitEpoch + 300.0L / 86400.0L)}, Done()},
        {"an epoch of 1e30 days", {ObservationAt(FitEpoch), ObservationAt(1e30L)},
         Domain("the propagation covers at most a year")},
        {"an epoch of 1e4932 days: the message shows it", {ObservationAt(FitEpoch), ObservationAt(1e4932L)},
         Domain("lies more than 366 days after the start epoch 56232.0000000000")},
        {"a NaN epoch", {ObservationAt(FitEpoch), ObservationAt(Nan)}, Domain("not finite")},
        {"an infinite epoch", {ObservationAt(FitEpoch), ObservationAt(Inf)}, Domain("not finite")},
        {"NaN for UT1-UTC", {ObservationAt(FitEpoch), ObservationAt(FitEpoch + 0.01L, Vector3(1, 2, 3), Nan)},
         Domain("not finite")},
    };
    return rows;
}

// Puts a finished determination together by hand, so the tests can start at the later stages.
// fitEpoch has to agree with the epoch of the elements, which come from a fit starting at
// FitEpoch. Initial and improved elements are the same set.
orbitlib::OrbitDetermination ImprovedDetermination() {
    auto data = std::make_shared<orbitlib::OrbitDetermination::Data>();
    data->initialElements = data->improvedElements = ImprovedElements();
    data->fit.fitEpoch = FitEpoch;
    data->speed = std::make_shared<orbitlib::SpeedMachinery>(orbitlib::RunOptions{3, true});
    data->field = std::make_shared<const orbitlib::GravityField>(orbitlib::LoadGravityField());
    return orbitlib::OrbitDetermination(data);
}

TEST(HostileValues, PositionsForThePrediction) {
    // A copy, so the rows added below do not reach the table shared with GridEpochsForTheTable.
    std::vector<ValueRow> rows = HostileValues();
    // This row is not in the shared table because the grid test passes on just the epoch part of
    // an observation; a bad position would be lost there and the run would succeed.
    rows.push_back({"a NaN position", {ObservationAt(FitEpoch), ObservationAt(FitEpoch + 0.01L, Vector3(Nan, 0, 0))},
                    Domain("not finite")});
    rows.push_back({"no position: the comparison is skipped", {}, Done()});
    const orbitlib::OrbitDetermination determination = ImprovedDetermination();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const robust::WorkingDirectory dir("cmp");
        // The positions come from row.values; the file is left empty so that it can supply none.
        robust::WriteBytes("xyz.tmp", "");
        std::ostringstream console;
        orbitlib::TextWriter report("r.prt", orbitlib::TextWriter::Mode::Create);
        const orbitlib::OutputContext out{console, report};
        const robust::Outcome outcome =
            Capture([&] { kovarin::PredictAndCompare(determination, row.values, out); });
        report.Close();
        EXPECT_TRUE(Matches(outcome, row.expected));
        EXPECT_FALSE(robust::HoldsNonFinite(robust::Text("r.prt")));
        EXPECT_FALSE(robust::HoldsNonFinite(console.str())) << console.str();
    }
}

TEST(HostileValues, GridEpochsForTheTable) {
    const orbitlib::OrbitDetermination determination = ImprovedDetermination();
    for (const auto& row : HostileValues()) {
        SCOPED_TRACE(row.name);
        const robust::WorkingDirectory dir("grid");
        robust::WriteBytes("xyz.tmp", "");
        std::vector<orbitlib::OrientedEpoch> epochs;
        // Epoch() drops the position and keeps the time with its orientation values, so the row
        // with NaN for UT1-UTC stays hostile here as well.
        for (const orbitlib::Observation& o : row.values) epochs.push_back(o.Epoch());
        std::ostringstream console;
        orbitlib::TextWriter report("r.prt", orbitlib::TextWriter::Mode::Create);
        const orbitlib::OutputContext out{console, report};
        std::vector<orbitlib::EphemerisPoint> points;
        // The same rows must end the same way as in the prediction. The points are collected but
        // not examined; what counts is how the call ends and what it has written.
        const robust::Outcome outcome =
            Capture([&] { tessoma::RestorePositions(determination, epochs, {}, out, "xyz.tmp", &points); });
        report.Close();
        EXPECT_TRUE(Matches(outcome, row.expected));
        EXPECT_FALSE(robust::HoldsNonFinite(robust::Text("r.prt")));
        EXPECT_FALSE(robust::HoldsNonFinite(console.str())) << console.str();
    }
}

// Scratch files left by an earlier run that stopped half-way are replaced:
// the first file of a list and the first grid create xyz.tmp anew, the fit
// creates der.tmp anew.
TEST(DamagedScratchFiles, StaleFilesAreReplaced) {
    const robust::WorkingDirectory dir("stale");
    robust::WriteDataSet();
    // Starts with a readable line and goes on with binary bytes, so appending would show both in
    // the first line and in the number of lines.
    const std::string junk = "stale line of a crashed run\n" + robust::BinaryJunk();
    std::ostringstream console;
    orbitlib::TextWriter report("r.prt", orbitlib::TextWriter::Mode::Create);
    const orbitlib::OutputContext out{console, report};

    robust::WriteBytes("xyz.tmp", junk);
    // The leading 1 marks the first file of the list, the case in which xyz.tmp is started anew.
    orbitlib::LoadSp3Positions(1, "PT01", "fit.sp3", "fit.erp", out, "xyz.tmp");
    const auto positions = robust::Lines(robust::Text("xyz.tmp"));
    // ASSERT, because the next check reads positions[0] and must not run on an empty list.
    ASSERT_EQ(positions.size(), 6u) << "two header lines and the four positions, nothing of the stale file";
    EXPECT_EQ(positions[0], "pattern in file to find object  'PT01'");

    // Longer than the four records that replace it, and not a whole number of records. Writing
    // over the start without truncating would leave a wrong record count and a wrong file size.
    robust::WriteBytes("der.tmp", robust::BinaryJunk(10 * orbitlib::PartialsRecordSize + 7));
    // Reads the xyz.tmp written just above, so this step must come before that file is filled with
    // junk again.
    orbitlib::BuildPartialsFile("xyz.tmp", "der.tmp");
    orbitlib::PartialsFile partials("der.tmp", orbitlib::PartialsFile::Mode::Read);
    EXPECT_EQ(partials.RecordCount(), 4) << "one record per position, nothing of the stale file";
    partials.Close();
    EXPECT_EQ(robust::fs::file_size("der.tmp"), 4 * orbitlib::PartialsRecordSize);

    robust::WriteBytes("xyz.tmp", junk);
    orbitlib::TextReader settings("tessoma.ini");
    // Moves the reader past the first eight lines of the settings, so that WriteOrientationGrid
    // starts reading at the ninth.
    for (int i = 0; i < 8; ++i) settings.ReadLine();
    orbitlib::WriteOrientationGrid(settings, 1, "fit.erp", out, "xyz.tmp");
    // The grid file has no header lines, unlike the position file with its two, so the number of
    // lines is the number of epochs.
    EXPECT_EQ(robust::Lines(robust::Text("xyz.tmp")).size(), 3u) << "the three grid epochs only";
    report.Close();
}

// Observations so far away that the residuals overflow: the fit stops with
// a message before a non-finite number reaches the report.
TEST(NonFiniteFit, StopsBeforeTheReport) {
    const robust::WorkingDirectory dir("nonfinite");
    // 1e3000 is finite in a long double, so the reader accepts both lines. Its square, 1e6000, is
    // beyond the range, and the sum of squared residuals overflows in the fit.
    robust::WriteBytes("xyz.tmp", Joined({LayoutA[0], LayoutA[1],
                                          "56232.0 -1e3000 2781.596914 24169.753071 0.1 0.3 0.3",
                                          "56232.0034722222 1e3000 2070.738693 24134.672634 0.1 0.3 0.3"}));
    std::ostringstream console;
    orbitlib::TextWriter report("r.prt", orbitlib::TextWriter::Mode::Create);
    const orbitlib::OutputContext out{console, report};
    // A good start orbit, so the overflow comes from the observations alone.
    orbitlib::ElementSet initial = ImprovedElements();
    orbitlib::ElementSet improved{};
    orbitlib::ForceModel model = Model();
    const robust::Outcome outcome = Capture([&] { orbitlib::ImproveOrbit(initial, improved, model, out); });
    report.Close();
    EXPECT_TRUE(Matches(outcome, Domain("not finite")));
    const std::string text = robust::Text("r.prt");
    // Shows that the fit had begun its report before it stopped. Without this, an empty report
    // would pass the check for non-finite numbers.
    EXPECT_NE(text.find(" iteration number   1"), std::string::npos) << text;
    EXPECT_FALSE(robust::HoldsNonFinite(text)) << text;
    EXPECT_FALSE(robust::HoldsNonFinite(console.str())) << console.str();
}

}  // namespace
