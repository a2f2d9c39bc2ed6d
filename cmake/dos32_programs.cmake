# The 32-bit DOS programs: the kit, the door layer and the platform compiled
# for 32-bit protected mode (g++ -m32, freestanding, the 80386 as for the
# real-mode programs) and linked with platform/dos32/program.ld into one flat
# image at linear 4 MiB; the real-mode loader (platform/dos32/loader.S) in
# front of it makes NAME.EXE. The objects are built only for a program that
# links them.
if(NOT GANTRY_DOS)
  return()
endif()

set(GANTRY_DOS32_CXX_FLAGS -m32 -march=${DOS_PROCESSOR} -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic
    -fno-asynchronous-unwind-tables -fno-threadsafe-statics -fno-stack-protector
    -fomit-frame-pointer -mpreferred-stack-boundary=2 -mregparm=3
    -ffunction-sections -fdata-sections -Wall -Wextra -Wno-unused-parameter -Werror
    CACHE INTERNAL "compiler flags of every 32-bit DOS object")

function(gantry_dos32_objects name)
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${ARGN})
  set_target_properties(${name} PROPERTIES CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF)
  target_include_directories(${name} PRIVATE ${GANTRY_ROOT} ${GANTRY_ROOT}/include)
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${GANTRY_DOS32_CXX_FLAGS} -flto>
                         $<$<COMPILE_LANGUAGE:ASM>:-m32 -march=${DOS_PROCESSOR}>)
endfunction()

# What the protected-mode platform shares with the real-mode one: the
# services that take no buffer (date and time, keyboard, tick, speaker, the
# BIOS video calls), the ports and the interrupt flag, the arguments and environment, the screen dump, the
# memory functions.
set(DOS32_SHARED_SOURCES c_library.cpp caller_line.cpp clock.cpp keyboard.cpp processor.cpp
    program_arguments.cpp put_chars.cpp screen_dump.cpp speaker.cpp tick.cpp video_bios.cpp)
list(TRANSFORM DOS32_SHARED_SOURCES PREPEND ${GANTRY_ROOT}/platform/dos/)
file(GLOB DOS32_PLATFORM_SOURCES CONFIGURE_DEPENDS
  ${GANTRY_ROOT}/platform/dos32/*.cpp ${GANTRY_ROOT}/platform/dos32/*.S)
list(FILTER DOS32_PLATFORM_SOURCES EXCLUDE REGEX ".*/loader\\.S$")
gantry_dos32_objects(dos32_kit ${KIT_SOURCES})
gantry_dos32_objects(dos32_platform ${DOS32_PLATFORM_SOURCES} ${DOS32_SHARED_SOURCES} ${PLATFORM_COMMON_SOURCES})
gantry_dos32_objects(dos32_door ${DOOR_SOURCES})

set(GANTRY_DOS32_LINKER_SCRIPT ${GANTRY_ROOT}/platform/dos32/program.ld CACHE INTERNAL "")
set(GANTRY_DOS32_MAKE_EXE ${GANTRY_ROOT}/cmake/make_dos_exe.py CACHE INTERNAL "")

# The loader, checked for the processor in both its halves.
set(DOS32_LOADER_SOURCE ${GANTRY_ROOT}/platform/dos32/loader.S)
set(DOS32_LOADER_SCRIPT ${GANTRY_ROOT}/platform/dos32/loader.ld)
set(GANTRY_DOS32_LOADER_ELF ${GANTRY_DOS_OUTPUT_DIR}/loader32.elf CACHE INTERNAL "")
set(GANTRY_DOS32_LOADER ${GANTRY_DOS_OUTPUT_DIR}/loader32.bin CACHE INTERNAL "")
add_custom_command(OUTPUT ${GANTRY_DOS32_LOADER} ${GANTRY_DOS32_LOADER_ELF}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GANTRY_DOS_OUTPUT_DIR}
  COMMAND ${CMAKE_CXX_COMPILER} -m32 -march=${DOS_PROCESSOR} -nostdlib -static
          -Wl,-m,elf_i386,-T,${DOS32_LOADER_SCRIPT},--build-id=none,--no-warn-rwx-segments
          -o ${GANTRY_DOS32_LOADER_ELF} ${DOS32_LOADER_SOURCE}
  COMMAND ${GANTRY_OBJCOPY} -O binary ${GANTRY_DOS32_LOADER_ELF} ${GANTRY_DOS32_LOADER}
  COMMAND ${GANTRY_PYTHON} ${GANTRY_DOS_CHECK} --instructions ${GANTRY_DOS32_LOADER_ELF}
  COMMAND ${GANTRY_PYTHON} ${GANTRY_DOS_CHECK} --instructions ${GANTRY_DOS32_LOADER_ELF} .text32 i386
  DEPENDS ${DOS32_LOADER_SOURCE} ${DOS32_LOADER_SCRIPT} ${GANTRY_DOS_CHECK}
  COMMENT "DOS protected-mode loader" VERBATIM)
add_custom_target(dos32_loader DEPENDS ${GANTRY_DOS32_LOADER})

# The commands that make the 32-bit DOS program NAME.EXE from object
# libraries (ARGN): the platform and the kit first, then the program's own (a
# door adds dos32_door and its sources). The link fails on an undefined
# symbol; the check fails the build on an instruction the 386 lacks. With
# AFTER_COM the way stamp of the .COM link (cmake/dos_door_link.py): the
# .EXE is made only when the program did not fit a .COM. OUT_VAR gets the
# file the commands make.
function(gantry_dos32_exe_command name after_com out_var)
  string(TOUPPER ${name} upper)
  set(objects dos32_platform dos32_kit ${ARGN})
  set(object_files)
  foreach(library ${objects})
    list(APPEND object_files $<TARGET_OBJECTS:${library}>)
  endforeach()
  set(elf ${GANTRY_DOS_OUTPUT_DIR}/${upper}.x32)
  set(image ${GANTRY_DOS_OUTPUT_DIR}/${upper}.I32)
  set(exe ${GANTRY_DOS_OUTPUT_DIR}/${upper}.EXE)
  set(link ${CMAKE_CXX_COMPILER} ${GANTRY_DOS32_CXX_FLAGS} -flto -flto-partition=one -nostdlib -static
      -Wl,-m,elf_i386,--no-warn-rwx-segments,--build-id=none,--gc-sections
      -Wl,-T,${GANTRY_DOS32_LINKER_SCRIPT},-Map=${GANTRY_DOS_OUTPUT_DIR}/${upper}.m32 -o ${elf} ${object_files})
  set(to_image ${GANTRY_OBJCOPY} -O binary ${elf} ${image})
  set(check ${GANTRY_PYTHON} ${GANTRY_DOS_CHECK} --instructions ${elf} .text i386)
  set(make_exe ${GANTRY_PYTHON} ${GANTRY_DOS32_MAKE_EXE} ${GANTRY_DOS32_LOADER_ELF} ${GANTRY_DOS32_LOADER} ${image}
      ${exe})
  set(depends ${objects} ${object_files} ${GANTRY_DOS32_LINKER_SCRIPT} ${GANTRY_DOS_CHECK} ${GANTRY_DOS32_MAKE_EXE}
      ${GANTRY_DOS32_LOADER} ${GANTRY_DOS32_LOADER_ELF})
  if(after_com)
    set(way ${GANTRY_DOS_OUTPUT_DIR}/${upper}.way32)
    add_custom_command(OUTPUT ${way}
      BYPRODUCTS ${exe}
      COMMAND ${GANTRY_PYTHON} ${GANTRY_DOS_DOOR_LINK} exe ${way} ${exe} ${after_com} -- ${link} --then ${to_image}
              --then ${check} --then ${make_exe}
      DEPENDS ${depends} ${after_com} ${GANTRY_DOS_DOOR_LINK}
      COMMENT "DOS link ${upper}.EXE if it must" VERBATIM COMMAND_EXPAND_LISTS)
    set(${out_var} ${way} PARENT_SCOPE)
  else()
    add_custom_command(OUTPUT ${exe}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${GANTRY_DOS_OUTPUT_DIR}
      COMMAND ${link}
      COMMAND ${to_image}
      COMMAND ${check}
      COMMAND ${make_exe}
      DEPENDS ${depends}
      COMMENT "DOS link ${upper}.EXE" VERBATIM COMMAND_EXPAND_LISTS)
    set(${out_var} ${exe} PARENT_SCOPE)
  endif()
endfunction()

# The protected-mode DOS program NAME.EXE, whatever its size.
function(gantry_dos32_link name)
  gantry_dos32_exe_command(${name} "" exe ${ARGN})
  add_custom_target(dos_${name} ALL DEPENDS ${exe})
  add_dependencies(dos_${name} dos32_loader)
endfunction()
