# The demo product's stub, setup-demo.exe: the engine with the demo sequence
# (src/shell/demo_sequence*), whose pages and steps come from
# inst_optional_win32, and the further page templates (resources/demo/).
# Included at the end of stub.cmake; takes its flags and resources from there.

# The stand-in devcon the demo distribution carries, for both processors (the
# driver step picks one by the machine's): each preset builds both, without a
# link time stamp, so that every build makes the same bytes and the stub's
# driver list can vouch for them.
find_program(INST_MINGW_I686_CXX NAMES i686-w64-mingw32-g++ REQUIRED)
find_program(INST_MINGW_X86_64_CXX NAMES x86_64-w64-mingw32-g++ REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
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
set(demo_devcon_header ${generated_dir}/demo_devcon.h)
add_custom_command(OUTPUT ${demo_devcon_header}
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/demo_devcon/demo_devcon.py
        ${demo_devcon_header} ${demo_devcons}
    DEPENDS ${demo_devcons} ${CMAKE_SOURCE_DIR}/tools/demo_devcon/demo_devcon.py
    COMMENT "Vouching for the demo's devcon copies"
    VERBATIM)
add_custom_target(demo_devcon ALL DEPENDS ${demo_devcons} ${demo_devcon_header})

file(GLOB INST_DEMO_RESOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/demo/*.rc)
set(demo_sequence_sources ${CMAKE_SOURCE_DIR}/src/shell/demo_sequence_win32.cpp)
set_source_files_properties(${demo_sequence_sources} PROPERTIES OBJECT_DEPENDS ${demo_devcon_header})

add_executable(setup-demo WIN32 ${INST_WIN32_SOURCES} ${demo_sequence_sources} ${INST_RESOURCES}
    ${INST_DEMO_RESOURCES})
add_dependencies(setup-demo demo_devcon)
target_compile_options(setup-demo PRIVATE ${stub_flags})
target_compile_definitions(setup-demo PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0501)
target_include_directories(setup-demo PRIVATE ${CMAKE_SOURCE_DIR}/resources ${generated_dir})
target_link_libraries(setup-demo PRIVATE inst_optional_win32 inst_core comctl32 comdlg32 ole32 shell32 uuid advapi32)
get_target_property(demo_link_options setup LINK_OPTIONS)
target_link_options(setup-demo PRIVATE ${demo_link_options})

# The demo distribution's own programs (samples/demo/make-demo.sh packs them).
add_subdirectory(samples/demo)
# The registry helpers' round trip under Wine.
if(INST_TESTS)
  add_subdirectory(tests/e2e/regcheck)
endif()
