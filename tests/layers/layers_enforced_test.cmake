# cmake -DVELMORA=<repo> -DWORK=<scratch folder> -DGENERATOR=<generator> -P layers_enforced_test.cmake
# Builds a tiny tree with the project's own layer rules: a base/ and a render/ library, render's
# header using base. A wrong include must stop the configure step, and a wrong include added after
# a good build must stop the next build; the good tree must build, which shows that a library finds
# the headers of the layers it links through their include roots.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/src/base ${WORK}/src/render)
file(WRITE ${WORK}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(tiny LANGUAGES CXX)
include(${VELMORA}/cmake/VelmoraLayers.cmake)
include(${VELMORA}/cmake/VelmoraTargets.cmake)
velmora_enforce_layers(\${CMAKE_SOURCE_DIR}/src)
add_subdirectory(src/base)
add_subdirectory(src/render)
velmora_record_layer_links()
")
file(WRITE ${WORK}/src/base/CMakeLists.txt "velmora_library(base)\n")
file(WRITE ${WORK}/src/render/CMakeLists.txt "velmora_library(render)\n")
file(WRITE ${WORK}/src/base/number.h "#pragma once\nint Twice(int value);\n")
file(WRITE ${WORK}/src/render/surface.h "#pragma once\n#include \"base/number.h\"\nint Area();\n")
file(WRITE ${WORK}/src/render/surface.cpp "#include \"render/surface.h\"\nint Area() { return Twice(3); }\n")
set(good_number "#include \"base/number.h\"\nint Twice(int value) { return 2 * value; }\n")
set(wrong_number "#include \"base/number.h\"\n#include \"render/surface.h\"\nint Twice(int value) { return 2 * value; }\n")

function(run_step expect_success what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expect_success AND NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed:\n${out}")
  endif()
  if(NOT expect_success)
    if(result EQUAL 0)
      message(FATAL_ERROR "${what} succeeded despite src/base/number.cpp including render/")
    endif()
    if(NOT out MATCHES "src/base/number.cpp: base may not include render/")
      message(FATAL_ERROR "${what} failed without naming the wrong include:\n${out}")
    endif()
  endif()
endfunction()

# A wrong include stops the configure step.
file(WRITE ${WORK}/src/base/number.cpp "${wrong_number}")
run_step(FALSE "configuring with a wrong include"
         ${CMAKE_COMMAND} -S ${WORK} -B ${WORK}/wrong -G ${GENERATOR})

# The good tree configures and builds.
file(WRITE ${WORK}/src/base/number.cpp "${good_number}")
run_step(TRUE "configuring the good tree" ${CMAKE_COMMAND} -S ${WORK} -B ${WORK}/good -G ${GENERATOR})
run_step(TRUE "building the good tree" ${CMAKE_COMMAND} --build ${WORK}/good)

# A wrong include written after that stops the next build.
file(WRITE ${WORK}/src/base/number.cpp "${wrong_number}")
run_step(FALSE "building after adding a wrong include" ${CMAKE_COMMAND} --build ${WORK}/good)
file(REMOVE_RECURSE ${WORK})
