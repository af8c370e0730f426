# Fails when PROGRAM loads one of Qt's GUI libraries (Gui, Widgets, OpenGL, DBus, XCB) or a display's.
# A Linux program is read with ldd (what it loads, through every library); a Windows one with objdump -p
# (what it imports: Qt Core and Network import none of Qt's GUI libraries).
#   cmake -DPROGRAM=path [-DOBJDUMP=objdump] -P NoGuiLibraries.cmake
if(PROGRAM MATCHES "\\.exe$")
  execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE libraries RESULT_VARIABLE status)
  string(REGEX MATCHALL "DLL Name: [^\n]+" libraries "${libraries}")
else()
  execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE libraries RESULT_VARIABLE status)
endif()
if(NOT status EQUAL 0 OR libraries STREQUAL "")
  message(FATAL_ERROR "cannot read the libraries of ${PROGRAM}")
endif()
string(REGEX MATCHALL "[^ \t\n]*(Qt6Gui|Qt6Widgets|Qt6OpenGL|Qt6DBus|Qt6XcbQpa|libxcb|libX11|libGL|libEGL)[^ \t\n]*"
  gui "${libraries}")
if(gui)
  list(REMOVE_DUPLICATES gui)
  message(FATAL_ERROR "${PROGRAM} loads GUI libraries: ${gui}")
endif()
message(STATUS "${PROGRAM} loads no GUI library")
