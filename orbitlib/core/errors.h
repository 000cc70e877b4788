// The typed error by which the numerical core reports an orbit or an input
// outside its domain; the programs turn it into a one-line message.
#pragma once

#include <stdexcept>
#include <string>

namespace orbitlib {

class OrbitDomainError : public std::runtime_error {
public:
    explicit OrbitDomainError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace orbitlib
