# Static linking of the programs, Abseil included.
#
# A static runtime spares a short run the dynamic loader's start-up: bench/compare_linking.sh
# measured the textbook input at 1.78x the time when linked dynamically (medians of 300
# interleaved runs, 2-core machine under load) and the 7.7 MB wide input at 1.01x; a dynamic
# fdexplain spent about 15 ms more starting up. The sanitizers need the dynamic runtime, so they
# turn it off; so does memcheck, which must replace malloc.
#
# fdp_link_statically(<library> <program>...) links each program with -static and gives it the
# static archives of the Abseil targets that <library> links, where <library> keeps its shared
# ones for everything else (the tests).

if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT FDPRESERV_SANITIZE AND NOT FDPRESERV_FUZZ
   AND NOT FDPRESERV_VALGRIND)
  set(fdp_static_default ON)
else()
  set(fdp_static_default OFF)
endif()
option(FDPRESERV_STATIC "Link fdpreserv, fdexplain and fddesign statically" ${fdp_static_default})

# The static archives of an imported library and of everything it links, found beside the
# shared libraries that its package names (Debian's Abseil package names only those).
function(fdp_static_archives out root)
  set(archives "")
  set(seen "")
  set(pending ${root})
  while(pending)
    list(POP_FRONT pending target)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" target "${target}")
    if(NOT TARGET ${target} OR target IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${target})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(SHARED|STATIC|UNKNOWN)_LIBRARY$")
      set(location "")
      foreach(property IMPORTED_LOCATION_RELEASE IMPORTED_LOCATION_NONE IMPORTED_LOCATION)
        get_target_property(location ${target} ${property})
        if(location)
          break()
        endif()
      endforeach()
      if(NOT location)
        message(FATAL_ERROR "static linking: no file known for ${target}")
      endif()
      get_filename_component(directory "${location}" DIRECTORY)
      get_filename_component(file "${location}" NAME)
      string(REGEX REPLACE "\\.(so|a)(\\..*)?$" "" stem "${file}")
      find_library(fdp_archive_${stem} NAMES ${stem}.a PATHS "${directory}" NO_DEFAULT_PATH)
      if(NOT fdp_archive_${stem})
        message(FATAL_ERROR "static linking needs ${directory}/${stem}.a for ${target}; install "
                            "the static archives or configure with -DFDPRESERV_STATIC=OFF")
      endif()
      list(APPEND archives "${fdp_archive_${stem}}")
    endif()
    get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND pending ${links})
    endif()
  endwhile()
  set(${out} "${archives}" PARENT_SCOPE)
endfunction()

# The library's Abseil entries become one choice on the linking target's FDP_STATIC_ABSL
# property: the archives in one rescanned group when it is set, the imported targets otherwise.
function(fdp_link_absl_statically library)
  find_package(absl REQUIRED)
  get_target_property(links ${library} INTERFACE_LINK_LIBRARIES)
  set(kept "")
  set(abseil "")
  foreach(link IN LISTS links)
    if(link MATCHES "^\\$<LINK_ONLY:(absl::[^>]+)>$")
      list(APPEND abseil ${CMAKE_MATCH_1})
    else()
      list(APPEND kept "${link}")
    endif()
  endforeach()
  if(NOT abseil)
    return()
  endif()
  set(archives "")
  foreach(target IN LISTS abseil)
    fdp_static_archives(found ${target})
    list(APPEND archives ${found})
  endforeach()
  list(REMOVE_DUPLICATES archives)
  list(JOIN archives "," group)
  set(static "$<BOOL:$<TARGET_PROPERTY:FDP_STATIC_ABSL>>")
  list(APPEND kept "$<LINK_ONLY:$<${static}:$<LINK_GROUP:RESCAN,${group}>>>")
  foreach(target IN LISTS abseil)
    list(APPEND kept "$<LINK_ONLY:$<$<NOT:${static}>:${target}>>")
  endforeach()
  set_property(TARGET ${library} PROPERTY INTERFACE_LINK_LIBRARIES "${kept}")
endfunction()

function(fdp_link_statically library)
  if(NOT FDPRESERV_STATIC OR FDPRESERV_SANITIZE OR FDPRESERV_FUZZ)
    return()
  endif()
  fdp_link_absl_statically(${library})
  foreach(program IN LISTS ARGN)
    target_link_options(${program} PRIVATE -static)
    set_target_properties(${program} PROPERTIES FDP_STATIC_ABSL ON)
  endforeach()
endfunction()
