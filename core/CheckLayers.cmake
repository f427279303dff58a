cmake_minimum_required(VERSION 3.20)
# cmake -DCORE=<core folder> -P CheckLayers.cmake
# The core's folders are floors, lowest first: a file includes headers of its
# own folder and of the floors below it, never of a floor above or of another
# folder on its own floor. Tests and fuzzers of every folder may include
# anything.
set(floors
  "object"
  "attributes"
  "fonts"
  "journal"
  "device"
  "pcl5e pclxl postscript"
  "session")
# The includes that go up and cannot be cut by moving a class, each as
# "<folders>|<header>|<why>". They hold for sources only: no header reaches up.
set(exceptions
  "attributes journal|GPeripheral.h|accept is double dispatch: it calls the peripheral's visit for its own class"
  "attributes|GPrinterLanguage.h|a paint accepts itself as a back-end's pen or brush, double dispatch again"
  "fonts|GPrinterLanguage.h|a downloaded font gives its printer memory back to the back-end that loaded it"
  "object fonts journal device pcl5e postscript|GRenderSession.h|a stage asks the session it was handed for the job's fonts, settings and page orientation")

set(floor 0)
set(folders "")
foreach(row IN LISTS floors)
  string(REPLACE " " ";" row "${row}")
  foreach(folder IN LISTS row)
    set(floor_of_${folder} ${floor})
    list(APPEND folders ${folder})
  endforeach()
  math(EXPR floor "${floor} + 1")
endforeach()

# Every folder of the core is on a floor, and every header has one home.
file(GLOB entries LIST_DIRECTORIES true RELATIVE "${CORE}" "${CORE}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${CORE}/${entry}" AND NOT entry IN_LIST folders)
    message(FATAL_ERROR "core/${entry} is on no floor: name it in the floors of ${CMAKE_CURRENT_LIST_FILE}")
  endif()
endforeach()
foreach(folder IN LISTS folders)
  file(GLOB headers RELATIVE "${CORE}/${folder}" "${CORE}/${folder}/*.h")
  foreach(header IN LISTS headers)
    if(DEFINED home_of_${header})
      message(FATAL_ERROR "${header} is in core/${home_of_${header}} and core/${folder}")
    endif()
    set(home_of_${header} ${folder})
  endforeach()
endforeach()

set(faults "")
foreach(folder IN LISTS folders)
  file(GLOB files RELATIVE "${CORE}/${folder}" "${CORE}/${folder}/*.h" "${CORE}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${CORE}/${folder}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      if(NOT DEFINED home_of_${header})
        continue()
      endif()
      set(home ${home_of_${header}})
      if(home STREQUAL folder OR floor_of_${home} LESS floor_of_${folder})
        continue()
      endif()
      set(excused FALSE)
      if(file MATCHES "\\.cpp$")
        foreach(exception IN LISTS exceptions)
          string(REPLACE "|" ";" exception "${exception}")
          list(GET exception 0 from)
          list(GET exception 1 allowed)
          string(REPLACE " " ";" from "${from}")
          if(header STREQUAL allowed AND folder IN_LIST from)
            set(excused TRUE)
          endif()
        endforeach()
      endif()
      if(NOT excused)
        string(APPEND faults "\n  core/${folder}/${file} includes ${header} of core/${home}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "the core's floors are crossed upwards:${faults}")
endif()
