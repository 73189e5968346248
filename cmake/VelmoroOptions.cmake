include(${CMAKE_CURRENT_LIST_DIR}/VelmoroOdrCheck.cmake)

# Project-wide compile options live on one interface target.
add_library(velmoro_options INTERFACE)
target_compile_features(velmoro_options INTERFACE cxx_std_20)
target_compile_options(velmoro_options INTERFACE -Wall -Wextra -Wno-missing-field-initializers
  # Coroutine frames of hidden-visibility code trip this GCC warning spuriously.
  -Wno-subobject-linkage)
target_compile_definitions(velmoro_options INTERFACE QT_DISABLE_DEPRECATED_UP_TO=0x050F00)
# Strings: '+' builds in one allocation, and bytes never turn into text without
# naming their encoding.
target_compile_definitions(velmoro_options INTERFACE QT_USE_QSTRINGBUILDER QT_NO_CAST_FROM_BYTEARRAY)
target_include_directories(velmoro_options INTERFACE ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
if(VELMORO_SANITIZE)
  target_compile_options(velmoro_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(velmoro_options INTERFACE -fsanitize=address,undefined)
  # Qt defines QT_NO_DEBUG in every build but Debug, which silences Q_ASSERT:
  # the build the logic tests run in keeps them, ours and Qt's inline ones.
  target_compile_definitions(velmoro_options INTERFACE QT_FORCE_ASSERTS)
endif()

# Adds the sources of the given folders (non-recursive, relative to the current
# source folder) to a target. Files ending in _win.cpp build only for Windows,
# _linux.cpp only elsewhere. Missing folders are skipped.
function(velmoro_glob_sources target)
  foreach(dir IN LISTS ARGN)
    if(NOT IS_ABSOLUTE ${dir})
      set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
    endif()
    file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    foreach(f IN LISTS _src)
      if(WIN32 AND f MATCHES "_linux\\.cpp$")
        continue()
      endif()
      if(NOT WIN32 AND f MATCHES "_win\\.cpp$")
        continue()
      endif()
      target_sources(${target} PRIVATE ${f})
    endforeach()
  endforeach()
endfunction()

# Libraries compile as a few large translation units: most of the compile time
# is Qt and QCoro headers, parsed once per batch instead of once per file.
option(VELMORO_UNITY "Unity-build the libraries" ON)
function(velmoro_unity target)
  if(VELMORO_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 24)
  endif()
endfunction()

# Logic targets see Qt through an include root that holds only the modules they
# may use, so a Widgets include in core does not compile. UI targets get the
# full root back through Qt6::Widgets.
function(velmoro_logic_qt_includes)
  get_target_property(_core_dirs Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
  set(_root "")
  foreach(d IN LISTS _core_dirs)
    if(EXISTS "${d}/QtCore" AND IS_DIRECTORY "${d}/QtCore")
      set(_root "${d}")
    endif()
  endforeach()
  if(NOT _root)
    message(FATAL_ERROR "Qt include root not found")
  endif()
  set(_shadow ${CMAKE_BINARY_DIR}/qt-logic-include)
  file(MAKE_DIRECTORY ${_shadow})
  foreach(m QtCore QtGui QtNetwork QtWebSockets QtConcurrent QtTest QtHttpServer QtDBus)
    if(EXISTS ${_root}/${m} AND NOT EXISTS ${_shadow}/${m})
      file(CREATE_LINK ${_root}/${m} ${_shadow}/${m} SYMBOLIC)
    endif()
  endforeach()
  foreach(t Qt6::Platform Qt6::Core Qt6::Gui Qt6::Network Qt6::WebSockets Qt6::Concurrent Qt6::Test Qt6::HttpServer Qt6::DBus)
    if(TARGET ${t})
      get_target_property(_aliased ${t} ALIASED_TARGET)
      if(_aliased)
        set(t ${_aliased})
      endif()
      get_target_property(_dirs ${t} INTERFACE_INCLUDE_DIRECTORIES)
      if(_dirs)
        list(TRANSFORM _dirs REPLACE "^${_root}$" "${_shadow}")
        set_target_properties(${t} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_dirs}")
      endif()
    endif()
  endforeach()
endfunction()
velmoro_logic_qt_includes()
