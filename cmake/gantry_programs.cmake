# Programs on the kit, for Linux and DOS from one definition.
#
#   gantry_add_door(NAME SOURCES file.cpp ...)
#
# builds the native door NAME and, with GANTRY_DOS on, the DOS door NAME.COM
# (NAME upper-cased, in the build's dos/ folder) with the checks every DOS
# program gets: undefined symbols and segments over 64 KiB fail the link, an
# instruction outside the 386's integer set fails the build, and the sizes
# are reported. The door's sources define DoorMain (gantry/door.h); they are
# compiled for this program only, so no other program links them.
#
# The same from a project outside this tree:
#
#   add_subdirectory(path/to/gantry gantry EXCLUDE_FROM_ALL)
#   gantry_add_door(mydoor SOURCES mydoor.cpp)

option(GANTRY_STATIC_PROGRAMS "link the native programs statically" ON)

# A program NAME on the kit: its own sources, the host's process entry and
# LIBRARIES natively; the same sources with the DOS object libraries
# DOS_OBJECTS for DOS, and with the Windows libraries WINDOWS_LIBRARIES
# (windows_programs.cmake) for Windows. The converters are defined with it
# as well.
function(gantry_add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;LIBRARIES;DOS_OBJECTS;WINDOWS_LIBRARIES")
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "gantry_add_program(${name}): no SOURCES")
  endif()
  # A DOS file name: at most 8 letters, digits, "_" or "-".
  if(NOT name MATCHES "^[A-Za-z0-9_-]+$" OR name MATCHES "^.........")
    message(FATAL_ERROR "gantry_add_program(${name}): a program name is 1 to 8 letters, digits, _ or -, "
                        "since the DOS program is NAME.COM")
  endif()
  add_executable(${name} ${ARG_SOURCES} ${GANTRY_ROOT}/platform/host/linux/host_main.cpp)
  target_compile_options(${name} PRIVATE ${GANTRY_KIT_FLAGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} gantry_kit gantry_host)
  # A BBS starts these once per call: linked statically, a run does not pay
  # for loading the C++ library. (The sanitizer build links them dynamically:
  # the sanitizers' run times cannot be linked statically.)
  if(GANTRY_STATIC_PROGRAMS)
    target_link_options(${name} PRIVATE -static)
  endif()
  if(GANTRY_DOS)
    gantry_dos_objects(dos_${name}_main ${ARG_SOURCES})
    gantry_dos_link(${name} ${ARG_DOS_OBJECTS} dos_${name}_main)
  endif()
  if(GANTRY_WINDOWS)
    gantry_windows_program(${name} SOURCES ${ARG_SOURCES} LIBRARIES ${ARG_WINDOWS_LIBRARIES})
  endif()
endfunction()

function(gantry_add_door name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES")
  gantry_add_program(${name} SOURCES ${ARG_SOURCES} LIBRARIES gantry_door DOS_OBJECTS dos_door
                     WINDOWS_LIBRARIES door)
endfunction()
