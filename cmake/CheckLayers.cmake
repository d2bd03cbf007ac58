# cmake -DSRC=<src folder> [-DLINKS=<file> -DSTAMP=<file>] -P CheckLayers.cmake
# Fails when a file of SRC includes a layer that cmake/VelmoraLayers.cmake does not allow it. With
# LINKS (written by the configure step), also fails when the layers a core library includes are no
# longer the ones it was configured to link, and touches the configure dependency LINKS so that the
# next build configures again.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/VelmoraLayers.cmake)
velmora_check_layers(${SRC})
if(LINKS)
  include(${LINKS})
  foreach(name IN LISTS VELMORA_CONFIGURED_LIBRARIES)
    velmora_layer_links(${name} ${SRC}/${name} public private)
    if(NOT "${public}|${private}" STREQUAL "${VELMORA_CONFIGURED_LINKS_${name}}")
      file(TOUCH ${LINKS})
      message(FATAL_ERROR "src/${name} now includes other layers than when the build was configured "
                          "(${public}|${private}); build again to configure with them")
    endif()
  endforeach()
endif()
