# Warning and sanitizer flags shared by every target of ours.
set(VELMORA_WARNINGS -Wall -Wextra -Werror)
# GCC 12 at -O3 reports overflows in inlined std::vector growth and overlaps in inlined
# std::string concatenation that cannot happen (known false positives of its value-range
# analysis); they would fail builds of correct code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND VELMORA_WARNINGS -Wno-stringop-overflow -Wno-restrict)
endif()
# The core also refuses a local that hides another local, and implicit conversions that may change
# a value (GCC's -Wshadow also flags a parameter named as the member it sets and scoped enumerators
# named as a type, both harmless, so only the local form is taken).
set(VELMORA_CORE_WARNINGS -Wshadow=local -Wconversion)
set(VELMORA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)

set(VELMORA_TSAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)

function(velmora_target_defaults target)
  target_compile_options(${target} PRIVATE ${VELMORA_WARNINGS})
  if(VELMORA_TSAN)
    target_compile_options(${target} PRIVATE ${VELMORA_TSAN_FLAGS})
    target_link_options(${target} PRIVATE ${VELMORA_TSAN_FLAGS})
  endif()
  if(VELMORA_SANITIZE)
    # The same false positive comes as an array-bounds report on instrumented code (a resize by
    # size() - n becomes a bound near SIZE_MAX); the sanitizers check those accesses at run time.
    target_compile_options(${target} PRIVATE ${VELMORA_SANITIZER_FLAGS}
                           $<$<CXX_COMPILER_ID:GNU>:-Wno-array-bounds>)
    target_link_options(${target} PRIVATE ${VELMORA_SANITIZER_FLAGS})
  endif()
endfunction()

# velmora_include_root(UNIT OUT): a folder of the build that holds only src/UNIT, under its own name,
# so that "UNIT/file.h" is found there and no other folder's headers are.
function(velmora_include_root unit out)
  string(REPLACE "/" "-" root_name ${unit})
  set(root ${CMAKE_BINARY_DIR}/include-roots/${root_name})
  get_filename_component(parent ${root}/${unit} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${unit} ${root}/${unit} SYMBOLIC)
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# velmora_library(NAME [DEPS libs...] [PRIVATE_DEPS libs...]) makes the core library velmora_NAME
# from every .cpp of its src/ folder and its subfolders. Headers are included as "NAME/file.h" from
# an include root that holds this folder alone, so a library sees the headers of exactly the layers
# it links. The core libraries it links follow from its includes (see VelmoraLayers.cmake); DEPS and
# PRIVATE_DEPS name the outside libraries.
function(velmora_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  velmora_include_root(${name} root)
  velmora_layer_links(${name} ${CMAKE_CURRENT_SOURCE_DIR} layers_public layers_private)
  set_property(GLOBAL APPEND PROPERTY VELMORA_CONFIGURED_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY VELMORA_CONFIGURED_LINKS_${name} "${layers_public}|${layers_private}")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # The browser's platform layer is compiled only by the web build (web/CMakeLists.txt).
  list(FILTER sources EXCLUDE REGEX "/src/platform/web/")
  if(sources)
    add_library(velmora_${name} STATIC ${sources})
    target_include_directories(velmora_${name} PUBLIC ${root})
    target_link_libraries(velmora_${name} PUBLIC ${layers_public} ${ARG_DEPS}
                          PRIVATE ${layers_private} ${ARG_PRIVATE_DEPS})
    velmora_target_defaults(velmora_${name})
    target_compile_options(velmora_${name} PRIVATE ${VELMORA_CORE_WARNINGS})
    add_dependencies(velmora_${name} velmora_layers)
  else()
    add_library(velmora_${name} INTERFACE)
    target_include_directories(velmora_${name} INTERFACE ${root})
    target_link_libraries(velmora_${name} INTERFACE ${layers_public} ${ARG_DEPS})
  endif()
endfunction()

# velmora_test(NAME [THREADED] [SOURCES...] [DEPS libs...]) makes one GoogleTest program registered
# with ctest; without SOURCES it takes every *_test.cpp of the current folder. THREADED programs
# test code that runs on more than one thread: make check-tsan runs them (ctest label "threaded").
function(velmora_test name)
  cmake_parse_arguments(ARG "THREADED" "" "SOURCES;DEPS" ${ARGN})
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
  set(properties TIMEOUT 300)
  if(ARG_THREADED)
    list(APPEND properties LABELS threaded)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

# velmora_bench(AREA SOURCES... [DEPS libs...]) makes the program velmora-bench-AREA.
function(velmora_bench area)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(velmora-bench-${area} ${ARG_SOURCES})
  target_link_libraries(velmora-bench-${area} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  velmora_target_defaults(velmora-bench-${area})
  set_property(GLOBAL APPEND PROPERTY VELMORA_BENCHES velmora-bench-${area})
endfunction()
