# The layers of src/ and what each may include. A unit is a folder of src/ (or one of the subfolders
# named here); a file belongs to the longest unit its path starts with, and may include its own unit
# and the units listed for it. This map is the one statement of the dependency arrows: the configure
# step and every build check the includes against it, and each core library links exactly the layers
# its includes use (PUBLIC when a header uses them, PRIVATE when only its .cpp files do).
set(VELMORA_UNITS base platform platform/linux platform/null platform/web render media package scene
    loader player saver app tool)

set(VELMORA_USES_base "")
# An audio output is made here from a front end's choice among the backends.
set(VELMORA_USES_platform base platform/linux platform/null)
set(VELMORA_USES_platform/linux base platform)
set(VELMORA_USES_platform/null base platform)
set(VELMORA_USES_platform/web base platform)
set(VELMORA_USES_render base platform)
set(VELMORA_USES_media base platform render)
# The table file and the sections need only the strings, the display-mode list and the pictures.
set(VELMORA_USES_package base render)
set(VELMORA_USES_scene base platform render media package)
set(VELMORA_USES_loader base platform render media package scene)
# The headless player runs on the null clock and the virtual mode list.
set(VELMORA_USES_player base platform platform/null render media package scene loader)
# Front ends choose the real backends; the screen saver has no Qt, so the desktop may use it and
# not the other way round.
set(VELMORA_USES_saver base platform platform/linux platform/null render media package
    scene loader player)
set(VELMORA_USES_app base platform platform/linux platform/null render media package scene loader
    player saver)
set(VELMORA_USES_tool base platform platform/linux platform/null render media package scene loader
    player)

# Toolkit and device headers stay with the one unit that wraps them.
set(VELMORA_HEADER_OWNERS app platform/linux)
set(VELMORA_OWNED_HEADERS_app "Q[A-Za-z]+>")
set(VELMORA_OWNED_HEADERS_platform/linux "(SDL2?|alsa|X11)/")

# velmora_unit_of(PATH OUT): the unit of a path relative to src/ ("" when it belongs to none).
function(velmora_unit_of path out)
  set(found "")
  foreach(unit IN LISTS VELMORA_UNITS)
    string(LENGTH "${unit}" unit_length)
    string(LENGTH "${found}" found_length)
    if(path MATCHES "^${unit}(/|$)" AND unit_length GREATER found_length)
      set(found ${unit})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# velmora_includes_of(FILE OUT_UNITS OUT_LINES): the units a file includes, and its include lines.
function(velmora_includes_of file out_units out_lines)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  set(units "")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*\"([a-z_]+(/[a-z_]+)*)/[^/\"]+\"")
      velmora_unit_of(${CMAKE_MATCH_1} unit)
      if(unit)
        list(APPEND units ${unit})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES units)
  set(${out_units} "${units}" PARENT_SCOPE)
  set(${out_lines} "${lines}" PARENT_SCOPE)
endfunction()

# velmora_check_layers(SRC_ROOT): stops with every include of SRC_ROOT that the map forbids.
function(velmora_check_layers src_root)
  file(GLOB_RECURSE files RELATIVE ${src_root} ${src_root}/*.h ${src_root}/*.cpp)
  set(failures "")
  foreach(relative IN LISTS files)
    velmora_unit_of(${relative} own)
    if(NOT own)
      continue()
    endif()
    velmora_includes_of(${src_root}/${relative} used lines)
    foreach(unit IN LISTS used)
      list(FIND VELMORA_USES_${own} ${unit} allowed)
      if(NOT unit STREQUAL own AND allowed EQUAL -1)
        list(APPEND failures "src/${relative}: ${own} may not include ${unit}/ (it may use: ${VELMORA_USES_${own}})")
      endif()
    endforeach()
    foreach(owner IN LISTS VELMORA_HEADER_OWNERS)
      foreach(line IN LISTS lines)
        if(line MATCHES "#[ \t]*include[ \t]*<${VELMORA_OWNED_HEADERS_${owner}}"
           AND NOT own STREQUAL owner)
          list(APPEND failures "src/${relative}: ${line} belongs in src/${owner}/ only")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "includes against the layers (see cmake/VelmoraLayers.cmake):\n  ${text}")
  endif()
endfunction()

# velmora_layer_links(UNIT FOLDER OUT_PUBLIC OUT_PRIVATE): the core libraries that the headers of
# FOLDER include, and those that only its .cpp files include.
function(velmora_layer_links unit folder out_public out_private)
  file(GLOB_RECURSE headers ${folder}/*.h)
  file(GLOB_RECURSE sources ${folder}/*.cpp)
  set(public "")
  set(private "")
  foreach(kind IN ITEMS public private)
    set(files ${headers})
    if(kind STREQUAL "private")
      set(files ${sources})
    endif()
    foreach(file IN LISTS files)
      velmora_includes_of(${file} used lines)
      foreach(used_unit IN LISTS used)
        string(REGEX REPLACE "/.*" "" library ${used_unit})
        if(NOT library STREQUAL unit)
          list(APPEND ${kind} velmora_${library})
        endif()
      endforeach()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES public)
  list(REMOVE_DUPLICATES private)
  if(public)
    list(REMOVE_ITEM private ${public})
  endif()
  set(${out_public} "${public}" PARENT_SCOPE)
  set(${out_private} "${private}" PARENT_SCOPE)
endfunction()

# velmora_enforce_layers(SRC_ROOT): checks the includes now, and makes the target velmora_layers
# that checks them again whenever a file changes; every core library builds after it.
function(velmora_enforce_layers src_root)
  velmora_check_layers(${src_root})
  file(GLOB_RECURSE layered_files CONFIGURE_DEPENDS ${src_root}/*.h ${src_root}/*.cpp)
  set(links ${CMAKE_BINARY_DIR}/layer-links.cmake)
  set(stamp ${CMAKE_BINARY_DIR}/layers.stamp)
  add_custom_command(OUTPUT ${stamp}
                     COMMAND ${CMAKE_COMMAND} -DSRC=${src_root} -DLINKS=${links}
                             -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckLayers.cmake
                     COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
                     DEPENDS ${layered_files} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckLayers.cmake
                             ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/VelmoraLayers.cmake
                     COMMENT "Checking the includes against the layers")
  add_custom_target(velmora_layers ALL DEPENDS ${stamp})
endfunction()

# velmora_record_layer_links(): writes what each core library was configured to link, for the
# build's check that its includes still agree; once every library is made.
function(velmora_record_layer_links)
  get_property(configured GLOBAL PROPERTY VELMORA_CONFIGURED_LIBRARIES)
  set(text "set(VELMORA_CONFIGURED_LIBRARIES \"${configured}\")\n")
  foreach(name IN LISTS configured)
    get_property(links GLOBAL PROPERTY VELMORA_CONFIGURED_LINKS_${name})
    string(APPEND text "set(VELMORA_CONFIGURED_LINKS_${name} \"${links}\")\n")
  endforeach()
  set(links_file ${CMAKE_BINARY_DIR}/layer-links.cmake)
  file(CONFIGURE OUTPUT ${links_file} CONTENT "${text}" @ONLY)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${links_file})
endfunction()
