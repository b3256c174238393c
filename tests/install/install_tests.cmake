# Installs the build into a scratch folder as a package would, and checks that
# the desktop entry, the metainfo, the icon and the window speak of one
# application id and one program. Inputs: BUILD (the build folder), SOURCE
# (the source folder), WORK (scratch folder).
file(REMOVE_RECURSE "${WORK}")
set(ENV{DESTDIR} "${WORK}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix /usr RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
set(root "${WORK}/usr")

# The id the window reports.
file(STRINGS "${SOURCE}/app/host/main.cpp" line REGEX "setDesktopFileName")
string(REGEX MATCH "\"([^\"]+)\"" _ "${line}")
set(id "${CMAKE_MATCH_1}")
if(NOT id MATCHES "^[a-z]+\\.[a-z]+\\.vuvezoduzo$")
  message(SEND_ERROR "the window's application id is '${id}'")
endif()

foreach(path
    bin/duradozedi bin/duradozedi-cli
    libexec/duradozedi/duradozedi-cli-vault libexec/duradozedi/duradozedi-cli-png
    share/applications/${id}.desktop share/metainfo/${id}.metainfo.xml
    share/icons/hicolor/scalable/apps/${id}.svg
    share/icons/hicolor/16x16/apps/${id}.png share/icons/hicolor/48x48/apps/${id}.png
    share/icons/hicolor/256x256/apps/${id}.png share/icons/hicolor/512x512/apps/${id}.png
    share/duradozedi/i18n/fr.json share/duradozedi/i18n/en.json
    share/doc/duradozedi/LICENCES.txt)
  if(NOT EXISTS "${root}/${path}")
    message(SEND_ERROR "not installed: ${path}")
  endif()
endforeach()

# The desktop entry starts an installed program and names the icon by the id.
file(STRINGS "${root}/share/applications/${id}.desktop" exec REGEX "^Exec=")
file(STRINGS "${root}/share/applications/${id}.desktop" icon REGEX "^Icon=")
string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" program "${exec}")
if(NOT EXISTS "${root}/bin/${program}")
  message(SEND_ERROR "the desktop entry starts '${program}', which is not installed")
endif()
if(NOT icon STREQUAL "Icon=${id}")
  message(SEND_ERROR "the desktop entry's icon is '${icon}', not the id ${id}")
endif()
# The metainfo is the same component and launches that entry.
file(READ "${root}/share/metainfo/${id}.metainfo.xml" meta)
if(NOT meta MATCHES "<id>${id}</id>" OR NOT meta MATCHES "<launchable type=\"desktop-id\">${id}.desktop</launchable>")
  message(SEND_ERROR "the metainfo does not name ${id} and its desktop entry")
endif()
# The installed command line finds its helper programs in libexec.
execute_process(COMMAND "${root}/bin/duradozedi-cli" check "${SOURCE}/tests/data/patient_only.json"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "validation: ok")
  message(SEND_ERROR "installed duradozedi-cli check: status ${status}\n${out}\n${err}")
endif()
file(REMOVE_RECURSE "${WORK}")
