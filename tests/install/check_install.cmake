# Installs the build into a fresh prefix and checks what a desktop needs of it: the programs
# answering --version, a desktop entry that desktop-file-validate accepts and that names the
# picture types, the icon at every hicolor size, and a manual page for every program.
# cmake -DBUILD_DIR=... -DPREFIX=... -DVERSION=... [-DVALIDATE=desktop-file-validate] -P this
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${installed})")
endif()

foreach(program stereoprobe stereoprobe-table stereoprobe-samples stereoprobe-disparity stereoprobe-eval
                stereoprobe-rectify)
  execute_process(COMMAND ${PREFIX}/bin/${program} --version
                  OUTPUT_VARIABLE answer RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT answer STREQUAL "${program} ${VERSION}\n")
    message(FATAL_ERROR "${program} --version gave status ${status} and '${answer}'")
  endif()
  set(page ${PREFIX}/share/man/man1/${program}.1)
  if(NOT EXISTS ${page})
    message(FATAL_ERROR "no manual page ${page}")
  endif()
  file(READ ${page} text)
  string(TOUPPER "${program}" title)
  string(FIND "${text}" ".TH ${title} \"1\"" titleAt)
  string(FIND "${text}" ".SH NAME\n${program} \\- " nameAt)
  string(FIND "${text}" ".SH \"ПО-РУССКИ\"" russianAt)
  if(titleAt EQUAL -1 OR nameAt EQUAL -1)
    message(FATAL_ERROR "${page} is not the manual page of ${program}")
  endif()
  if(russianAt EQUAL -1)
    message(FATAL_ERROR "${page} has no section in Russian")
  endif()
endforeach()

set(entry ${PREFIX}/share/applications/stereoprobe.desktop)
if(NOT EXISTS ${entry})
  message(FATAL_ERROR "no desktop entry ${entry}")
endif()
file(READ ${entry} text)
foreach(line "Exec=stereoprobe %F" "Icon=stereoprobe" "image/png;" "image/jpeg;" "image/bmp;"
             "Name[ru]=Стереопроба" "Comment[ru]=")
  string(FIND "${text}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks '${line}'")
  endif()
endforeach()
if(VALIDATE)
  execute_process(COMMAND ${VALIDATE} ${entry} RESULT_VARIABLE valid OUTPUT_VARIABLE said
                  ERROR_VARIABLE said)
  if(NOT valid EQUAL 0 OR NOT said STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate: ${said}")
  endif()
endif()

foreach(size 16 24 32 48 64 128 256)
  set(icon ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/stereoprobe.png)
  if(NOT EXISTS ${icon})
    message(FATAL_ERROR "no icon ${icon}")
  endif()
endforeach()
