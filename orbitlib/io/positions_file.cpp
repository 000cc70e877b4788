#include "orbitlib/io/positions_file.h"

#include <cmath>

#include "orbitlib/core/constants.h"
#include "orbitlib/frames/time_scales.h"
#include "orbitlib/io/earth_orientation.h"
#include "orbitlib/io/failure.h"
#include "orbitlib/io/format.h"
#include "orbitlib/io/named_file.h"
#include "orbitlib/io/text_fields.h"

namespace orbitlib {

namespace {

// The ERP values of the file, with a console warning when a named file
// cannot be used.
EarthOrientation OrientationOf(std::string_view erpName, const OutputContext& out) {
    EarthOrientation orientation = ReadEarthOrientation(erpName);
    if (!orientation.found && !orientation.problem.empty()) {
        out.Warning("warning: ERP file '" + TrimField(erpName) + "' not used (" + orientation.problem +
                        "): xp, yp and UT1-UTC are taken as 0");
    }
    return orientation;
}

// The Earth orientation at the epochs of one SP3 file or time grid: the
// values of the table; a UT1 - UTC carried to an epoch beyond what the Earth
// can do is refused, and the largest distance of an epoch from its nearest
// data line is kept for a warning.
class OrientationAtEpochs {
public:
    explicit OrientationAtEpochs(const EarthOrientation& table) : table_(table) {}

    OrientationValues At(Mjd utc) {
        const OrientationValues v = EarthOrientationAt(table_, utc);
        if (!table_.found) return v;
        const EarthOrientationLine& line = table_.lines[v.nearest];
        if (std::fabs(v.ut1MinusUtc) > ErpLimitUt1MinusUtc) {
            throw IoError("read", table_.file, table_.fileLines[v.nearest],
                          CodeReason(IoInvalidNumber) + " (UT1-UTC carried from the data line of MJD " +
                              Trimmed(line.referenceDate, 2) + " to the epoch MJD " + Trimmed(utc, 4) + ", " +
                              Trimmed(v.distance, 1) + " days away, is " + Trimmed(v.ut1MinusUtc, 3) +
                              " s, beyond the 0.9 s that leap seconds keep it within: the ERP file is not of "
                              "these days)",
                          IoInvalidNumber);
        }
        if (v.distance > farthest_) {
            farthest_ = v.distance;
            farthestEpochUtc_ = utc;
            farthestLineUtc_ = line.referenceDate;
        }
        return v;
    }

    // The console warning when a value was taken more than
    // ErpDistanceWarning days from its nearest data line; empty otherwise.
    std::string Warning(const std::string& epochs) const {
        if (!(farthest_ > ErpDistanceWarning)) return {};
        return "warning: ERP file '" + table_.file + "': xp, yp and UT1-UTC are taken up to " +
               Trimmed(farthest_, 1) + " days from a data line for " + epochs + " (epoch MJD " +
               Trimmed(farthestEpochUtc_, 4) + ", nearest line MJD " + Trimmed(farthestLineUtc_, 2) +
               "), which costs metres at the satellite: give the ERP file of these days";
    }

private:
    static std::string Trimmed(Real x, int decimals) { return Fixed(x, 1, decimals); }
    const EarthOrientation& table_;
    Real farthest_ = 0.0L;
    Mjd farthestEpochUtc_ = 0.0L;
    Mjd farthestLineUtc_ = 0.0L;
};

std::string PositionLine(Mjd utc, Real x, Real y, Real z, const OrientationValues& orientation) {
    return Fixed(utc, 16, 10) + Field(x, 14, 6) + Field(y, 14, 6) + Field(z, 14, 6) +
           Field(orientation.xp / ArcsecondToRadian, 10, 6) + Field(orientation.yp / ArcsecondToRadian, 10, 6) +
           Field(orientation.ut1MinusUtc, 11, 7);
}

PoleAndUt1 PoleOf(const OrientationValues& v) { return {v.xp, v.yp, v.ut1MinusUtc}; }
// With the rate of UT1 - UTC, for the epochs of a table.
PoleAndUt1 PoleAndRateOf(const OrientationValues& v) { return {v.xp, v.yp, v.ut1MinusUtc, v.ut1Rate}; }

// The work while the SP3 file is read: the ERP values at each epoch
// (checked there) and each position as an observation; with an output and
// xyz.tmp, the console echo and the layout-A lines.
class PositionsWriter : public Sp3Observer {
public:
    PositionsWriter(const OutputContext* out, OrientationAtEpochs& orientation, TextWriter* positions,
                    FittingFlags* fitting = nullptr, std::string file = {})
        : out_(out), orientation_(orientation), positions_(positions), fitting_(fitting), file_(std::move(file)) {}

    void TimeScaleRead(const Sp3Positions& positions) override {
        if (out_) out_->ConsoleLine(positions.timeScaleNote);
    }
    void EpochRead(const Sp3Epoch& epoch) override {
        atEpoch_ = orientation_.At(epoch.utc);
        if (out_) out_->ConsoleLine(epoch.line + Fixed(epoch.utc, 25, 10));
    }
    void PositionLineRead(std::string_view line) override {
        if (out_) out_->ConsoleLine(line.substr(0, Sp3EchoLength));
    }
    void PositionRead(const Sp3Epoch& epoch) override {
        const Sp3Position& p = *epoch.position;
        if (p.missing) {
            if (out_) out_->ConsoleLine(p.note);
            return;
        }
        const std::string epochText = TrimField(epoch.line.substr(1));
        if (fitting_ && p.manoeuvre && fitting_->manoeuvre.empty())
            fitting_->manoeuvre = "epoch " + epochText + " (M in column 79 of line " + std::to_string(p.lineNumber) +
                                  " of '" + file_ + "')";
        if (fitting_ && p.predicted && !fitting_->fitPredicted) {
            if (out_)
                out_->ConsoleLine("note: the position at epoch " + epochText + " is a prediction (P in column 80 of line " +
                                  std::to_string(p.lineNumber) + "): not fitted ('predicted fit' fits it)");
            return;
        }
        if (positions_)
            positions_->WriteLine(PositionLine(epoch.utc, p.position(1), p.position(2), p.position(3), atEpoch_));
        observations_.push_back(Observation{epoch.utc, p.position, PoleOf(atEpoch_)});
    }
    Observations& Read() { return observations_; }

private:
    const OutputContext* out_;
    OrientationAtEpochs& orientation_;
    TextWriter* positions_;
    FittingFlags* fitting_;
    std::string file_;
    OrientationValues atEpoch_;
    Observations observations_;
};

}  // namespace

Observations LoadSp3Positions(int fileNumber, std::string_view pattern, std::string_view sp3Name,
                              std::string_view erpName, const OutputContext& out, const std::string& positionsPath,
                              FittingFlags* fitting) {
    const EarthOrientation orientation = OrientationOf(erpName, out);
    const std::string object = TrimField(pattern);
    const std::string name = TrimField(sp3Name);
    out.BothBlock({"pattern in file    '" + object + "'", "file with  data    '" + name + "'"});

    TextWriter positions;
    if (fileNumber == 1) {
        positions.Open(positionsPath, TextWriter::Mode::Create);
        positions.WriteLine(std::string(PositionsPatternHeader) + object + "'");
        positions.WriteLine(std::string(PositionsFileHeader) + name + "'");
    } else {
        positions.Open(positionsPath, TextWriter::Mode::Append);
    }

    TextReader sp3;
    OpenNamedFile(sp3, sp3Name);
    OrientationAtEpochs orientationAtEpochs(orientation);
    PositionsWriter writer(&out, orientationAtEpochs, &positions, fitting, name);
    ReadSp3Positions(sp3, object, &writer);
    sp3.Close();
    positions.Close();
    if (const std::string warning = orientationAtEpochs.Warning("the epochs of '" + name + "'"); !warning.empty())
        out.Warning(warning);
    return std::move(writer.Read());
}

Observations ReadSp3Observations(TextReader& sp3, std::string_view pattern, const EarthOrientation& orientation,
                                 std::string* warning) {
    OrientationAtEpochs orientationAtEpochs(orientation);
    PositionsWriter writer(nullptr, orientationAtEpochs, nullptr);
    ReadSp3Positions(sp3, pattern, &writer);
    if (warning != nullptr) *warning = orientationAtEpochs.Warning("the epochs of '" + sp3.Path() + "'");
    return std::move(writer.Read());
}

GridEpochs WriteOrientationGrid(TextReader& settings, int gridNumber, std::string_view erpName,
                                const OutputContext& out, const std::string& positionsPath, TimeSystem system) {
    const EarthOrientation orientation = OrientationOf(erpName, out);
    const TimeGrid grid = ReadTimeGrid(settings, system);

    TextWriter positions(positionsPath, gridNumber == 1 ? TextWriter::Mode::Create : TextWriter::Mode::Append);
    OrientationAtEpochs orientationAtEpochs(orientation);
    GridEpochs epochs;
    // The epochs are k whole steps of elapsed time from the begin (one
    // rounding each; the running sum of the steps drifts by its roundings,
    // some 6 us in 12 hours of 1-s steps), counted on the clock of the
    // begin: a leap second is one of the seconds of a step, and 23:59:60 a
    // grid epoch like any other.  Without a leap second from the begin on,
    // the clock reads UTC itself and the epochs are begin + k step/86400.
    const UtcClock clock(grid.begin);
    const Mjd begin = clock.FromUtc(grid.begin);
    const Mjd end = clock.FromUtc(grid.end);
    long long k = 0;
    Mjd reading = begin;
    do {
        const Mjd utc = clock.ToUtc(reading);
        const OrientationValues values = orientationAtEpochs.At(utc);
        positions.WriteLine(Fixed(utc, 20, 10) + Field(values.xp / ArcsecondToRadian, 12, 6) +
                            Field(values.yp / ArcsecondToRadian, 12, 6) +
                            Field(values.ut1MinusUtc, 13, 7));
        epochs.written.push_back(OrientedEpoch{utc, PoleAndRateOf(values)});
        epochs.named.push_back(OrientedEpoch{utc, PoleAndRateOf(values)});
        ++k;
        reading = begin + static_cast<Real>(k * grid.stepSeconds) / SecondsPerDay;
    } while (!(reading > end + GridEndTolerance));
    positions.Close();
    if (const std::string warning = orientationAtEpochs.Warning("the epochs of grid " + std::to_string(gridNumber));
        !warning.empty())
        out.Warning(warning);
    return epochs;
}

}  // namespace orbitlib
