# The system halves of rtl (rtl/posix/, rtl/win32/) are private to it: the
# subsystems above rtl are written against its shared contract alone.
#   cmake -DSOURCE_DIR=<top of the source tree> -P layering_check.cmake
set(offences "")
foreach(folder IN ITEMS converter velmorra lock spawn)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]rtl/(posix|win32)/")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
      string(APPEND offences "  ${name}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(NOT offences STREQUAL "")
  message(FATAL_ERROR "a subsystem above rtl includes a system half of rtl:\n${offences}")
endif()
