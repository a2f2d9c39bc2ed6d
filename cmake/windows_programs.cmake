# The Windows programs: every kit, program and platform source compiled a
# second time by Debian's MinGW-w64 (x86_64-w64-mingw32-g++) for 64-bit
# Windows, the platform being the emulated PC of platform/host over
# platform/host/windows, and each program linked statically into a console
# program NAME.EXE in the build's windows/ folder. CMake takes one C++
# compiler per build, so the cross compiler runs from custom commands, each
# with the dependency file it writes (a header change rebuilds what includes
# it). check_windows_executable.py fails the build on a program that needs a
# DLL Windows does not have.
option(GANTRY_WINDOWS "build the Windows programs (needs g++-mingw-w64-x86-64)" ON)
if(NOT GANTRY_WINDOWS)
  return()
endif()

find_program(GANTRY_MINGW_CXX NAMES x86_64-w64-mingw32-g++ REQUIRED)
find_program(GANTRY_MINGW_AR NAMES x86_64-w64-mingw32-ar REQUIRED)
find_program(GANTRY_MINGW_OBJDUMP NAMES x86_64-w64-mingw32-objdump REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(GANTRY_WINDOWS_PYTHON ${Python3_EXECUTABLE} CACHE INTERNAL "")
set(GANTRY_WINDOWS_OUTPUT_DIR ${CMAKE_BINARY_DIR}/windows CACHE INTERNAL "where the Windows programs land")
set(GANTRY_WINDOWS_CHECK ${GANTRY_ROOT}/cmake/check_windows_executable.py CACHE INTERNAL "")
set(GANTRY_WINDOWS_COMMON_FLAGS -std=c++17 -O2 -Wall -Wextra -Werror -I${GANTRY_ROOT} -I${GANTRY_ROOT}/include
    CACHE INTERNAL "")
# Kit and program code is freestanding C++ here as on the other targets.
set(GANTRY_WINDOWS_KIT_FLAGS ${GANTRY_WINDOWS_COMMON_FLAGS} -fno-exceptions -fno-rtti -Wno-unused-parameter
    CACHE INTERNAL "compiler flags of kit and program code for Windows")
set(GANTRY_WINDOWS_HOST_FLAGS ${GANTRY_WINDOWS_COMMON_FLAGS} CACHE INTERNAL "")
# The system DLLs every Windows has; -static links the C++ and GCC run times in.
set(GANTRY_WINDOWS_SYSTEM_LIBRARIES -lws2_32 -lwinmm CACHE INTERNAL "")

# Compiles SOURCES with FLAGS (a variable's name) into objects under the
# current binary folder's windows/TARGET/, and sets OUT to their paths. An
# object is named after its source and a hash of the source's path, so two
# sources of one name in different folders do not collide.
function(gantry_windows_objects out target flags_variable)
  set(objects)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/windows/${target})
  foreach(source ${ARGN})
    get_filename_component(source ${source} ABSOLUTE)
    get_filename_component(base ${source} NAME_WE)
    string(MD5 hash ${source})
    string(SUBSTRING ${hash} 0 8 hash)
    set(object ${CMAKE_CURRENT_BINARY_DIR}/windows/${target}/${base}-${hash}.obj)
    add_custom_command(OUTPUT ${object}
      COMMAND ${GANTRY_MINGW_CXX} ${${flags_variable}} -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source}
      DEPFILE ${object}.d
      COMMENT "Windows ${base}.cpp" VERBATIM COMMAND_EXPAND_LISTS)
    list(APPEND objects ${object})
  endforeach()
  set(${out} ${objects} PARENT_SCOPE)
endfunction()

# A static library for the Windows programs, made by the target windows_NAME
# (its file in GANTRY_WINDOWS_LIBRARY_<NAME>).
function(gantry_windows_library name flags_variable)
  gantry_windows_objects(objects ${name} ${flags_variable} ${ARGN})
  set(library ${CMAKE_CURRENT_BINARY_DIR}/windows/lib${name}.a)
  add_custom_command(OUTPUT ${library}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${library}
    COMMAND ${GANTRY_MINGW_AR} qcs ${library} ${objects}
    DEPENDS ${objects}
    COMMENT "Windows library ${name}" VERBATIM)
  add_custom_target(windows_${name} DEPENDS ${library})
  set(GANTRY_WINDOWS_LIBRARY_${name} ${library} CACHE INTERNAL "")
endfunction()

gantry_windows_library(kit GANTRY_WINDOWS_KIT_FLAGS ${KIT_SOURCES})
gantry_windows_library(door GANTRY_WINDOWS_KIT_FLAGS ${DOOR_SOURCES})
gantry_windows_library(converters GANTRY_WINDOWS_KIT_FLAGS ${CONVERTER_SOURCES})
file(GLOB WINDOWS_HOST_SOURCES CONFIGURE_DEPENDS ${GANTRY_ROOT}/platform/host/windows/*.cpp)
gantry_windows_library(host GANTRY_WINDOWS_HOST_FLAGS ${WINDOWS_HOST_SOURCES} ${HOST_PC_SOURCES}
                       ${PLATFORM_COMMON_SOURCES})

# NAME.EXE from the program's own SOURCES and the libraries LIBRARIES (of
# kit, door, converters: gantry_windows_library's names), with the host and
# the kit, in GANTRY_WINDOWS_OUTPUT_DIR; made by the target windows_NAME in
# the default build.
function(gantry_windows_program name)
  cmake_parse_arguments(PARSE_ARGV 1 WIN "" "" "SOURCES;LIBRARIES")
  string(TOUPPER ${name} upper)
  # The include folders the program's native target has (a door's own, set
  # on it after this call) hold for its Windows objects too.
  set(program_flags ${GANTRY_WINDOWS_KIT_FLAGS})
  if(TARGET ${name})
    set(folders "$<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>")
    list(APPEND program_flags "$<$<BOOL:${folders}>:-I$<JOIN:${folders},$<SEMICOLON>-I>>")
  endif()
  gantry_windows_objects(objects program_${name} program_flags ${WIN_SOURCES})
  set(libraries)
  set(library_targets)
  foreach(library ${WIN_LIBRARIES} kit host)
    list(APPEND libraries ${GANTRY_WINDOWS_LIBRARY_${library}})
    list(APPEND library_targets windows_${library})
  endforeach()
  set(exe ${GANTRY_WINDOWS_OUTPUT_DIR}/${upper}.EXE)
  add_custom_command(OUTPUT ${exe}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GANTRY_WINDOWS_OUTPUT_DIR}
    COMMAND ${GANTRY_MINGW_CXX} -static -s -o ${exe} ${objects} -Wl,--start-group ${libraries} -Wl,--end-group
            ${GANTRY_WINDOWS_SYSTEM_LIBRARIES}
    COMMAND ${GANTRY_WINDOWS_PYTHON} ${GANTRY_WINDOWS_CHECK} ${GANTRY_MINGW_OBJDUMP} ${exe}
    DEPENDS ${objects} ${libraries} ${GANTRY_WINDOWS_CHECK}
    COMMENT "Windows link ${upper}.EXE" VERBATIM COMMAND_EXPAND_LISTS)
  add_custom_target(windows_${name} ALL DEPENDS ${exe})
  add_dependencies(windows_${name} ${library_targets})
endfunction()
