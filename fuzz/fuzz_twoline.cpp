// The two-line element parsing and the state at the set's epoch, as kovarin
// takes its initial orbit: the input up to the first line feed is line 1,
// the next line is line 2.  A state that comes out finite goes on to the
// elements of the intermediate orbit.
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "orbitlib/elements/state_vectors.h"
#include "orbitlib/core/errors.h"
#include "orbitlib/twoline/two_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orbitlib;
    const std::string line1 = orbitfuzz::TakeLine(data, size);
    const std::string line2 = orbitfuzz::TakeLine(data, size);
    TwoLinePropagator propagator(InitTwoLineConstants());
    try {
        const TwoLineState state = propagator.StateFromTwoLineElements(line1, line2);
        StateToElements(state.epoch, state.position, state.velocity);
    } catch (const OrbitDomainError&) {
    }
    return 0;
}
