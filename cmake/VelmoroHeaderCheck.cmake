# Every header and every source compiles on its own. The libraries build in
# unity batches, and a file that leans on what an earlier file of its batch
# happened to include (a type of ours declared elsewhere, <optional> or
# <memory> taken for granted, a helper of another file) compiles there and
# nowhere else. Two checks, both built by the target velmoro_alone_check:
#
# - every header of src/, either as the first include of a source that is
#   compiled alone anyway, or in a translation unit holding nothing but its
#   include;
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
    AUTOMOC OFF AUTOUIC OFF AUTORCC OFF UNITY_BUILD OFF VELMORO_ALONE_CHECK ON)
  if(NOT TARGET velmoro_alone_check)
    add_custom_target(velmoro_alone_check ALL)
  endif()
  add_dependencies(velmoro_alone_check ${target})
endfunction()

# velmoro_header_check(<check target> <folder under src/>
#                      LIBRARIES <targets giving include paths and definitions>...)
# A header that a source compiled outside any batch includes first is checked
# by that compile already; only the others get a unit of their own. Which
# sources compile alone is known once every target exists, so the units are
# made at the end of the configure.
function(velmoro_header_check target folder)
  if(NOT VELMORO_HEADER_CHECK)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 2 check "" "" "LIBRARIES")
  set_property(GLOBAL APPEND PROPERTY VELMORO_HEADER_CHECKS ${target})
  set_property(GLOBAL PROPERTY VELMORO_HEADER_CHECK_${target}_FOLDER ${folder})
  set_property(GLOBAL PROPERTY VELMORO_HEADER_CHECK_${target}_LIBRARIES ${check_LIBRARIES})
  get_property(_deferred GLOBAL PROPERTY VELMORO_HEADER_CHECKS_DEFERRED)
  if(NOT _deferred)
    set_property(GLOBAL PROPERTY VELMORO_HEADER_CHECKS_DEFERRED ON)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _velmoro_header_checks_finish)
  endif()
endfunction()

# Every target of a folder and the folders below it.
function(_velmoro_targets_below dir out)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS _subdirs)
    _velmoro_targets_below(${sub} _below)
    list(APPEND _targets ${_below})
  endforeach()
  set(${out} ${_targets} PARENT_SCOPE)
endfunction()

# The headers that some source, compiled outside any unity batch, includes
# before anything else: the first line that is not blank or a comment.
function(_velmoro_headers_included_first out)
  _velmoro_targets_below(${CMAKE_SOURCE_DIR} _targets)
  set(_headers "")
  foreach(t IN LISTS _targets)
    get_target_property(_type ${t} TYPE)
    if(_type STREQUAL "INTERFACE_LIBRARY" OR _type STREQUAL "UTILITY")
      continue()
    endif()
    # Only what the build compiles: the check targets are outside "all" but
    # built through velmoro_alone_check.
    get_target_property(_outside ${t} EXCLUDE_FROM_ALL)
    get_target_property(_alone_check ${t} VELMORO_ALONE_CHECK)
    if(_outside AND NOT _alone_check)
      continue()
    endif()
    # A precompiled header comes before everything else: not alone.
    get_target_property(_pch ${t} PRECOMPILE_HEADERS)
    get_target_property(_pch_from ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    if(_pch OR _pch_from)
      continue()
    endif()
    get_target_property(_unity ${t} UNITY_BUILD)
    get_target_property(_dir ${t} SOURCE_DIR)
    get_target_property(_sources ${t} SOURCES)
    foreach(source IN LISTS _sources)
      if(NOT source MATCHES "\\.cpp$" OR source MATCHES "^\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${_dir} NORMALIZE OUTPUT_VARIABLE _path)
      if(_unity)
        get_source_file_property(_kept_out ${_path} TARGET_DIRECTORY ${t} SKIP_UNITY_BUILD_INCLUSION)
        if(NOT _kept_out)
          continue()
        endif()
      endif()
      if(NOT EXISTS ${_path})
        continue()
      endif()
      file(STRINGS ${_path} _first REGEX "^[ \t]*[^ \t/*]" LIMIT_COUNT 1)
      if(NOT _first MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"[ \t]*$")
        continue()
      endif()
      # A quoted include is looked for beside the source first.
      cmake_path(GET _path PARENT_PATH _beside)
      set(_included ${_beside}/${CMAKE_MATCH_1})
      if(NOT EXISTS ${_included})
        set(_included ${CMAKE_SOURCE_DIR}/src/${CMAKE_MATCH_1})
      endif()
      cmake_path(NORMAL_PATH _included)
      list(APPEND _headers ${_included})
    endforeach()
  endforeach()
  set(${out} ${_headers} PARENT_SCOPE)
endfunction()

function(_velmoro_header_checks_finish)
  _velmoro_headers_included_first(_covered)
  get_property(_checks GLOBAL PROPERTY VELMORO_HEADER_CHECKS)
  foreach(target IN LISTS _checks)
    get_property(folder GLOBAL PROPERTY VELMORO_HEADER_CHECK_${target}_FOLDER)
    get_property(_libraries GLOBAL PROPERTY VELMORO_HEADER_CHECK_${target}_LIBRARIES)
    file(GLOB_RECURSE _headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/src/${folder}/*.h)
    set(_units "")
    foreach(header IN LISTS _headers)
      if(${CMAKE_SOURCE_DIR}/src/${header} IN_LIST _covered)
        continue()
      endif()
      set(_unit ${CMAKE_BINARY_DIR}/header_check/${header}.cpp)
      # Written only when missing, so a new configure rebuilds none of them.
      if(NOT EXISTS ${_unit})
        file(WRITE ${_unit} "#include \"${header}\"\n")
      endif()
      list(APPEND _units ${_unit})
    endforeach()
    if(_units)
      _velmoro_alone_target(${target} ${_units})
      target_link_libraries(${target} PRIVATE ${_libraries})
    endif()
  endforeach()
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
