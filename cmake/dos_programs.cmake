# The DOS programs: every kit, program and platform source compiled for
# 16-bit real mode by the same g++ (-m16), as CMake object libraries so that
# header changes rebuild them under every generator, then linked once per
# program by ld with platform/dos/com.ld into a small-model .COM file.
#
# The processor is the 80386: g++ -m16 emits 32-bit operations with size
# prefixes, which need a 386, and -march=i386 keeps out everything later
# (cmov, bswap, SSE). check_dos_executable.py disassembles each program and
# fails the build on any instruction the 386 lacks.
option(GANTRY_DOS "build the DOS programs" ON)
if(NOT GANTRY_DOS)
  return()
endif()

set(CMAKE_ASM_COMPILER ${CMAKE_CXX_COMPILER})
enable_language(ASM)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(GANTRY_PYTHON ${Python3_EXECUTABLE} CACHE INTERNAL "the Python of the DOS build's scripts")
find_program(GANTRY_OBJCOPY NAMES objcopy REQUIRED)

set(DOS_PROCESSOR i386 CACHE INTERNAL "the processor of the DOS programs")
set(GANTRY_DOS_CXX_FLAGS -m16 -march=${DOS_PROCESSOR} -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic
    -fno-asynchronous-unwind-tables -fno-threadsafe-statics -fno-stack-protector
    -fomit-frame-pointer -mpreferred-stack-boundary=2 -mregparm=3 -mstringop-strategy=rep_4byte
    -ffunction-sections -fdata-sections -Wall -Wextra -Wno-unused-parameter -Werror
    CACHE INTERNAL "compiler flags of every DOS object")

# Objects for DOS, compiled for link-time optimisation (whole-program -Os
# takes about a tenth off the code). The build type's flags come first, so
# -Os wins over them.
function(gantry_dos_objects name)
  add_library(${name} OBJECT ${ARGN})
  # The standard of this tree, also when a door project outside it calls this.
  set_target_properties(${name} PROPERTIES CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF)
  target_include_directories(${name} PRIVATE ${GANTRY_ROOT} ${GANTRY_ROOT}/include)
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${GANTRY_DOS_CXX_FLAGS} -flto>
                         $<$<COMPILE_LANGUAGE:ASM>:-m16 -march=${DOS_PROCESSOR}>)
endfunction()

file(GLOB DOS_PLATFORM_SOURCES CONFIGURE_DEPENDS
  ${GANTRY_ROOT}/platform/dos/*.cpp ${GANTRY_ROOT}/platform/dos/*.S)
# The unpacking stub is a program of its own, in front of each packed one.
list(FILTER DOS_PLATFORM_SOURCES EXCLUDE REGEX ".*/unpack_stub\\.S$")
# The memory functions must not be compiled into calls of themselves, and
# stay out of link-time optimisation: the compiler's own calls to them are
# made after it.
set_source_files_properties(${GANTRY_ROOT}/platform/dos/c_library.cpp PROPERTIES
  COMPILE_OPTIONS "-fno-builtin;-fno-tree-loop-distribute-patterns;-fno-lto")
gantry_dos_objects(dos_kit ${KIT_SOURCES})
gantry_dos_objects(dos_platform ${DOS_PLATFORM_SOURCES} ${PLATFORM_COMMON_SOURCES})
gantry_dos_objects(dos_converters ${CONVERTER_SOURCES})
gantry_dos_objects(dos_door ${DOOR_SOURCES})

# Kept in the cache, so gantry_dos_link sees them when a project that adds
# this tree with add_subdirectory calls it from its own folders.
set(GANTRY_DOS_LINKER_SCRIPT ${GANTRY_ROOT}/platform/dos/com.ld CACHE INTERNAL "")
set(GANTRY_DOS_OUTPUT_DIR ${CMAKE_BINARY_DIR}/dos CACHE INTERNAL "where the DOS programs land")
set(GANTRY_DOS_CHECK ${GANTRY_ROOT}/cmake/check_dos_executable.py CACHE INTERNAL "")
set(GANTRY_DOS_PACK ${GANTRY_ROOT}/cmake/pack_dos_com.py CACHE INTERNAL "")
set(GANTRY_DOS_DOOR_LINK ${GANTRY_ROOT}/cmake/dos_door_link.py CACHE INTERNAL "")
set(DOS_OUTPUT_DIR ${GANTRY_DOS_OUTPUT_DIR})
set(DOS_PACK ${GANTRY_DOS_PACK})

# The unpacking stub at the head of every packed program, checked for the
# processor like the programs.
set(DOS_STUB_SOURCE ${GANTRY_ROOT}/platform/dos/unpack_stub.S)
set(GANTRY_DOS_STUB ${DOS_OUTPUT_DIR}/unpack_stub.bin CACHE INTERNAL "")
set(DOS_STUB ${GANTRY_DOS_STUB})
add_custom_command(OUTPUT ${DOS_STUB}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DOS_OUTPUT_DIR}
  COMMAND ${CMAKE_CXX_COMPILER} -m16 -march=${DOS_PROCESSOR} -nostdlib -static
          -Wl,-m,elf_i386,-Ttext=0x100,-e,_start,--build-id=none -o ${DOS_OUTPUT_DIR}/unpack_stub.elf ${DOS_STUB_SOURCE}
  COMMAND ${GANTRY_OBJCOPY} -O binary -j .text ${DOS_OUTPUT_DIR}/unpack_stub.elf ${DOS_STUB}
  COMMAND ${Python3_EXECUTABLE} ${GANTRY_DOS_CHECK} --instructions ${DOS_OUTPUT_DIR}/unpack_stub.elf
  DEPENDS ${DOS_STUB_SOURCE} ${GANTRY_DOS_CHECK}
  COMMENT "DOS unpacking stub" VERBATIM)
# A target of its own, so that programs linked from other folders (the
# benchmark's, the tests' probe) wait for it: a file made by a custom command
# is known only to targets of the folder that makes it.
add_custom_target(dos_unpack_stub DEPENDS ${DOS_STUB})

# A DOS program NAME from object libraries, linked by g++ (for link-time
# optimisation) with no start files or libraries: the linker fails on an
# undefined symbol, and the linker script's assertions on a segment over
# 64 KiB. The file on disk is the program image when the image is under
# 48 KiB, otherwise (and always with ALWAYS_PACKED) the image packed: an
# unpacking stub and the program compressed, unpacked in memory before it
# starts, so what runs is the same image either way. Then the check: the 386
# instruction set, the .COM limit, the sizes reported. The platform and the
# kit come first; the other arguments are the program's own object libraries
# (a door adds dos_door and its sources). PROFILED links the instruction
# profiler (object library dos_profiler, bench/dos_profile.s) in front of the
# start-up code and leaves the program out of the default build. With
# EXE_OBJECTS (the program's 32-bit object libraries) a program that does
# not fit a .COM is made the protected-mode NAME.EXE instead
# (cmake/dos_door_link.py runs both ways and keeps the one that applies).
function(gantry_dos_link name)
  cmake_parse_arguments(PARSE_ARGV 1 DOS "ALWAYS_PACKED;PROFILED" "" "EXE_OBJECTS")
  string(TOUPPER ${name} upper)
  set(pack_options)
  if(DOS_ALWAYS_PACKED)
    set(pack_options --always)
  endif()
  set(objects dos_platform dos_kit ${DOS_UNPARSED_ARGUMENTS})
  set(in_all ALL)
  if(DOS_PROFILED)
    set(objects dos_profiler ${objects})
    set(in_all)
  endif()
  set(object_files)
  foreach(library ${objects})
    list(APPEND object_files $<TARGET_OBJECTS:${library}>)
  endforeach()
  set(elf ${GANTRY_DOS_OUTPUT_DIR}/${upper}.elf)
  set(image ${GANTRY_DOS_OUTPUT_DIR}/${upper}.IMG)
  set(com ${GANTRY_DOS_OUTPUT_DIR}/${upper}.COM)
  set(report ${GANTRY_DOS_OUTPUT_DIR}/${upper}.sizes)
  set(link ${CMAKE_CXX_COMPILER} ${GANTRY_DOS_CXX_FLAGS} -flto -nostdlib -static
      -Wl,-m,elf_i386,--no-check-sections,--no-warn-rwx-segments,--build-id=none,--gc-sections
      -Wl,-T,${GANTRY_DOS_LINKER_SCRIPT},-Map=${GANTRY_DOS_OUTPUT_DIR}/${upper}.map -o ${elf}
      ${object_files})
  set(to_image ${GANTRY_OBJCOPY} -O binary ${elf} ${image})
  set(pack ${GANTRY_PYTHON} ${GANTRY_DOS_PACK} ${pack_options} ${GANTRY_DOS_STUB} ${image} ${com})
  set(check ${GANTRY_PYTHON} ${GANTRY_DOS_CHECK} ${elf} ${image} ${com} ${report})
  set(depends ${objects} ${object_files}
      ${GANTRY_DOS_LINKER_SCRIPT} ${GANTRY_DOS_CHECK} ${GANTRY_DOS_PACK} ${GANTRY_DOS_STUB})
  if(NOT DOS_EXE_OBJECTS)
    add_custom_command(OUTPUT ${com} ${report}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${GANTRY_DOS_OUTPUT_DIR}
      COMMAND ${link}
      COMMAND ${to_image}
      COMMAND ${pack}
      COMMAND ${check}
      DEPENDS ${depends}
      COMMENT "DOS link ${upper}.COM" VERBATIM COMMAND_EXPAND_LISTS)
    add_custom_target(dos_${name} ${in_all} DEPENDS ${com})
  else()
    set(way ${GANTRY_DOS_OUTPUT_DIR}/${upper}.way)
    add_custom_command(OUTPUT ${way}
      BYPRODUCTS ${com} ${report}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${GANTRY_DOS_OUTPUT_DIR}
      COMMAND ${GANTRY_PYTHON} ${GANTRY_DOS_DOOR_LINK} com ${way} ${com} -- ${link} --then ${to_image} --then ${pack}
              --then ${check}
      DEPENDS ${depends} ${GANTRY_DOS_DOOR_LINK}
      COMMENT "DOS link ${upper}.COM" VERBATIM COMMAND_EXPAND_LISTS)
    gantry_dos32_exe_command(${name} ${way} exe_stamp ${DOS_EXE_OBJECTS})
    add_custom_target(dos_${name} ${in_all} DEPENDS ${way} ${exe_stamp})
    add_dependencies(dos_${name} dos32_loader)
  endif()
  add_dependencies(dos_${name} dos_unpack_stub)
endfunction()

# A small .COM helper from one file of plain 16-bit assembly, assembled and
# linked at 100h with no kit, C library or checks: ${CMAKE_BINARY_DIR}/dos/
# FILE, made by the target TARGET in the default build.
function(gantry_dos_assembly_com target file source comment)
  find_program(GANTRY_AS NAMES as REQUIRED)
  find_program(GANTRY_LD NAMES ld REQUIRED)
  set(output ${CMAKE_BINARY_DIR}/dos/${file})
  get_filename_component(base ${source} NAME_WE)
  set(object ${CMAKE_CURRENT_BINARY_DIR}/${base}.o)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dos
    COMMAND ${GANTRY_AS} --32 -o ${object} ${source}
    COMMAND ${GANTRY_LD} -m elf_i386 -Ttext 0x100 --oformat binary -o ${output} ${object}
    DEPENDS ${source}
    COMMENT "${comment} ${file}" VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()
