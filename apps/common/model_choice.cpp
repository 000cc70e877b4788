#include "apps/common/model_choice.h"

namespace orbitapp {

std::string ModelLine(orbitlib::ModelKind kind) {
    if (kind == orbitlib::ModelKind::Precise)
        return " force model: precise (gravity field in the Earth-fixed frame of the ERP pole and UT1-UTC, "
               "conventional tides with per-order k2, relativity, Moon, Sun, empirical radiation pressure D0 Y0 B0 Bc Bs "
               "in the Earth's shadow)";
    if (kind == orbitlib::ModelKind::PreciseEcom2)
        return " force model: precise ecom2 (gravity field in the Earth-fixed frame of the ERP pole and UT1-UTC, "
               "conventional tides, Moon, Sun, extended empirical radiation pressure D0 D2c D2s D4c D4s Y0 B0 B1c B1s "
               "in u - u_sun in the Earth's shadow)";
    if (kind == orbitlib::ModelKind::PreciseEcom2Iov)
        return " force model: precise ecom2 iov (precise ecom2 with the radiation pressure on the Galileo IOV body "
               "model, box and wings in yaw steering, under the nine coefficients)";
    if (kind == orbitlib::ModelKind::PreciseEcom2Qzs1)
        return " force model: precise ecom2 qzs1 (precise ecom2 with the radiation pressure on the QZS-1 body "
               "model, box and wings in yaw steering or orbit normal, under the nine coefficients)";
    return " force model: classic (gravity field with UT1 = UTC and no polar motion, tides, Moon, Sun, "
           "one radiation-pressure coefficient without shadow)";
}

}  // namespace orbitapp
