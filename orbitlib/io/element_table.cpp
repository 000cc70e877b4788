#include "orbitlib/io/element_table.h"

#include <iterator>

#include "orbitlib/io/format.h"

namespace orbitlib {

namespace {

// One row of the table: its label and the element it shows.
struct ElementRow {
    const char* label;
    Real ElementSet::*value;
};

inline constexpr ElementRow ElementRows[] = {
    {" e", &ElementSet::eccentricity},
    {" i", &ElementSet::inclination},
    {" O", &ElementSet::node},
    {" o", &ElementSet::perigee},
    {" M", &ElementSet::meanAnomaly},
    {" n", &ElementSet::meanMotion},
};
static_assert(std::size(ElementRows) == 6, "six element rows follow the epoch row");

std::string Number(Real x) { return Field(x, 20, 10); }

}  // namespace

std::vector<std::string> ElementTableLines(const ElementSet& initial, const ElementSet& improved) {
    std::vector<std::string> lines;
    lines.emplace_back();
    lines.push_back(" t" + Number(initial.epoch) + Number(improved.epoch));
    for (const ElementRow& row : ElementRows) {
        const Real a = initial.*row.value;
        const Real b = improved.*row.value;
        lines.push_back(row.label + Number(a) + Number(b) + Number(a - b));
    }
    lines.emplace_back();
    return lines;
}

}  // namespace orbitlib
