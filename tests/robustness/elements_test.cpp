// Malformed files with elements through both programs in process (kovarin
// takes the set through the two-line propagation, tessoma keeps it as
// read), and the two-line parsing on its own, with the inputs that fuzzing
// found.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "orbitlib/elements/state_vectors.h"
#include "orbitlib/io/initial_orbit.h"
#include "orbitlib/twoline/two_line.h"
#include "orbitlib/twoline/two_line_helpers.h"
#include "tests/robustness/fixtures.h"

namespace {

using robust::ElementLines;
using robust::Joined;
using robust::ProgramRow;
using robust::With;

// ElementLines: 0 the name line, 1 line 1, 2 line 2.
// Line 2 with the columns from first (from 1) replaced by text.
std::string Line2With(int first, const std::string& text) {
    std::string line = ElementLines[2];
    line.replace(static_cast<std::size_t>(first - 1), text.size(), text);
    return line;
}
std::string Line1With(int first, const std::string& text) {
    std::string line = ElementLines[1];
    line.replace(static_cast<std::size_t>(first - 1), text.size(), text);
    return line;
}

ProgramRow Both(const std::string& name, const std::string& program, const std::string& elements, int status,
                long line, const std::string& fragment) {
    return {name, program, {{"elements.txt", elements}}, status, status > 1 ? "elements.txt" : "", line, fragment};
}

TEST(MalformedElements, ThroughBothPrograms) {
    std::string noFinalNewline = Joined(ElementLines);
    noFinalNewline.pop_back();
    std::string nul = ElementLines[2];
    nul[20] = '\0';
    std::vector<ProgramRow> rows;
    for (const std::string program : {"kovarin", "tessoma"}) {
        const std::vector<ProgramRow> common = {
            Both("complete", program, Joined(ElementLines), 0, 0, ""),
            {"missing", program, {{"elements.txt", robust::Missing}}, 2, "elements.txt", 0, "file not found"},
            Both("empty", program, "", 100, 0, "no element set matches the pattern 'TESTSAT'"),
            Both("name line without its element lines", program, Joined({ElementLines[0]}), 100, 2,
                 "the element set of pattern 'TESTSAT' (line 1 and before) ends before its two element lines"),
            Both("name line and line 1 only", program, Joined({ElementLines[0], ElementLines[1]}), 100, 3,
                 "ends before its two element lines"),
            Both("no final newline", program, noFinalNewline, 0, 0, ""),
            Both("CR LF line ends", program, Joined(ElementLines, "\r\n"), 0, 0, ""),
            Both("CR-only line ends: one line", program, Joined(ElementLines, "\r"), 100, 2,
                 "ends before its two element lines; the file ends lines with a bare carriage return"),
            Both("binary junk", program, robust::BinaryJunk(), 100, 0, "no element set matches the pattern"),
            Both("two sets of the pattern: the last is used", program,
                 Joined({ElementLines[0], ElementLines[1], Line2With(53, "1.60000000"), ElementLines[0],
                         ElementLines[1], ElementLines[2]}),
                 0, 0, ""),
            // kovarin: the two-line epoch then counts 0 (1 January 2000);
            // tessoma: the epoch stays 0 (MJD 0).  Either way the fit starts
            // from elements carried over years, and the warning says why.
            Both("year of line 1 no number: a warning, the epoch kept", program,
                 Joined(With(ElementLines, 1, Line1With(19, "ab"))), 0, 0,
                 "warning: file 'elements.txt', line 2: the year (columns 19-20) is no number: the epoch is kept as "
                 "it was"),
            Both("derivative of the mean motion no number: a warning, 0 taken", program,
                 Joined(With(ElementLines, 1, Line1With(34, "abcdefghij"))), 0, 0,
                 "warning: file 'elements.txt', line 2: the derivative of the mean motion (columns 33-43) is no "
                 "number: 0 is taken"),
            Both("day of the year no number: a warning, the epoch kept", program,
                 Joined(With(ElementLines, 1, Line1With(21, "3x6.00000000"))), 0, 0,
                 "warning: file 'elements.txt', line 2: the day of the year (columns 21-32) is no number"),
            // tessoma keeps the fields from the one that fails on at 0 (n = 0
            // is outside the domain); kovarin's two-line propagation counts
            // that one field 0 and goes on.
            Both("argument of perigee no number", program, Joined(With(ElementLines, 2, Line2With(35, "abcdefgh"))),
                 program == "kovarin" ? 0 : 1, 0,
                 program == "kovarin"
                     ? "warning: file 'elements.txt', line 3: the argument of perigee (columns 35-42) is no number"
                     : "the mean motion must be positive"),
            Both("mean anomaly no number", program, Joined(With(ElementLines, 2, Line2With(44, "abcdefgh"))),
                 program == "kovarin" ? 0 : 1, 0,
                 program == "kovarin"
                     ? "warning: file 'elements.txt', line 3: the mean anomaly (columns 44-51) is no number"
                     : "the mean motion must be positive"),
            Both("eccentricity no number", program, Joined(With(ElementLines, 2, Line2With(27, "abcdefg"))),
                 program == "kovarin" ? 0 : 1, 0,
                 program == "kovarin"
                     ? "warning: file 'elements.txt', line 3: the eccentricity (columns 27-33) is no number"
                     : "the mean motion must be positive"),
            Both("inclination 400 degrees", program, Joined(With(ElementLines, 2, Line2With(9, "400.0000"))), 0, 0,
                 ""),
            Both("node -5 degrees", program, Joined(With(ElementLines, 2, Line2With(18, "-5.00000"))), 0, 0, ""),
            Both("mean anomaly 1e30 degrees", program, Joined(With(ElementLines, 2, Line2With(44, "00001e30"))), 0,
                 0, ""),
            Both("inclination no number", program, Joined(With(ElementLines, 2, Line2With(9, "  abc.de"))), 1, 0,
                 "orbit outside the domain of the models"),
            Both("mean motion no number", program, Joined(With(ElementLines, 2, Line2With(53, "1.7x000000"))), 1, 0,
                 "orbit outside the domain of the models"),
            Both("mean motion zero", program, Joined(With(ElementLines, 2, Line2With(53, "0.00000000"))), 1, 0,
                 "orbit outside the domain of the models"),
            Both("mean motion negative", program, Joined(With(ElementLines, 2, Line2With(53, "-1.7000000"))), 1, 0,
                 "orbit outside the domain of the models"),
            // kovarin: the two-line propagation has no state for these;
            // tessoma: the elements as read, whose anomalies (e 0.999) or
            // whose orbit (e 0.9999999) do not settle, refused by name.
            Both("eccentricity 0.999", program, Joined(With(ElementLines, 2, Line2With(27, "9990000"))), 1, 0,
                 program == "kovarin" ? "gives no finite position and velocity at its epoch"
                                      : "orbit outside the domain of the models: elements to state: the anomalies "
                                        "of the orbit of i = 56 deg"),
            Both("eccentricity 0.9999999", program, Joined(With(ElementLines, 2, Line2With(27, "9999999"))), 1, 0,
                 program == "kovarin" ? "gives no finite position and velocity at its epoch"
                                      : "orbit outside the domain of the models: intermediate orbit: the elements "
                                        "i = 56 deg"),
            Both("line 2 truncated after the node", program, Joined(With(ElementLines, 2, ElementLines[2].substr(0, 26))),
                 1, 0, "orbit outside the domain of the models"),
            // kovarin: the two-line node counts 0, and the fit starts from
            // there; tessoma keeps node, eccentricity, ... at 0, n = 0 is
            // outside the domain.
            Both("NUL in the node of line 2", program, Joined(With(ElementLines, 2, nul)),
                 program == "kovarin" ? 0 : 1, 0,
                 program == "kovarin" ? "warning: file 'elements.txt', line 3: the node (columns 18-25) is no number"
                                      : "the mean motion must be positive"),
            Both("name line longer than 254 characters: its rest is taken as line 1", program,
                 Joined(With(ElementLines, 0, "TESTSAT" + std::string(300, ' '))), 1, 0,
                 "orbit outside the domain of the models"),
        };
        rows.insert(rows.end(), common.begin(), common.end());
    }
    for (const auto& row : rows) robust::CheckProgramRow(row);
}

// The conversions between elements and states at the edges of their
// domain: each either converges or refuses by name (OrbitDomainError),
// never returns an unsettled state or elements that miss the state.
TEST(MalformedElements, OrbitsAtTheEdgesOfTheConversions) {
    using orbitlib::ElementSet;
    using orbitlib::PositionVelocity;
    const auto elements = [](orbitlib::Real i, orbitlib::Real e, orbitlib::Real n, orbitlib::Real m) {
        return ElementSet{58849.25L, 270.0L, 40.0L, i, e, m, n, 0.0L};
    };
    const auto stateOf = [](const ElementSet& el) { return orbitlib::ElementsToState(el, el.epoch); };
    // Elements to state, then back to refined elements that must rebuild it.
    const auto roundTrip = [&](const ElementSet& el) {
        const PositionVelocity s = stateOf(el);
        const ElementSet b = orbitlib::StateToElements(el.epoch, s.position, s.velocity);
        const ElementSet r = orbitlib::RefineElements(b, s.position, s.velocity);
        const PositionVelocity back = stateOf(r);
        EXPECT_LT(orbitlib::Norm(back.position - s.position), 1e-13L * orbitlib::Norm(s.position));
    };
    // A low orbit of e 0.95 at 0.06 degree, just inside the near-equatorial
    // limit, whose passes from the integrals approach their values too
    // slowly to settle.
    const PositionVelocity nearEquator = stateOf(elements(0.06L, 0.95L, 14.5L, 5.0L));
    const ElementSet galileo = elements(56.0L, 0.01L, 1.7L, 10.0L);
    const PositionVelocity galileoState = stateOf(galileo);
    ElementSet farEstimate = galileo;
    farEstimate.meanMotion = 3.4L;
    struct Row {
        std::string name;
        std::function<void()> call;
        robust::Expected expected;
    } rows[] = {
        {"e 0.74 near the perigee: the anomalies settle", [&] { roundTrip(elements(63.4L, 0.74L, 2.00563L, 356.0L)); },
         robust::Done()},
        {"e 0.95, the true anomaly 90 degrees ahead of the eccentric one",
         [&] { roundTrip(ElementSet{58849.25L, 100.0L, 40.0L, 50.0L, 0.95L, 5.0L, 0.0694L, 0.0L}); }, robust::Done()},
        {"circular (its integrals may give e = 0 exactly)", [&] { roundTrip(elements(56.0L, 0.0L, 1.70475L, 0.0L)); },
         robust::Done()},
        {"e 0.999 at 2 revolutions per day: the anomalies do not settle",
         [&] { stateOf(elements(56.0L, 0.999L, 2.00563L, 10.0L)); },
         robust::Domain("do not settle: after 60 passes the eccentric anomaly still changes by")},
        {"e 0.9999999: the passes of the orbit do not settle", [&] { stateOf(elements(56.0L, 0.9999999L, 1.7L, 10.0L)); },
         robust::Domain("the passes for a' and the latitude limits do not settle: pass 60 still moves a' by")},
        {"e 0.99 at 16 revolutions per day: the passes leave the finite numbers",
         [&] { stateOf(elements(10.0L, 0.99L, 16.0L, 10.0L)); },
         robust::Domain("the passes for a' and the latitude limits leave the finite numbers")},
        {"a state at the near-equatorial limit: the passes from its integrals do not settle",
         [&] { orbitlib::StateToElements(58849.25L, nearEquator.position, nearEquator.velocity); },
         robust::Domain("the passes for a', e and the inclination do not settle: pass 2000 still moves")},
        {"refinement from elements of twice the mean motion",
         [&] { orbitlib::RefineElements(farEstimate, galileoState.position, galileoState.velocity); },
         robust::Domain("refining elements: no elements of the intermediate orbit rebuild the state")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(robust::Matches(robust::Capture(row.call), row.expected));
    }
}

// The state at the epoch of a set, as kovarin takes it: a set is either
// turned into a finite state or refused by name (OrbitDomainError); no
// undefined behaviour on the way (the sanitizer build runs this too).
TEST(MalformedElements, TwoLineSets) {
    const std::string line1 = ElementLines[1];
    const std::string line2 = ElementLines[2];
    struct Case {
        std::string name;
        std::string line1;
        std::string line2;
        bool refused;
        std::string fragment;
    } cases[] = {
        {"the set as written", line1, line2, false, ""},
        {"epoch field of 2e10 with a stray byte (its year beyond an int)",
         "1 99931U 200\xb9" "9A   2002 99931  55.9827  77.5388 0005013 289.8422  23.7132  1.70473254  1732",
         line2, true, "the epoch (line 1, columns 19-32) is not of the form YYDDD.DDDDDDDD"},
        {"epoch field of 2.05e10",
         "1 99931U 20099A   205013 2000827  77.5388 0005013 2000-0 0  99 77.5388 0005013 2000827", line2, true,
         "not of the form YYDDD.DDDDDDDD"},
        {"epoch field 1e300 and blanks: blanks are zeros, 1e30000000000 does not convert and counts 0",
         "1 99901U 12900A   1e300         .00000000  00000-0  00000-0 0  9992", line2, false, ""},
        {"epoch field 1e300 in full", "1 99901U 12900A   0000000001e300.00000000  00000-0  00000-0 0  9992", line2,
         true, "not of the form YYDDD.DDDDDDDD"},
        {"epoch field negative", "1 99901U 12900A   -2306.0000000  .00000000  00000-0  00000-0 0  9992", line2,
         true, "not of the form YYDDD.DDDDDDDD"},
        {"epoch field blank: year 2000, day 0", "1 99901U 12900A                  .00000000  00000-0  00000-0 0  9992",
         line2, false, ""},
        {"mean motion zero", line1, Line2With(53, "0.00000000"), true, "the mean motion"},
        {"mean motion a word: counts 0", line1, Line2With(53, "abcdefghijk"), true, "the mean motion"},
        {"eccentricity 0.9999999: no finite state", line1, Line2With(27, "9999999"), false, ""},
        {"drag exponent 99", line1.substr(0, 59) + "99" + line1.substr(61), line2, false, ""},
        {"empty lines", "", "", true, "the mean motion"},
        {"lines of NUL bytes: the message shows them as '?'", std::string(69, '\0'), std::string(69, '\0'), true,
         "two-line element set ?????: the mean motion"},
        {"lines of 300 characters", line1 + std::string(231, '9'), line2 + std::string(231, '9'), false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        orbitlib::TwoLinePropagator propagator(orbitlib::InitTwoLineConstants());
        orbitlib::TwoLineState state;
        const robust::Outcome outcome =
            robust::Capture([&] { state = propagator.StateFromTwoLineElements(c.line1, c.line2); });
        if (c.refused) {
            EXPECT_TRUE(robust::Matches(outcome, robust::Domain(c.fragment)));
        } else {
            EXPECT_EQ(outcome.kind, robust::Outcome::Kind::Done) << robust::Describe(outcome);
        }
    }
}

// Both readers of an element set (tessoma's, which keeps the set as read,
// and the two-line models of kovarin) give one epoch for every two-digit
// year: 57-99 are 1957-1999, 00-56 are 2000-2056.
TEST(MalformedElements, OneYearRuleForBothPrograms) {
    for (const char* year : {"00", "12", "50", "51", "56", "57", "99"}) {
        SCOPED_TRACE(year);
        const std::string line1 = Line1With(19, year);
        orbitlib::ElementSet set;
        EXPECT_EQ(orbitlib::ParseElementLine1(line1, set), "");
        const double epoch = std::stod(line1.substr(18, 14));
        const orbitlib::Mjd models = static_cast<orbitlib::Mjd>(orbitlib::EpochToJulianDate(epoch)) - 2400000.5L;
        EXPECT_NEAR(static_cast<double>(set.epoch), static_cast<double>(models), 1e-6) << "days";
    }
}

}  // namespace
