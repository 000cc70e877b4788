# The Python 3 of the module orbitlib: the first python3 on the path that
# imports numpy (the module hands out numpy arrays), else /usr/bin/python3
# when it does; -DPython3_EXECUTABLE=... chooses one.  Sets
# ORBIT_PYTHON_INTERPRETER to it, or leaves it empty when no such Python 3
# with its headers is found.  Run before find_package(pybind11), so that
# pybind11 builds for this Python.
set(ORBIT_PYTHON_INTERPRETER "")
if(NOT Python3_EXECUTABLE)
  find_program(orbit_path_python3 NAMES python3)
  foreach(candidate ${orbit_path_python3} /usr/bin/python3)
    if(EXISTS "${candidate}")
      execute_process(COMMAND "${candidate}" -c "import numpy" RESULT_VARIABLE orbit_numpy_status
        OUTPUT_QUIET ERROR_QUIET)
      if(orbit_numpy_status EQUAL 0)
        set(Python3_EXECUTABLE "${candidate}" CACHE FILEPATH "The Python 3 of the module orbitlib")
        break()
      endif()
    endif()
  endforeach()
endif()
if(Python3_EXECUTABLE)
  find_package(Python3 COMPONENTS Interpreter Development.Module QUIET)
  if(Python3_FOUND)
    execute_process(COMMAND "${Python3_EXECUTABLE}" -c "import numpy" RESULT_VARIABLE orbit_numpy_status
      OUTPUT_QUIET ERROR_QUIET)
    if(orbit_numpy_status EQUAL 0)
      set(ORBIT_PYTHON_INTERPRETER "${Python3_EXECUTABLE}")
    endif()
  endif()
endif()
