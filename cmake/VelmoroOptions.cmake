# Project-wide compile options live on one interface target.
add_library(velmoro_options INTERFACE)
target_compile_features(velmoro_options INTERFACE cxx_std_20)
target_compile_options(velmoro_options INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
target_compile_definitions(velmoro_options INTERFACE
  QT_DISABLE_DEPRECATED_UP_TO=0x050F00
  $<$<BOOL:${VELMORO_DEV_BUILD}>:VELMORO_DEV_BUILD=1>)
target_include_directories(velmoro_options INTERFACE
  ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/src/app ${CMAKE_BINARY_DIR}/generated)
if(VELMORO_SANITIZE)
  target_compile_options(velmoro_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(velmoro_options INTERFACE -fsanitize=address,undefined)
endif()

# Adds the sources of the given folders (non-recursive) to a target. Files
# ending in _win.cpp build only for Windows, _linux.cpp only elsewhere.
function(velmoro_glob_sources target)
  foreach(dir IN LISTS ARGN)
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
