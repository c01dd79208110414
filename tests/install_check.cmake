# Installs the build into a scratch prefix and checks what a Linux user finds
# there: the program, which links no Qt, the wizard's module, which exports
# one entry and which the program finds there, its manual page (which man can
# show), a bash completion that completes the options and, after -c, the keys,
# the desktop entry that starts the wizard with the program's icon, and the
# LDAP schema of the modern address books.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
    RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(file bin/postrider-import share/man/man1/postrider-import.1
        share/bash-completion/completions/postrider-import
        share/applications/postrider-import.desktop
        share/postrider-import/postrider-import.schema
        share/icons/hicolor/32x32/apps/postrider-import.png
        share/icons/hicolor/48x48/apps/postrider-import.png
        share/icons/hicolor/64x64/apps/postrider-import.png
        share/icons/hicolor/128x128/apps/postrider-import.png)
    if(NOT EXISTS "${PREFIX}/${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
execute_process(COMMAND "${PREFIX}/bin/postrider-import" --version RESULT_VARIABLE status
    OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the installed program does not run")
endif()

execute_process(COMMAND ldd "${PREFIX}/bin/postrider-import" OUTPUT_VARIABLE libraries)
if(libraries MATCHES "libQt")
    message(FATAL_ERROR "the installed program links Qt:\n${libraries}")
endif()
set(module "${PREFIX}/${WIZARD_DIR}/postrider-import-wizard.so")
execute_process(COMMAND nm -D --defined-only "${module}" OUTPUT_VARIABLE exports
    RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT exports MATCHES "^[0-9a-f]+ T primport_run_wizard\n$")
    message(FATAL_ERROR "the wizard's module ${module} does not export its entry alone:\n${exports}")
endif()
# The wizard runs until it is stopped; without its module it would end at once.
file(MAKE_DIRECTORY "${PREFIX}/drive")
execute_process(COMMAND env QT_QPA_PLATFORM=offscreen "PRIMPORT_DRIVES=C=${PREFIX}/drive"
    timeout 3 "${PREFIX}/bin/postrider-import" RESULT_VARIABLE status OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
if(NOT status EQUAL 124)
    message(FATAL_ERROR "the installed program does not run the wizard (${status}): ${output}")
endif()

set(completion "${PREFIX}/share/bash-completion/completions/postrider-import")
function(complete words expected)
    execute_process(COMMAND bash -c
        "source '${completion}'; COMP_WORDS=(${words}); COMP_CWORD=$((\${#COMP_WORDS[@]} - 1)); _postrider_import postrider-import \"\${COMP_WORDS[COMP_CWORD]}\"; echo \"\${COMPREPLY[*]}\""
        OUTPUT_VARIABLE reply OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT reply STREQUAL "${expected}")
        message(FATAL_ERROR "completing '${words}' gave '${reply}', not '${expected}'")
    endif()
endfunction()
complete("postrider-import --vers" "--version")
complete("postrider-import --veri" "--verify")
complete("postrider-import -c -eS" "-eSrc")
complete("postrider-import --wait 3 -c -mcol ap" "append")

# The page's sections, the last four its own: --help ends before them.
file(STRINGS "${PREFIX}/share/man/man1/postrider-import.1" headings REGEX "^\\.SH ")
string(REPLACE ".SH " "" headings "${headings}")
set(expected_headings NAME SYNOPSIS DESCRIPTION OPTIONS KEYS ENVIRONMENT "EXIT STATUS" FILES
    "JSON OUTPUT" EXAMPLES "SEE ALSO")
if(NOT headings STREQUAL expected_headings)
    message(FATAL_ERROR "the manual page has the sections ${headings}")
endif()
execute_process(COMMAND "${PREFIX}/bin/postrider-import" --help OUTPUT_VARIABLE help)
if(NOT help MATCHES "\nExit status:\n" OR help MATCHES "EXAMPLES|JSON OUTPUT")
    message(FATAL_ERROR "--help is not the help text without the page's own sections:\n${help}")
endif()

find_program(MAN man)
if(MAN)
    execute_process(COMMAND "${MAN}" -l "${PREFIX}/share/man/man1/postrider-import.1"
        OUTPUT_VARIABLE page RESULT_VARIABLE status ERROR_QUIET)
    if(NOT status EQUAL 0 OR NOT page MATCHES "--wait" OR NOT page MATCHES "PRIMPORT_DRIVES")
        message(FATAL_ERROR "man cannot show the manual page")
    endif()
endif()

set(desktop_entry "${PREFIX}/share/applications/postrider-import.desktop")
file(STRINGS "${desktop_entry}" entry)
list(FIND entry "Exec=postrider-import" exec_line)
list(FIND entry "Icon=postrider-import" icon_line)
if(exec_line EQUAL -1 OR icon_line EQUAL -1)
    message(FATAL_ERROR "the desktop entry does not start the program with its icon")
endif()
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
    execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${desktop_entry}"
        RESULT_VARIABLE status OUTPUT_VARIABLE complaints ERROR_VARIABLE complaints)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the desktop entry is not valid: ${complaints}")
    endif()
endif()
