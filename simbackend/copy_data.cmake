# Copies the data folder: cmake -DSOURCE=... -DDESTINATION=... -DPRIVATE=a,b -P copy_data.cmake
# (run by the build). The files named in PRIVATE hold passwords: each is
# written first in a folder of the owner's alone, made readable by its owner
# only there, and then moved in, so that nobody else ever reads it. Other
# files of the destination (the day's journal) stay.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" private "${PRIVATE}")
file(MAKE_DIRECTORY "${DESTINATION}")
set(stage "${DESTINATION}/.private-copy")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}")
file(CHMOD "${stage}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(GLOB files RELATIVE "${SOURCE}" "${SOURCE}/*")
foreach(name IN LISTS files)
  if(name IN_LIST private)
    file(COPY "${SOURCE}/${name}" DESTINATION "${stage}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
    file(RENAME "${stage}/${name}" "${DESTINATION}/${name}")
  else()
    file(COPY "${SOURCE}/${name}" DESTINATION "${DESTINATION}")
  endif()
endforeach()
file(REMOVE_RECURSE "${stage}")
