// The merged SP3-d product: the restored orbits of many objects on one
// grid in one file, as the analysis centres hand on a day of a
// constellation.  Each object's table is an SP3-d file of that object alone
// (tessoma.sp3, or Sp3Lines of a table made in memory); the product takes
// one header from the first, lists every object in its "+" lines with the
// accuracy exponent of its deviation in the "++" lines, and writes per
// epoch the records of every object in the order given.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orbitlib/core/types.h"

namespace orbitlib {

// An epoch as its calendar fields in milliseconds, for ordering only
// (23:59:60 sorts after 23:59:59 of its day and before the next day).
struct CalendarMs {
    long long dayKey = 0;  // yyyymmdd
    long long ms = 0;      // of the day, up to 86400999 in a leap second
    auto operator<=>(const CalendarMs&) const = default;
};

// The calendar of an SP3 epoch line ("*  2012 11  1  0  0  0.00000000"),
// of an ISO epoch ("2012-11-01T00:00:00.000Z", the Z optional) or of an
// epoch (rounded to the millisecond, on its own scale); nothing for a text
// that does not read.
std::optional<CalendarMs> CalendarOfEpochLine(const std::string& line);
std::optional<CalendarMs> CalendarOfIso(const std::string& text);
CalendarMs CalendarOf(Mjd epoch);

// Sp3AccuracyExponent
// -------------------
// The accuracy exponent of an SP3 header for a 3-D deviation in metres:
// the n of 2^n mm that covers the deviation of one coordinate (the 3-D
// figure over sqrt 3), from 1 to 99; 0, the format's "unknown", without a
// positive finite deviation.
int Sp3AccuracyExponent(std::optional<double> sigma3dMetres);

// One object's table for the product.
struct Sp3Table {
    std::string object;   // its name, for messages
    std::string vehicle;  // its SP3 vehicle ("E31"): the records begin "PE31", "VE31"
    std::string origin;   // where the lines come from (a path), for messages
    std::vector<std::string> lines;  // the SP3-d file of this object alone
    // The last fitted observation, on the scale of the table: rows after it
    // are predictions (column 80 "P").  Nothing: no row is flagged.
    std::optional<CalendarMs> lastObservation;
    // The predicted 3-D deviation of the table's positions (RMS over its
    // epochs), m, for the accuracy exponent; nothing: exponent 0.
    std::optional<double> sigma3d;
};

// Who made the tables and the product, for its comment lines:
//   "/* orbits of N objects restored by <restoredBy>, merged by <mergedBy>"
//   "/* each object's records as in its own <recordsOf>; epochs <system>"
struct MergeProvenance {
    std::string restoredBy = "tessoma";
    std::string mergedBy = "orbit_products";
    std::string recordsOf = "tessoma.sp3";
};

// What MergeSp3Tables made.
struct MergedSp3 {
    std::vector<std::string> lines;  // the whole file, EOF the last line
    std::size_t objects = 0;
    std::size_t epochs = 0;
    bool mixed = false;  // the objects' systems differ: file type M
};

// MergeSp3Tables
// --------------
// The merged product of the tables (at least one): the first line and the
// second (the GPS week line) of the first table; "+" lines listing every
// vehicle (17 a line, at least 5 lines) and "++" lines with the exponents;
// the first table's %c, %f and %i lines (file type M when the tables'
// types differ); four comment lines; then per epoch the epoch line and
// each table's P and V records as they stand, a P record after its
// object's last observation padded to 80 columns with "P" in column 80;
// "EOF".
// Throws IoError "read" (code 106, or 100 for a table cut short) for a
// table that is no SP3-d file of its vehicle's records, naming its origin
// and line; "merge" (106) for a table whose time system, coordinate system
// or grid (first line's epoch, count and interval, GPS week line, epoch
// lines) differs from the first table's.
MergedSp3 MergeSp3Tables(const std::vector<Sp3Table>& tables, const MergeProvenance& provenance = {});

}  // namespace orbitlib
