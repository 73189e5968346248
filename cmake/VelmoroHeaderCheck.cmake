# Every header compiles on its own: one translation unit per header, holding
# nothing but its include, built as objects that nothing links. A header that
# leans on what an earlier file of its unity batch happened to include (a
# type of ours declared elsewhere, a class it uses whole) fails here.
#
# Parsing Qt's own headers is nearly all of the cost (over a second a unit, on
# 300 units), so the few Qt, QCoro and JSON headers every unit needs come
# precompiled: the check is about our headers, not about theirs. The test
# script turns it on.
option(VELMORO_HEADER_CHECK "Compile every header of src/ alone" OFF)

# velmoro_header_check(<check target> <folder under src/>
#                      LIBRARIES <targets giving include paths and definitions>...
#                      [PRECOMPILED <system headers>...])
function(velmoro_header_check target folder)
  if(NOT VELMORO_HEADER_CHECK)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 2 check "" "" "LIBRARIES;PRECOMPILED")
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
  add_library(${target} OBJECT EXCLUDE_FROM_ALL ${_units})
  target_link_libraries(${target} PRIVATE ${check_LIBRARIES})
  target_compile_options(${target} PRIVATE -O0)
  if(check_PRECOMPILED)
    target_precompile_headers(${target} PRIVATE ${check_PRECOMPILED})
    # The compiler cache takes units built over a precompiled header only when
    # told to ignore what such a header cannot show it.
    if(VELMORO_CCACHE)
      set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
        "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${VELMORO_CCACHE}")
    endif()
  endif()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF UNITY_BUILD OFF)
  if(NOT TARGET velmoro_header_check)
    add_custom_target(velmoro_header_check ALL)
  endif()
  add_dependencies(velmoro_header_check ${target})
endfunction()

# What the logic headers all lean on.
set(VELMORO_HEADER_CHECK_LOGIC_PCH <QByteArray> <QList> <QObject> <QString> <QUrl> <QCoro/QCoroTask>
  <nlohmann/json.hpp> <functional> <memory> <optional>)
