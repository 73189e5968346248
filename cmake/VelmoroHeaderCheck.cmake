# Every header and every source compiles on its own. The libraries build in
# unity batches, and a file that leans on what an earlier file of its batch
# happened to include (a type of ours declared elsewhere, <optional> or
# <memory> taken for granted, a helper of another file) compiles there and
# nowhere else. Two checks, both built by the target velmoro_alone_check:
#
# - one translation unit per header of src/, holding nothing but its include;
# - every source of a unity-built library compiled outside its batch, with the
#   library's own flags.
#
# Nothing is forced in before a unit (no precompiled prelude), so a missing
# standard or Qt include fails here. The units are compiled for errors only
# (-fsyntax-only): no code is generated, which is most of a source's cost, and
# the compiler cache keeps the result, so an unchanged file costs nothing the
# next time. The test script turns the checks on.
option(VELMORO_HEADER_CHECK "Compile every header of src/ and every unity-built source alone" OFF)
set(VELMORO_COMPILE_ALONE ${CMAKE_CURRENT_LIST_DIR}/compile_alone.sh)

# An object library that checks its sources for errors alone: the wrapper
# leaves an empty object where the build expects one, so an unchanged unit is
# not compiled again by the same build tree.
function(_velmoro_alone_target target)
  add_library(${target} OBJECT EXCLUDE_FROM_ALL ${ARGN})
  target_compile_options(${target} PRIVATE -fsyntax-only)
  set(_launcher bash ${VELMORO_COMPILE_ALONE})
  if(VELMORO_CCACHE)
    list(APPEND _launcher ${VELMORO_CCACHE})
  endif()
  set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${_launcher}"
    AUTOMOC OFF AUTOUIC OFF AUTORCC OFF UNITY_BUILD OFF)
  if(NOT TARGET velmoro_alone_check)
    add_custom_target(velmoro_alone_check ALL)
  endif()
  add_dependencies(velmoro_alone_check ${target})
endfunction()

# velmoro_header_check(<check target> <folder under src/>
#                      LIBRARIES <targets giving include paths and definitions>...)
function(velmoro_header_check target folder)
  if(NOT VELMORO_HEADER_CHECK)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 2 check "" "" "LIBRARIES")
  file(GLOB_RECURSE _headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/src/${folder}/*.h)
  set(_units "")
  foreach(header IN LISTS _headers)
    set(_unit ${CMAKE_BINARY_DIR}/header_check/${header}.cpp)
    # Written only when missing, so a new configure rebuilds none of them.
    if(NOT EXISTS ${_unit})
      file(WRITE ${_unit} "#include \"${header}\"\n")
    endif()
    list(APPEND _units ${_unit})
  endforeach()
  _velmoro_alone_target(${target} ${_units})
  target_link_libraries(${target} PRIVATE ${check_LIBRARIES})
endfunction()

# velmoro_source_check(<library>): called where the library is defined, after
# its sources, links and source properties are set. Sources kept out of the
# batches already compile alone and are left out.
function(velmoro_source_check library)
  if(NOT VELMORO_HEADER_CHECK)
    return()
  endif()
  get_target_property(_sources ${library} SOURCES)
  set(_alone "")
  foreach(source IN LISTS _sources)
    get_source_file_property(_kept_out ${source} SKIP_UNITY_BUILD_INCLUSION)
    if(source MATCHES "\\.cpp$" AND NOT _kept_out)
      list(APPEND _alone ${source})
    endif()
  endforeach()
  set(check ${library}_sources_alone)
  _velmoro_alone_target(${check} ${_alone})
  get_target_property(_links ${library} LINK_LIBRARIES)
  if(_links)
    target_link_libraries(${check} PRIVATE ${_links})
  endif()
  # The library's own settings, private ones too.
  target_include_directories(${check} PRIVATE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${check} PRIVATE $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
  target_compile_options(${check} PRIVATE $<TARGET_PROPERTY:${library},COMPILE_OPTIONS>)
  # The moc files its sources include.
  get_target_property(_moc ${library} AUTOMOC)
  if(_moc)
    target_include_directories(${check} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${library}_autogen/include)
    add_dependencies(${check} ${library}_autogen)
  endif()
endfunction()
