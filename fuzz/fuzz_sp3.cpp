// The SP3 reader: the first line of the input is the object pattern, the rest
// is the SP3 file.  The epoch-line conversions (on the file's own scale and
// to UTC from every time system) are also given the whole input as one line.  What the reader writes to xyz.tmp must read back in the fit
// (BuildPartialsFile) without a numeric-format error.
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "orbitlib/io/fit_files.h"
#include "orbitlib/core/errors.h"
#include "orbitlib/io/positions_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orbitfuzz::EnterScratch("sp3");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orbitlib;
    const std::string whole(reinterpret_cast<const char*>(data), size);
    if (const auto epoch = EpochLineToMjd(whole); epoch && !std::isfinite(*epoch))
        orbitfuzz::Broken("non-finite epoch");
    for (const Sp3TimeScale& scale : Sp3TimeScales) {
        const auto utc = EpochLineToUtc(whole, scale);
        if (utc && !std::isfinite(*utc)) orbitfuzz::Broken("non-finite UTC epoch");
        if (utc && !EpochLineToMjd(whole)) orbitfuzz::Broken("a UTC epoch of a line that is no epoch");
    }

    const std::string pattern = orbitfuzz::TakeLine(data, size);
    orbitfuzz::WriteFile("f.sp3", data, size);
    std::ostringstream console;
    TextWriter report("f.prt", TextWriter::Mode::Create);
    const OutputContext out{console, report};
    bool loaded = false;
    std::string refusal;
    try {
        LoadSp3Positions(1, pattern, "f.sp3", "", out, "xyz.tmp");
        loaded = true;
    } catch (const IoError& error) {
        orbitfuzz::CheckIoError(error);
        refusal = error.Reason();
        // A write of xyz.tmp beyond the cap on file sizes is no refusal of
        // the text.
        if (error.Operation() != "read") return 0;
    }
    report.Close();
    // The reader on the same text in memory refuses what the file is
    // refused for, with the same reason, and its epochs are finite.
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    try {
        const Sp3Positions positions = ReadSp3Positions(text, "f.sp3", TrimField(pattern));
        if (!loaded) orbitfuzz::Broken("the text in memory is read, the file refused: " + refusal);
        for (const Sp3Epoch& epoch : positions.epochs)
            if (!std::isfinite(epoch.utc)) orbitfuzz::Broken("non-finite epoch read from memory");
    } catch (const IoError& error) {
        if (loaded || error.Reason() != refusal)
            orbitfuzz::Broken("the text in memory and the file are read differently: " + error.Reason());
    }
    if (!loaded) return 0;
    // The two header lines echo the pattern and the file name; the data
    // lines after them hold only numbers.
    std::istringstream lines(orbitfuzz::ReadFile("xyz.tmp"));
    int number = 0;
    for (std::string line; std::getline(lines, line);)
        if (++number > 2) orbitfuzz::CheckFiniteText(line, "a data line of xyz.tmp");
    try {
        BuildPartialsFile("xyz.tmp", "der.tmp");
    } catch (const IoError& error) {
        orbitfuzz::CheckIoError(error);
        // No position taken is the one refusal that the SP3 file itself can
        // cause here; anything else means the reader wrote what the fit
        // cannot read.
        if (error.Code() != IoReadPastEnd) orbitfuzz::Broken("xyz.tmp does not read back: " + error.Reason());
    } catch (const OrbitDomainError&) {
        // SP3 epochs out of time order.
    }
    return 0;
}
