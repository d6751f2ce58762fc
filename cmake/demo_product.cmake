# The demo product's parts: the stand-in devcon its distribution carries,
# and its own programs. Its installer is the one stub with the demo's
# product file (samples/demo/demo.toml). Included at the end of stub.cmake.

# The stand-in devcon, for both processors (the driver step picks one by the
# machine's): each preset builds both, without a link time stamp, so that
# every build makes the same bytes and the product file's driver list can
# vouch for them.
find_program(INST_MINGW_I686_CXX NAMES i686-w64-mingw32-g++ REQUIRED)
find_program(INST_MINGW_X86_64_CXX NAMES x86_64-w64-mingw32-g++ REQUIRED)
set(devcon_source ${CMAKE_SOURCE_DIR}/tests/e2e/devcon/devcon.cpp)
set(demo_devcon_dir ${CMAKE_BINARY_DIR}/demo/devcon)
set(demo_devcons)
foreach(arch i386 x86_64)
  if(arch STREQUAL "i386")
    set(arch_cxx ${INST_MINGW_I686_CXX})
  else()
    set(arch_cxx ${INST_MINGW_X86_64_CXX})
  endif()
  set(devcon_exe ${demo_devcon_dir}/${arch}/devcon.exe)
  add_custom_command(OUTPUT ${devcon_exe}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${demo_devcon_dir}/${arch}
      COMMAND ${arch_cxx} -std=c++20 -Os -fno-exceptions -fno-rtti -DWIN32_LEAN_AND_MEAN -DNOMINMAX
          -D_WIN32_WINNT=0x0501 ${devcon_source} -o ${devcon_exe}
          -static-libgcc -static-libstdc++ -s -Wl,--no-insert-timestamp
      DEPENDS ${devcon_source}
      COMMENT "Building the stand-in devcon (${arch})"
      VERBATIM)
  list(APPEND demo_devcons ${devcon_exe})
endforeach()
add_custom_target(demo_devcon ALL DEPENDS ${demo_devcons})


# The demo distribution's own programs (samples/demo/make-demo.sh packs them).
add_subdirectory(samples/demo)
# The registry helpers' round trip under Wine.
if(INST_TESTS)
  add_subdirectory(tests/e2e/regcheck)
endif()
