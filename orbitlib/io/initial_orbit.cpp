#include "orbitlib/io/initial_orbit.h"

#include <cmath>
#include <iterator>

#include "orbitlib/core/errors.h"
#include "orbitlib/elements/state_vectors.h"
#include "orbitlib/frames/time_scales.h"
#include "orbitlib/io/calendar.h"
#include "orbitlib/io/failure.h"
#include "orbitlib/io/format.h"
#include "orbitlib/io/named_file.h"
#include "orbitlib/io/text_fields.h"

namespace orbitlib {

namespace {

std::string Field(const std::string& line, Column column) { return std::string(FieldText(line, column)); }

bool PaddedReal(std::string text, Real& value) {
    ZeroPadSigned(text);
    return ParseReal(text, value);
}

void EchoLine(const std::string& line, const OutputContext& out) {
    out.ConsoleLine(line);
    out.ReportLine(line);
}

}  // namespace

std::string ParseElementLine1(const std::string& line, ElementSet& set) {
    std::string yearText = Field(line, ElementYearColumn);
    ZeroPadSigned(yearText);
    long long year = 0;
    if (!ParseInteger(yearText, year)) return "the year (columns 19-20) is no number: the epoch is kept as it was";
    // The field holds two digits (ZeroPadSigned may leave a sign).
    if (year < 100) year = TwoLineYear(static_cast<int>(year));
    const Mjd base = CalendarToMjd(31, 12, static_cast<std::int16_t>(year - 1), 0, 0, 0.0L);

    Real day = 0.0L;
    if (!PaddedReal(Field(line, ElementDayColumn), day))
        return "the day of the year (columns 21-32) is no number: the epoch is kept as it was";
    set.epoch = base + day;

    Real rate = 0.0L;
    const bool rateRead = PaddedReal(Field(line, ElementRateColumn), rate);
    set.meanMotionRate = rateRead ? rate : 0.0L;
    if (!rateRead) return "the derivative of the mean motion (columns 33-43) is no number: 0 is taken";
    return {};
}

std::string ParseElementLine2(const std::string& line, ElementSet& set) {
    struct Element {
        const char* name;
        Column column;
        Real ElementSet::*field;
    };
    static constexpr Element elements[] = {
        {"inclination (columns 9-16)", ElementInclinationColumn, &ElementSet::inclination},
        {"node (columns 18-25)", ElementNodeColumn, &ElementSet::node},
        {"eccentricity (columns 27-33)", ElementEccentricityColumn, &ElementSet::eccentricity},
        {"argument of perigee (columns 35-42)", ElementPerigeeColumn, &ElementSet::perigee},
        {"mean anomaly (columns 44-51)", ElementMeanAnomalyColumn, &ElementSet::meanAnomaly},
        {"mean motion (columns 53-63)", ElementMeanMotionColumn, &ElementSet::meanMotion},
    };
    static_assert(std::size(elements) == 6, "six elements in line 2");
    for (const Element& element : elements) {
        const bool eccentricity = element.field == &ElementSet::eccentricity;
        const std::string text = eccentricity ? "0." + Field(line, element.column) : Field(line, element.column);
        Real value = 0.0L;
        if (!PaddedReal(text, value))
            return std::string("the ") + element.name +
                   " is no number: it and the elements after it are kept as they were";
        if (element.field == &ElementSet::inclination && value < InclinationFloor) value = InclinationReplacement;
        set.*element.field = value;
    }
    return {};
}

std::vector<ElementSetLines> ReadElementSetLines(TextReader& reader, const std::string& pattern,
                                                 ElementSetObserver* observer) {
    ElementSetObserver silent;
    ElementSetObserver& seen = observer != nullptr ? *observer : silent;
    std::vector<ElementSetLines> sets;
    while (!reader.AtEnd()) {
        const std::string nameLine = reader.ReadLine();
        if (nameLine.find(pattern) == std::string::npos) continue;
        ElementSetLines& set = sets.emplace_back();
        set.nameLine = nameLine;
        set.nameLineNumber = reader.LineNumber();
        seen.NameLineRead(set);
        for (int k = 0; k < 2; ++k) {
            if (reader.AtEnd())
                throw IoError("read", reader.Path(), reader.LineNumber() + 1,
                              "the element set of pattern '" + pattern + "' (line " +
                                  std::to_string(reader.LineNumber()) +
                                  " and before) ends before its two element lines" + reader.LineEndNote(),
                              IoReadPastEnd);
            set.lines[k] = reader.ReadLine();
            set.lineNumbers[k] = reader.LineNumber();
            set.lineEndNotes[k] = reader.LineEndNote();
            seen.ElementLineRead(set, k + 1);
        }
        seen.SetRead(set);
    }
    if (sets.empty())
        throw IoError("read", reader.Path(), 0,
                      "no element set matches the pattern '" + pattern + "'" + reader.LineEndNote(), IoReadPastEnd);
    return sets;
}

std::vector<ElementSetLines> ReadElementSetLines(std::istream& in, const std::string& name,
                                                 const std::string& pattern) {
    TextReader reader(in, name);
    return ReadElementSetLines(reader, pattern);
}

namespace {

// The stage's work while the element sets are read: the echo (console, then
// report), the elements parsed into the set with their warnings, and the
// conversion of each set in turn.
class InitialOrbitReader : public ElementSetObserver {
public:
    InitialOrbitReader(const std::string& name, const std::string& pattern, ElementSet& set,
                       const OutputContext* out, const TwoLineConversion& conversion)
        : name_(name), pattern_(pattern), set_(set), out_(out), conversion_(conversion) {}

    void NameLineRead(const ElementSetLines& lines) override {
        if (out_) EchoLine(lines.nameLine, *out_);
    }

    void ElementLineRead(const ElementSetLines& lines, int number) override {
        const std::string& line = lines.lines[number - 1];
        if (out_) EchoLine(line, *out_);
        const std::string problem = number == 1 ? ParseElementLine1(line, set_) : ParseElementLine2(line, set_);
        if (!problem.empty() && out_)
            out_->Warning("warning: file '" + name_ + "', line " + std::to_string(lines.lineNumbers[number - 1]) +
                              ": " + problem + lines.lineEndNotes[number - 1]);
    }

    void SetRead(const ElementSetLines& lines) override {
        if (!conversion_) return;
        const InitialOrbitState state = conversion_(lines.lines[0], lines.lines[1]);
        if (out_)
            for (const auto& line : state.screenLines) out_->ConsoleLine(line);
        // The state goes into the report; a set that gives no finite
        // state stops here rather than writing nan into it.
        const long last = lines.lineNumbers[1];
        for (int k = 1; k <= 3; ++k)
            if (!std::isfinite(state.position(k)) || !std::isfinite(state.velocity(k)) ||
                !std::isfinite(state.epoch))
                throw OrbitDomainError("the two-line element set of pattern '" + pattern_ + "' in " + name_ +
                                       " (lines " + std::to_string(last - 1) + " and " + std::to_string(last) +
                                       ") gives no finite position and velocity at its epoch");
        if (out_) {
            out_->ReportLine("position km velosity km/s");
            out_->ReportLine(Fixed(state.epoch, 16, 8) + Fixed(state.position(1), 17, 8) +
                             Fixed(state.position(2), 17, 8) + Fixed(state.position(3), 17, 8));
            out_->ReportLine(std::string(16, ' ') + Fixed(state.velocity(1), 17, 8) +
                             Fixed(state.velocity(2), 17, 8) + Fixed(state.velocity(3), 17, 8));
        }
        const ElementSet elements = StateToElements(state.epoch, state.position, state.velocity);
        set_.epoch = elements.epoch;
        set_.perigee = elements.perigee;
        set_.node = elements.node;
        set_.inclination = elements.inclination;
        set_.eccentricity = elements.eccentricity;
        set_.meanAnomaly = elements.meanAnomaly;
        set_.meanMotion = elements.meanMotion;
    }

private:
    const std::string& name_;
    const std::string& pattern_;
    ElementSet& set_;
    const OutputContext* out_;
    const TwoLineConversion& conversion_;
};

}  // namespace

void ReadInitialOrbit(const std::string& fileName, const std::string& pattern, ElementSet& set,
                      const OutputContext& out, const TwoLineConversion& conversion) {
    const std::string name = TrimField(fileName);
    const std::string text = TrimField(pattern);
    out.BothBlock({"file with elements '" + name + "'", "pattern in file    '" + text + "'"});

    TextReader reader;
    OpenNamedFile(reader, fileName);
    InitialOrbitReader stage(name, text, set, &out, conversion);
    ReadElementSetLines(reader, text, &stage);
    reader.Close();
}

void ReadInitialOrbit(TextReader& reader, const std::string& pattern, ElementSet& set,
                      const TwoLineConversion& conversion) {
    InitialOrbitReader stage(reader.Path(), pattern, set, nullptr, conversion);
    ReadElementSetLines(reader, pattern, &stage);
}

}  // namespace orbitlib
