#include "apps/common/model_choice.h"

namespace orbitapp {

std::string ModelLine(orbitlib::ModelKind kind) {
    if (kind == orbitlib::ModelKind::Precise)
        return " force model: precise (gravity field in the Earth-fixed frame of the ERP pole and UT1-UTC, "
               "conventional tides, Moon, Sun, empirical radiation pressure D0 Y0 B0 Bc Bs in the Earth's shadow)";
    return " force model: classic (gravity field with UT1 = UTC and no polar motion, tides, Moon, Sun, "
           "one radiation-pressure coefficient without shadow)";
}

}  // namespace orbitapp
