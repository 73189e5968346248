# One Definition Rule check. With VELMORO_ODR_CHECK every target compiles for
# link-time optimisation, and velmoro_odr_check links the whole of every
# library of ours into one executable: GCC then compares each class across all
# objects, and two different classes of the same name fail the link.
#   cmake -S . -B build/odr -G Ninja -DVELMORO_ODR_CHECK=ON -DVELMORO_BUILD_BOOTSTRAP=OFF
#   cmake --build build/odr --target velmoro_odr_check
option(VELMORO_ODR_CHECK "Build velmoro_odr_check with LTO; fails on One Definition Rule violations" OFF)
if(VELMORO_ODR_CHECK)
  include(CheckIPOSupported)
  check_ipo_supported(RESULT _velmoro_ipo OUTPUT _velmoro_ipo_output LANGUAGES CXX)
  if(NOT _velmoro_ipo)
    message(FATAL_ERROR "VELMORO_ODR_CHECK needs link-time optimisation: ${_velmoro_ipo_output}")
  endif()
  # Set before any target exists, so every library is compiled for LTO.
  set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
endif()

# Called once every library is defined (end of src/ui).
function(velmoro_add_odr_check)
  if(NOT VELMORO_ODR_CHECK)
    return()
  endif()
  add_executable(velmoro_odr_check ${CMAKE_SOURCE_DIR}/cmake/odr_check_main.cpp)
  set(_libraries velmoro_ui velmoro_core velmoro_platform)
  foreach(_optional velmoro_session)
    if(TARGET ${_optional})
      list(PREPEND _libraries ${_optional})
    endif()
  endforeach()
  set(_archives "")
  foreach(_library IN LISTS _libraries)
    list(APPEND _archives $<TARGET_FILE:${_library}>)
  endforeach()
  # Whole archives: a plain static link would take only the objects main needs.
  # The libraries once more after them bring what they depend on.
  target_link_libraries(velmoro_odr_check PRIVATE velmoro_options
    -Wl,--whole-archive ${_archives} -Wl,--no-whole-archive ${_libraries})
  target_link_options(velmoro_odr_check PRIVATE -Wodr -Werror=odr -Werror=lto-type-mismatch)
endfunction()
