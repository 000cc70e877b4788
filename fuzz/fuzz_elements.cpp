// The initial-orbit reader and its element-line parsing.  The first line of
// the input is the pattern, the rest the file with elements.  The file is
// read as tessoma reads it (the elements kept as read, then carried to a time
// by ElementsToState, as the fit does at its epoch) and as kovarin reads it
// (through the two-line propagation and StateToElements).  The two element
// lines parsers also get the second and third line of the input directly.
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "orbitlib/elements/state_vectors.h"
#include "orbitlib/core/errors.h"
#include "orbitlib/io/initial_orbit.h"
#include "orbitlib/twoline/two_line.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orbitfuzz::EnterScratch("elements");
    return 0;
}

namespace {

void CheckFinite(const orbitlib::PositionVelocity& s) {
    for (int k = 1; k <= 3; ++k)
        if (!std::isfinite(s.position(k)) || !std::isfinite(s.velocity(k)))
            orbitfuzz::Broken("ElementsToState gave a non-finite state without an error");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orbitlib;
    const std::string pattern = orbitfuzz::TakeLine(data, size);
    orbitfuzz::WriteFile("e.txt", data, size);
    {
        const std::uint8_t* d = data;
        std::size_t n = size;
        orbitfuzz::TakeLine(d, n);
        ElementSet direct{};
        ParseElementLine1(orbitfuzz::TakeLine(d, n), direct);
        ParseElementLine2(orbitfuzz::TakeLine(d, n), direct);
    }

    std::ostringstream console;
    TextWriter report("e.prt", TextWriter::Mode::Create);
    const OutputContext out{console, report};

    // tessoma: the elements as read.
    ElementSet kept{};
    bool read = false;
    try {
        ReadInitialOrbit("e.txt", pattern, kept, out);
        read = true;
    } catch (const IoError& error) {
        orbitfuzz::CheckIoError(error);
    }
    if (read) {
        try {
            CheckFinite(ElementsToState(kept, kept.epoch + 0.25L));
        } catch (const OrbitDomainError&) {
        }
    }

    // kovarin: through the two-line propagation.
    TwoLinePropagator propagator(InitTwoLineConstants());
    const TwoLineConversion conversion = [&propagator](const std::string& line1, const std::string& line2) {
        TwoLineState state = propagator.StateFromTwoLineElements(line1, line2);
        InitialOrbitState result;
        result.epoch = state.epoch;
        result.position = state.position;
        result.velocity = state.velocity;
        result.screenLines = std::move(state.screenLines);
        return result;
    };
    ElementSet converted{};
    try {
        ReadInitialOrbit("e.txt", pattern, converted, out, conversion);
        CheckFinite(ElementsToState(converted, converted.epoch + 0.25L));
    } catch (const IoError& error) {
        orbitfuzz::CheckIoError(error);
    } catch (const OrbitDomainError&) {
    }
    report.Close();
    return 0;
}
