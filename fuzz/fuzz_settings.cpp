// The settings reader as the main sequences use it: the title, the element
// file and its pattern, the object pattern, the fitting count and its pairs of
// SP3/ERP lines, then the second count, read as tessoma reads its time grids
// (WriteOrientationGrid: begin, end and step lines, xyz.tmp in layout B).
// The settings are read from the input in memory.
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "orbitlib/io/format.h"
#include "orbitlib/io/settings_file.h"
#include "orbitlib/io/positions_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orbitfuzz::EnterScratch("settings");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orbitlib;
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream console;
    TextWriter report("t.prt", TextWriter::Mode::Create);
    const OutputContext out{console, report};
    try {
        TextReader settings(text, "t.ini");
        for (int i = 0; i < 4; ++i) ReadSettingsLine(settings);
        const std::uint8_t fitCount = ReadSettingsCount(settings, "FitFileCount");
        if (fitCount == 0) orbitfuzz::Broken("a count of 0 was accepted");
        std::uint8_t ordinal = 1;
        for (;;) {
            ReadSettingsLine(settings);
            ReadSettingsLine(settings);
            if (ordinal == fitCount) break;
            ++ordinal;
        }
        const std::uint8_t grids = ReadSettingsCount(settings, "IntervalCount");
        ordinal = 1;
        for (;;) {
            WriteOrientationGrid(settings, ordinal, "", out, "xyz.tmp");
            if (ordinal == grids) break;
            ++ordinal;
        }
        settings.Close();
        // Layout B reads back as four blank-separated numbers per line.
        const std::string grid = orbitfuzz::ReadFile("xyz.tmp");
        orbitfuzz::CheckFiniteText(grid, "xyz.tmp of the grids");
        std::istringstream lines(grid);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            int count = 0;
            for (std::string field; fields >> field; ++count) {
                Real value = 0.0L;
                if (!ParseReal(field, value)) orbitfuzz::Broken("grid field '" + field + "' is no number");
            }
            if (count != 4) orbitfuzz::Broken("grid line with " + std::to_string(count) + " fields: " + line);
        }
    } catch (const IoError& error) {
        orbitfuzz::CheckIoError(error);
    }
    report.Close();
    return 0;
}
