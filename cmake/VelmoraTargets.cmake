# Warning and sanitizer flags shared by every target of ours.
set(VELMORA_WARNINGS -Wall -Wextra -Werror)
# GCC 12 at -O3 reports overflows in inlined std::vector growth and overlaps in inlined
# std::string concatenation that cannot happen (known false positives of its value-range
# analysis); they would fail builds of correct code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND VELMORA_WARNINGS -Wno-stringop-overflow -Wno-restrict)
endif()
set(VELMORA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)

function(velmora_target_defaults target)
  target_compile_options(${target} PRIVATE ${VELMORA_WARNINGS})
  if(VELMORA_SANITIZE)
    # The same false positive comes as an array-bounds report on instrumented code (a resize by
    # size() - n becomes a bound near SIZE_MAX); the sanitizers check those accesses at run time.
    target_compile_options(${target} PRIVATE ${VELMORA_SANITIZER_FLAGS}
                           $<$<CXX_COMPILER_ID:GNU>:-Wno-array-bounds>)
    target_link_options(${target} PRIVATE ${VELMORA_SANITIZER_FLAGS})
  endif()
endfunction()

# velmora_library(NAME [DEPS libs...] [PRIVATE_DEPS libs...]) makes the core library velmora_NAME
# from every .cpp of its src/ folder and its subfolders. Headers are included as "NAME/file.h".
function(velmora_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(velmora_${name} STATIC ${sources})
    target_include_directories(velmora_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(velmora_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    velmora_target_defaults(velmora_${name})
  else()
    add_library(velmora_${name} INTERFACE)
    target_include_directories(velmora_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(velmora_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# velmora_test(NAME [SOURCES...] [DEPS libs...]) makes one GoogleTest program registered with ctest;
# without SOURCES it takes every *_test.cpp of the current folder.
function(velmora_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  endif()
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VELMORA_CORPORA_DIR="${PROJECT_SOURCE_DIR}/../shared/corpora")
  velmora_target_defaults(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# velmora_bench(AREA SOURCES... [DEPS libs...]) makes the program velmora-bench-AREA.
function(velmora_bench area)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(velmora-bench-${area} ${ARG_SOURCES})
  target_link_libraries(velmora-bench-${area} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  velmora_target_defaults(velmora-bench-${area})
  set_property(GLOBAL APPEND PROPERTY VELMORA_BENCHES velmora-bench-${area})
endfunction()
