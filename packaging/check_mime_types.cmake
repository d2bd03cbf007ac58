# Registers the Work file types beside the desktop's own database in a private data folder, as an
# installed package is, and asks it what each file is: real Works by their names and by their
# content alone, and other programs' files that share the extensions, which must not become Works.
# Arguments: XML (our types), SYSTEM_XML (the desktop's types), TOOL (velmora-tool), DEMO (the
# demo's description, packed here into each kind of Work), TMP (a scratch folder).
file(REMOVE_RECURSE ${TMP})
file(MAKE_DIRECTORY ${TMP}/data/mime/packages ${TMP}/files)
file(COPY ${XML} ${SYSTEM_XML} DESTINATION ${TMP}/data/mime/packages)
execute_process(COMMAND update-mime-database ${TMP}/data/mime RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "update-mime-database failed")
endif()

get_filename_component(demo_dir ${DEMO} DIRECTORY)
foreach(kind spv sav scr)
  execute_process(COMMAND ${TOOL} pack ${DEMO} -o ${TMP}/files/demo.${kind} RESULT_VARIABLE rc
                  WORKING_DIRECTORY ${demo_dir})
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "velmora-tool pack could not write demo.${kind}")
  endif()
endforeach()
file(COPY_FILE ${TMP}/files/demo.spv ${TMP}/files/package.bin)
file(COPY_FILE ${TMP}/files/demo.sav ${TMP}/files/table.bin)
string(ASCII 3 4 zip_tail)
file(WRITE ${TMP}/files/statistics.sav "$FL2@(#) SPSS DATA FILE")
file(WRITE ${TMP}/files/game.sav "saved game: level 3, 120 coins\n")
file(WRITE ${TMP}/files/output.spv "PK${zip_tail}an archive of another program")
file(WRITE ${TMP}/files/program "MZ a Windows program without a Work behind it")

# The desktop's database only: no user folder of this machine may decide the answer.
set(ENV{XDG_DATA_HOME} ${TMP}/data)
set(ENV{XDG_DATA_DIRS} ${TMP}/data)
# name=type, or name!=type for a type the file must not get.
foreach(case "demo.spv=application/x-velmora-work-spv" "package.bin=application/x-velmora-work-spv"
             "demo.sav=application/x-velmora-work-sav" "table.bin=application/x-velmora-work-sav"
             "demo.scr=application/x-velmora-work-scr" "statistics.sav=application/x-spss-sav"
             "game.sav!=application/x-velmora-work-sav" "output.spv!=application/x-velmora-work-spv"
             "program=application/x-ms-dos-executable")
  string(REGEX MATCH "^([^!=]+)(!?=)(.+)$" parsed "${case}")
  set(name ${CMAKE_MATCH_1})
  set(relation ${CMAKE_MATCH_2})
  set(expected ${CMAKE_MATCH_3})
  execute_process(COMMAND gio info -a standard::content-type ${TMP}/files/${name}
                  OUTPUT_VARIABLE info RESULT_VARIABLE rc)
  string(REGEX MATCH "standard::content-type: ([^\n]+)" found "${info}")
  set(type "${CMAKE_MATCH_1}")
  if(NOT rc EQUAL 0 OR type STREQUAL "")
    message(FATAL_ERROR "${name}: gio gave no type")
  elseif(relation STREQUAL "=" AND NOT type STREQUAL expected)
    message(SEND_ERROR "${name}: ${type}, expected ${expected}")
  elseif(relation STREQUAL "!=" AND type STREQUAL expected)
    message(SEND_ERROR "${name}: claimed as ${type}")
  else()
    message(STATUS "${name}: ${type}")
  endif()
endforeach()
