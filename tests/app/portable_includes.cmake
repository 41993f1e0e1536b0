# Fails when a source of the portable cores includes a window header: a header of the
# window framework or of the program's windows, or a Win32 header outside a file
# named *_win.cpp or *_win.h (the thin glue files, built only for Windows).
#   cmake -DROOT=<source tree> -P portable_includes.cmake
cmake_minimum_required(VERSION 3.25)
file(GLOB framework_headers RELATIVE ${ROOT}/app/framework ${ROOT}/app/framework/*.h)
file(GLOB ui_headers RELATIVE ${ROOT}/app/ui ${ROOT}/app/ui/*.h)
set(window_headers ${framework_headers} ${ui_headers})
set(win32_headers windows.h windowsx.h commctrl.h commdlg.h winuser.h richedit.h shellapi.h)

set(failures "")
foreach(folder core files tttr)
  file(GLOB_RECURSE sources ${ROOT}/app/${folder}/*.h ${ROOT}/app/${folder}/*.cpp
       ${ROOT}/app/${folder}/*.inc)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include")
    get_filename_component(name ${source} NAME)
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" header "${line}")
      get_filename_component(header_name ${header} NAME)
      string(TOLOWER ${header_name} header_lower)
      if(header_name IN_LIST window_headers)
        list(APPEND failures "${source}: ${header}")
      elseif(header_lower IN_LIST win32_headers AND NOT name MATCHES "_win\\.(cpp|h)$")
        list(APPEND failures "${source}: ${header} outside a _win file")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Portable cores include window headers:\n  ${text}")
endif()
message(STATUS "The portable cores include no window header")
