// The ERP reader: the input is the text of the ERP file, read in memory.  Whatever the file holds, the
// reader either finds data lines of five finite values in time order, or
// refuses the file, or reports why it did not use it (and every value at an
// epoch is 0); the values at an epoch of the valid calendar range stay
// finite.
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "orbitlib/io/earth_orientation.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orbitfuzz::EnterScratch("erp");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orbitlib;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    EarthOrientation e;
    try {
        e = ReadEarthOrientation(in, "f.erp");
    } catch (const IoError& error) {
        orbitfuzz::CheckIoError(error);
        return 0;
    }
    if (e.found) {
        if (!e.problem.empty()) orbitfuzz::Broken("found with a problem: " + e.problem);
        if (e.lines.empty()) orbitfuzz::Broken("found without a data line");
        for (std::size_t i = 0; i < e.lines.size(); ++i) {
            const EarthOrientationLine& line = e.lines[i];
            for (Real v : {line.referenceDate, line.xp, line.yp, line.ut1MinusUtc, line.lengthOfDay})
                if (!std::isfinite(v)) orbitfuzz::Broken("non-finite ERP value");
            if (i > 0 && !(line.referenceDate > e.lines[i - 1].referenceDate))
                orbitfuzz::Broken("data lines out of time order");
        }
        for (Mjd t : {15079.0L, 56232.5L, 56232.75L, 88127.0L}) {
            const OrientationValues v = EarthOrientationAt(e, t);
            if (!std::isfinite(v.xp) || !std::isfinite(v.yp) || !std::isfinite(v.ut1MinusUtc))
                orbitfuzz::Broken("non-finite Earth orientation at an epoch");
        }
    } else {
        if (e.problem.empty()) orbitfuzz::Broken("a text not used without a reason");
        if (!e.lines.empty()) orbitfuzz::Broken("lines left behind when not found");
        const OrientationValues v = EarthOrientationAt(e, 56232.5L);
        if (v.xp != 0 || v.yp != 0 || v.ut1MinusUtc != 0) orbitfuzz::Broken("values not 0 when not found");
    }
    return 0;
}
