if(NOT GANTRY_DOS)
  return()
endif()

# The DOS build's release archive for sysops: both programs, README.TXT and FILE_ID.DIZ
# (text files with DOS line ends), made by zip.
find_program(GANTRY_ZIP NAMES zip)
set(DOS_PROGRAMS ${DOS_OUTPUT_DIR}/DROPSHIM.COM ${DOS_OUTPUT_DIR}/DROPINFO.COM)
set(DOS_RELEASE_DIR ${GANTRY_ROOT}/platform/dos/release)
set(DOS_STAGE_DIR ${DOS_OUTPUT_DIR}/release)
set(DOS_RELEASE_ARCHIVE ${DOS_OUTPUT_DIR}/DROPS262.ZIP)
set(DOS_LINE_ENDS ${GANTRY_ROOT}/cmake/dos_text_file.py)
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
