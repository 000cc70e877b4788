// The initial orbit: the element sets of the object in a file of element
// sets in the three-line form (a name line, then the two lines of a
// two-line element set), read from a file or text in memory, the fields of
// their lines, and the stage that echoes them and fills an ElementSet.
#pragma once

#include <array>
#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "orbitlib/elements/element_set.h"
#include "orbitlib/core/vectors.h"
#include "orbitlib/io/output.h"
#include "orbitlib/io/text_fields.h"
#include "orbitlib/io/text_file.h"

namespace orbitlib {

// Fixed columns of the element lines: first column (from 1) and width.
// Line 1.
inline constexpr Column ElementYearColumn = {19, 2};
inline constexpr Column ElementDayColumn = {21, 12};
inline constexpr Column ElementRateColumn = {33, 11};
// Line 2.
inline constexpr Column ElementInclinationColumn = {9, 8};
inline constexpr Column ElementNodeColumn = {18, 8};
inline constexpr Column ElementEccentricityColumn = {27, 7};
inline constexpr Column ElementPerigeeColumn = {35, 8};
inline constexpr Column ElementMeanAnomalyColumn = {44, 8};
inline constexpr Column ElementMeanMotionColumn = {53, 11};

// Inclinations below this (degrees) are replaced by InclinationReplacement:
// the orbit theory needs an orbit out of the equatorial plane.
inline constexpr Real InclinationFloor = 0.00015L;
inline constexpr Real InclinationReplacement = 0.00025L;

// The state at the epoch of an element set that a two-line propagator
// derived from its two lines, with any lines it has for the screen.
struct InitialOrbitState {
    Mjd epoch = 0.0L;              // UTC
    Vector3 position;              // km
    Vector3 velocity;              // km/s
    std::vector<std::string> screenLines;
};

// Turns the two lines of an element set into the state at its epoch.
using TwoLineConversion = std::function<InitialOrbitState(const std::string& line1, const std::string& line2)>;

// ParseElementLine1
// -----------------
// The epoch and the first derivative of the mean motion from line 1 of a
// two-line set.  Year, columns 19-20, by TwoLineYear: 0..56 mean
// 2000..2056, 57..99 mean 1957..1999, as the two-line models read them; day
// of the year with fraction, columns 21-32, counted from 31
// December of the previous year 0 h (day 1.0 is 1 January 0 h).  Each field
// goes through ZeroPadSigned first.  A year or day that does not convert
// leaves the epoch (and the derivative) unchanged; a derivative (columns
// 33-43) that does not convert gives 0.
//
// Given:
//   line  line 1
// Given and returned:
//   set   epoch (Mjd, UTC) and meanMotionRate (revolutions per day^2, as
//         written in the set)
// Returned:
//   what did not convert and what was done instead, for a warning
//   ("the year (columns 19-20) is no number: ..."); empty when every field
//   converted
std::string ParseElementLine1(const std::string& line, ElementSet& set);

// ParseElementLine2
// -----------------
// The six elements from line 2, each field through ZeroPadSigned and read as
// a real, in this order: inclination (columns 9-16, degrees; below
// InclinationFloor it becomes InclinationReplacement), node (18-25), "0."
// followed by columns 27-33 as the eccentricity, argument of perigee
// (35-42), mean anomaly (44-51), mean motion (53-63, revolutions per day).
// At the first field that does not convert the parsing stops, leaving that
// field and the later ones unchanged.
// Returned:
//   the field that did not convert, for a warning; empty when all did
std::string ParseElementLine2(const std::string& line, ElementSet& set);

// The three lines of one element set whose name line holds the pattern.
struct ElementSetLines {
    std::string nameLine;
    long nameLineNumber = 0;                // its line in the file (from 1)
    std::array<std::string, 2> lines;       // line 1 and line 2 of the set
    std::array<long, 2> lineNumbers{};      // their lines in the file
    // What a message about each element line adds (TextReader::LineEndNote
    // after it was read: a cut line, bare carriage returns); mostly empty.
    std::array<std::string, 2> lineEndNotes;
};

// What a caller is told while ReadElementSetLines reads, in file order, for
// work that must keep step with the reading; the defaults do nothing.
class ElementSetObserver {
public:
    virtual ~ElementSetObserver() = default;
    // A name line that holds the pattern (nameLine, nameLineNumber set).
    virtual void NameLineRead(const ElementSetLines& /*set*/) {}
    // Element line 1 or 2 (number) of the set is read.
    virtual void ElementLineRead(const ElementSetLines& /*set*/, int /*number*/) {}
    // Both element lines are read, before the next line of the file.
    virtual void SetRead(const ElementSetLines& /*set*/) {}
};

// ReadElementSetLines
// -------------------
// Every element set of the object: each line that contains the pattern and
// the two lines after it (which are not searched for the pattern).
//
// Given:
//   reader    the file or text of element sets, at its first line; its
//             Path() names it in the messages
//   pattern   text of the object's name line, as it is to be found
//   observer  told of each line of a set as it is read, or null
// Returned:
//   the sets in file order, at least one
// Throws IoError (code 100, naming the file) when no line holds the pattern
// and when a set ends before its two element lines (naming the line after
// the end); a failure while reading; and what the observer throws.
std::vector<ElementSetLines> ReadElementSetLines(TextReader& reader, const std::string& pattern,
                                                 ElementSetObserver* observer = nullptr);
// The same over a stream (text in memory), named name in the messages.
std::vector<ElementSetLines> ReadElementSetLines(std::istream& in, const std::string& name,
                                                 const std::string& pattern);

// ReadInitialOrbit
// ----------------
// The initial elements of the object from the file of element sets named by
// the settings (ReadElementSetLines), with their echo.
//
// The console, then the report, get "file with elements '...'" and
// "pattern in file    '...'", and each set's three lines as read.  Each
// set's lines are parsed into set in turn (ParseElementLine1, -2); a field
// that does not convert gets a console warning naming the file and line.
// With a conversion (kovarin), the two lines are turned into the state at
// their epoch, which is written to the report ("position km velosity
// km/s", the epoch and position, the velocity), and the state's elements
// (StateToElements) replace the epoch and the six elements; the derivative
// of the mean motion keeps the value read from line 1.  Without one
// (tessoma) the elements stay as read.  With several sets the set holds the
// last one, parsed over what the earlier ones left.
//
// Given:
//   fileName    the file with elements as read (TrimField, OpenNamedFile)
//   pattern     text of the object's name line as read (TrimField)
//   out         console and report
//   conversion  the two-line propagation, or empty to keep the elements as read
// Given and returned:
//   set         the element set: epoch UTC MJD, angles in degrees, mean
//               motion in revolutions per day
// Throws IoError when the file cannot be opened or read and for what
// ReadElementSetLines refuses; OrbitDomainError when the conversion gives a
// state that is not finite (before anything of it is written).
void ReadInitialOrbit(const std::string& fileName, const std::string& pattern, ElementSet& set,
                      const OutputContext& out, const TwoLineConversion& conversion = nullptr);

// The same from a reader (a file opened by its whole path, or text in
// memory) with the pattern as given, without echo and without warnings:
// the elements, converted as above, of the last set of the pattern.
void ReadInitialOrbit(TextReader& reader, const std::string& pattern, ElementSet& set,
                      const TwoLineConversion& conversion = nullptr);

}  // namespace orbitlib
