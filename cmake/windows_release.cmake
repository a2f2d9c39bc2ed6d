if(NOT GANTRY_WINDOWS)
  return()
endif()

# The Windows build's release archive for sysops: both programs and
# README.TXT (with Windows line ends), made by zip.
find_program(GANTRY_ZIP NAMES zip)
set(WINDOWS_PROGRAMS ${GANTRY_WINDOWS_OUTPUT_DIR}/DROPSHIM.EXE ${GANTRY_WINDOWS_OUTPUT_DIR}/DROPINFO.EXE)
set(WINDOWS_RELEASE_README ${GANTRY_ROOT}/platform/host/windows/release/README.TXT)
set(WINDOWS_STAGE_DIR ${GANTRY_WINDOWS_OUTPUT_DIR}/release)
set(WINDOWS_RELEASE_ARCHIVE ${GANTRY_WINDOWS_OUTPUT_DIR}/DROPW262.ZIP)
if(GANTRY_ZIP)
  add_custom_command(OUTPUT ${WINDOWS_RELEASE_ARCHIVE}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${WINDOWS_STAGE_DIR} ${WINDOWS_RELEASE_ARCHIVE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${WINDOWS_STAGE_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${WINDOWS_PROGRAMS} ${WINDOWS_STAGE_DIR}
    COMMAND ${GANTRY_WINDOWS_PYTHON} ${GANTRY_ROOT}/cmake/dos_text_file.py ${WINDOWS_RELEASE_README}
            ${WINDOWS_STAGE_DIR}/README.TXT
    COMMAND ${GANTRY_ZIP} -q -j -X ${WINDOWS_RELEASE_ARCHIVE} ${WINDOWS_STAGE_DIR}/DROPSHIM.EXE
            ${WINDOWS_STAGE_DIR}/DROPINFO.EXE ${WINDOWS_STAGE_DIR}/README.TXT
    DEPENDS ${WINDOWS_PROGRAMS} ${WINDOWS_RELEASE_README} ${GANTRY_ROOT}/cmake/dos_text_file.py
    COMMENT "Windows release archive DROPW262.ZIP" VERBATIM)
  add_custom_target(windows_release ALL DEPENDS ${WINDOWS_RELEASE_ARCHIVE})
  # The programs are made by their own targets first.
  add_dependencies(windows_release windows_dropshim windows_dropinfo)
else()
  add_custom_target(windows_release COMMAND ${CMAKE_COMMAND} -E echo "zip is missing: run scripts/install-deps.sh"
                    COMMAND false)
endif()
