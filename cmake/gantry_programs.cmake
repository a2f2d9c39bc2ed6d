# Programs on the kit, for Linux, DOS and Windows from one definition.
#
#   gantry_add_door(NAME SOURCES file.cpp ...)
#
# builds the native door NAME and, with GANTRY_DOS on, the DOS door NAME.COM
# (NAME upper-cased, in the build's dos/ folder) with the checks every DOS
# program gets: undefined symbols fail the link, an instruction outside the
# 386's integer set fails the build, and the sizes are reported. A door too
# big for a .COM (a segment over 64 KiB, a file over the .COM limit) is made
# the 32-bit protected-mode DOS program NAME.EXE in its place, and so is any
# door that says PROTECTED_MODE (platform/dos32, README "Doors of any size").
# With GANTRY_WINDOWS on, the Windows door NAME.EXE comes too, in the build's
# windows/ folder apart from the DOS programs (a 64-bit console program,
# linked statically, see windows_programs.cmake). The door's sources define
# DoorMain (gantry/door.h); they are
# compiled for this program only, so no other program links them.
#
# The same from a project outside this tree:
#
#   add_subdirectory(path/to/gantry gantry EXCLUDE_FROM_ALL)
#   gantry_add_door(mydoor SOURCES mydoor.cpp)
#
# Every program of this tree is defined the same way. One that is no door
# (the converters, the DOS test and benchmark programs) defines ProgramMain
# itself and names what it links in place of the door layer: LIBRARIES
# natively, the object libraries DOS_OBJECTS for DOS, the Windows libraries
# WINDOWS_LIBRARIES for Windows (a program that names none has no Windows
# build). DOS_ONLY builds only
# the DOS program; ALWAYS_PACKED packs it whatever its size; PROFILED links
# the instruction profiler in front of it and leaves it out of the default
# build (see gantry_dos_link).

option(GANTRY_STATIC_PROGRAMS "link the native programs statically" ON)

function(gantry_add_door name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "DOS_ONLY;ALWAYS_PACKED;PROFILED;PROTECTED_MODE" ""
                        "SOURCES;LIBRARIES;DOS_OBJECTS;WINDOWS_LIBRARIES")
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "gantry_add_door(${name}): no SOURCES")
  endif()
  # A DOS file name: at most 8 letters, digits, "_" or "-".
  if(NOT name MATCHES "^[A-Za-z0-9_-]+$" OR name MATCHES "^.........")
    message(FATAL_ERROR "gantry_add_door(${name}): a program name is 1 to 8 letters, digits, _ or -, "
                        "since the DOS program is NAME.COM")
  endif()
  if(NOT ARG_LIBRARIES AND NOT ARG_DOS_OBJECTS)
    set(ARG_LIBRARIES gantry_door)
    set(ARG_DOS_OBJECTS dos_door)
    set(ARG_WINDOWS_LIBRARIES door)
  endif()
  if(NOT ARG_DOS_ONLY)
    add_executable(${name} ${ARG_SOURCES} ${GANTRY_ROOT}/platform/host/linux/host_main.cpp)
    target_compile_options(${name} PRIVATE ${GANTRY_KIT_FLAGS})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} gantry_kit gantry_host)
    # A BBS starts these once per call: linked statically, a run does not pay
    # for loading the C++ library. (The sanitizer build links them dynamically:
    # the sanitizers' run times cannot be linked statically.)
    if(GANTRY_STATIC_PROGRAMS)
      target_link_options(${name} PRIVATE -static)
    endif()
  endif()
  if(GANTRY_DOS AND ARG_PROTECTED_MODE)
    gantry_dos32_objects(dos32_${name}_main ${ARG_SOURCES})
    gantry_dos32_link(${name} dos32_door dos32_${name}_main)
  elseif(GANTRY_DOS)
    set(link_options)
    # A door that does not fit a .COM becomes the protected-mode .EXE.
    if(ARG_DOS_OBJECTS STREQUAL "dos_door" AND NOT ARG_PROFILED)
      gantry_dos32_objects(dos32_${name}_main ${ARG_SOURCES})
      list(APPEND link_options EXE_OBJECTS dos32_door dos32_${name}_main)
    endif()
    if(ARG_ALWAYS_PACKED)
      list(APPEND link_options ALWAYS_PACKED)
    endif()
    gantry_dos_objects(dos_${name}_main ${ARG_SOURCES})
    if(ARG_PROFILED)
      list(APPEND link_options PROFILED)
      set_target_properties(dos_${name}_main PROPERTIES EXCLUDE_FROM_ALL TRUE)
    endif()
    gantry_dos_link(${name} ${ARG_DOS_OBJECTS} dos_${name}_main ${link_options})
  endif()
  if(GANTRY_WINDOWS AND ARG_WINDOWS_LIBRARIES AND NOT ARG_DOS_ONLY)
    gantry_windows_program(${name} SOURCES ${ARG_SOURCES} LIBRARIES ${ARG_WINDOWS_LIBRARIES})
  endif()
endfunction()
