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
find_program(GANTRY_OBJCOPY NAMES objcopy REQUIRED)

set(DOS_PROCESSOR i386)
set(DOS_CXX_FLAGS -m16 -march=${DOS_PROCESSOR} -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic
    -fno-asynchronous-unwind-tables -fno-threadsafe-statics -fno-stack-protector
    -fomit-frame-pointer -mpreferred-stack-boundary=2 -mregparm=3 -mstringop-strategy=rep_4byte
    -ffunction-sections -fdata-sections -Wall -Wextra -Wno-unused-parameter -Werror)

# Objects for DOS, compiled for link-time optimisation (whole-program -Os
# takes about a tenth off the code). The build type's flags come first, so
# -Os wins over them.
function(gantry_dos_objects name)
  add_library(${name} OBJECT ${ARGN})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${DOS_CXX_FLAGS} -flto>
                         $<$<COMPILE_LANGUAGE:ASM>:-m16 -march=${DOS_PROCESSOR}>)
endfunction()

file(GLOB DOS_PLATFORM_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/platform/dos/*.cpp ${CMAKE_SOURCE_DIR}/platform/dos/*.S)
# The unpacking stub is a program of its own, in front of each packed one.
list(FILTER DOS_PLATFORM_SOURCES EXCLUDE REGEX ".*/unpack_stub\\.S$")
# The memory functions must not be compiled into calls of themselves, and
# stay out of link-time optimisation: the compiler's own calls to them are
# made after it.
set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/dos/c_library.cpp PROPERTIES
  COMPILE_OPTIONS "-fno-builtin;-fno-tree-loop-distribute-patterns;-fno-lto")
gantry_dos_objects(dos_kit ${KIT_SOURCES})
gantry_dos_objects(dos_platform ${DOS_PLATFORM_SOURCES} ${PLATFORM_COMMON_SOURCES})
gantry_dos_objects(dos_converters ${CONVERTER_SOURCES})

set(DOS_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/platform/dos/com.ld)
set(DOS_OUTPUT_DIR ${CMAKE_BINARY_DIR}/dos)
set(DOS_PROGRAMS)
set(DOS_CHECK ${CMAKE_SOURCE_DIR}/cmake/check_dos_executable.py)
set(DOS_PACK ${CMAKE_SOURCE_DIR}/cmake/pack_dos_com.py)

# The unpacking stub at the head of every packed program, checked for the
# processor like the programs.
set(DOS_STUB_SOURCE ${CMAKE_SOURCE_DIR}/platform/dos/unpack_stub.S)
set(DOS_STUB ${DOS_OUTPUT_DIR}/unpack_stub.bin)
add_custom_command(OUTPUT ${DOS_STUB}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DOS_OUTPUT_DIR}
  COMMAND ${CMAKE_CXX_COMPILER} -m16 -march=${DOS_PROCESSOR} -nostdlib -static
          -Wl,-m,elf_i386,-Ttext=0x100,-e,_start,--build-id=none -o ${DOS_OUTPUT_DIR}/unpack_stub.elf ${DOS_STUB_SOURCE}
  COMMAND ${GANTRY_OBJCOPY} -O binary -j .text ${DOS_OUTPUT_DIR}/unpack_stub.elf ${DOS_STUB}
  COMMAND ${Python3_EXECUTABLE} ${DOS_CHECK} --instructions ${DOS_OUTPUT_DIR}/unpack_stub.elf
  DEPENDS ${DOS_STUB_SOURCE} ${DOS_CHECK}
  COMMENT "DOS unpacking stub" VERBATIM)
# A target of its own, so that programs linked from other folders (the
# benchmark's, the tests' probe) wait for it: a file made by a custom command
# is known only to targets of the folder that makes it.
add_custom_target(dos_unpack_stub DEPENDS ${DOS_STUB})

# A DOS program NAME from its main source, linked by g++ (for link-time
# optimisation) with no start files or libraries: the linker fails on an
# undefined symbol, and the linker script's assertions on a segment over
# 64 KiB. The file on disk is the program image when the image is under
# 48 KiB, otherwise (and always with ALWAYS_PACKED) the image packed: an
# unpacking stub and the program compressed, unpacked in memory before it
# starts, so what runs is the same image either way. PROFILED links the
# instruction profiler (object library dos_profiler, bench/dos_profile.s)
# in front of the start-up code and leaves the program out of the default
# build.
function(gantry_dos_program name main_source)
  cmake_parse_arguments(PARSE_ARGV 2 DOS "ALWAYS_PACKED;PROFILED" "" "")
  set(pack_options)
  if(DOS_ALWAYS_PACKED)
    set(pack_options --always)
  endif()
  set(first_objects)
  set(first_libraries)
  set(in_all ALL)
  if(DOS_PROFILED)
    set(first_objects $<TARGET_OBJECTS:dos_profiler>)
    set(first_libraries dos_profiler)
    set(in_all)
  endif()
  string(TOUPPER ${name} upper)
  gantry_dos_objects(dos_${name}_main ${main_source})
  if(DOS_PROFILED)
    set_target_properties(dos_${name}_main PROPERTIES EXCLUDE_FROM_ALL TRUE)
  endif()
  set(elf ${DOS_OUTPUT_DIR}/${upper}.elf)
  set(image ${DOS_OUTPUT_DIR}/${upper}.IMG)
  set(com ${DOS_OUTPUT_DIR}/${upper}.COM)
  set(report ${DOS_OUTPUT_DIR}/${upper}.sizes)
  add_custom_command(OUTPUT ${com} ${report}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DOS_OUTPUT_DIR}
    COMMAND ${CMAKE_CXX_COMPILER} ${DOS_CXX_FLAGS} -flto -nostdlib -static
            -Wl,-m,elf_i386,--no-check-sections,--no-warn-rwx-segments,--build-id=none,--gc-sections
            -Wl,-T,${DOS_LINKER_SCRIPT},-Map=${DOS_OUTPUT_DIR}/${upper}.map -o ${elf} ${first_objects}
            $<TARGET_OBJECTS:dos_platform> $<TARGET_OBJECTS:dos_kit>
            $<TARGET_OBJECTS:dos_converters> $<TARGET_OBJECTS:dos_${name}_main>
    COMMAND ${GANTRY_OBJCOPY} -O binary ${elf} ${image}
    COMMAND ${Python3_EXECUTABLE} ${DOS_PACK} ${pack_options} ${DOS_STUB} ${image} ${com}
    COMMAND ${Python3_EXECUTABLE} ${DOS_CHECK} ${elf} ${image} ${com} ${report}
    DEPENDS dos_platform dos_kit dos_converters dos_${name}_main ${first_libraries} ${first_objects}
            $<TARGET_OBJECTS:dos_platform> $<TARGET_OBJECTS:dos_kit>
            $<TARGET_OBJECTS:dos_converters> $<TARGET_OBJECTS:dos_${name}_main>
            ${DOS_LINKER_SCRIPT} ${DOS_CHECK} ${DOS_PACK} ${DOS_STUB}
    COMMENT "DOS link ${upper}.COM" VERBATIM COMMAND_EXPAND_LISTS)
  add_custom_target(dos_${name} ${in_all} DEPENDS ${com})
  add_dependencies(dos_${name} dos_unpack_stub)
  set(DOS_PROGRAMS ${DOS_PROGRAMS} ${com} PARENT_SCOPE)
endfunction()

gantry_dos_program(dropshim ${CMAKE_SOURCE_DIR}/programs/dropshim/dropshim.cpp)
gantry_dos_program(dropinfo ${CMAKE_SOURCE_DIR}/programs/dropinfo/dropinfo.cpp)
add_custom_target(dos_programs ALL)
add_dependencies(dos_programs dos_dropshim dos_dropinfo)

# The release archive for sysops: both programs, README.TXT and FILE_ID.DIZ
# (text files with DOS line ends), made by zip.
find_program(GANTRY_ZIP NAMES zip)
set(DOS_RELEASE_DIR ${CMAKE_SOURCE_DIR}/platform/dos/release)
set(DOS_STAGE_DIR ${DOS_OUTPUT_DIR}/release)
set(DOS_RELEASE_ARCHIVE ${DOS_OUTPUT_DIR}/DROPS262.ZIP)
set(DOS_LINE_ENDS ${CMAKE_SOURCE_DIR}/cmake/dos_text_file.py)
if(GANTRY_ZIP)
  add_custom_command(OUTPUT ${DOS_RELEASE_ARCHIVE}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${DOS_STAGE_DIR} ${DOS_RELEASE_ARCHIVE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DOS_STAGE_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${DOS_PROGRAMS} ${DOS_STAGE_DIR}
    COMMAND ${Python3_EXECUTABLE} ${DOS_LINE_ENDS} ${DOS_RELEASE_DIR}/README.TXT ${DOS_STAGE_DIR}/README.TXT
    COMMAND ${Python3_EXECUTABLE} ${DOS_LINE_ENDS} ${DOS_RELEASE_DIR}/FILE_ID.DIZ ${DOS_STAGE_DIR}/FILE_ID.DIZ
    COMMAND ${GANTRY_ZIP} -q -j -X -MM ${DOS_RELEASE_ARCHIVE} ${DOS_STAGE_DIR}/DROPSHIM.COM
            ${DOS_STAGE_DIR}/DROPINFO.COM ${DOS_STAGE_DIR}/README.TXT ${DOS_STAGE_DIR}/FILE_ID.DIZ
    DEPENDS ${DOS_PROGRAMS} ${DOS_RELEASE_DIR}/README.TXT ${DOS_RELEASE_DIR}/FILE_ID.DIZ ${DOS_LINE_ENDS}
    COMMENT "DOS release archive DROPS262.ZIP" VERBATIM)
  add_custom_target(dos_release ALL DEPENDS ${DOS_RELEASE_ARCHIVE})
  # The programs are made by their own targets first; without this order the
  # Makefile generators would link them a second time, at the same time.
  add_dependencies(dos_release dos_dropshim dos_dropinfo)
else()
  add_custom_target(dos_release COMMAND ${CMAKE_COMMAND} -E echo "zip is missing: run scripts/install-deps.sh" COMMAND false)
endif()
