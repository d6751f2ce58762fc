# The installer stub: portable core + Win32 shell, small and self-contained.
# No exceptions, no RTTI, no iostreams; the C runtime is the system's msvcrt.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=0)
# (No -fdata-sections: on this target it moves zero-filled data out of .bss
# into the file.)
# One thread: a function-local static needs no lock, and the lock's guard
# would pull the C++ exception runtime (about 120 KB) into the stub.
# -Oz and no jump tables (a switch becomes compares): about 1 KB less code
# than -Os on i686.
set(stub_flags -Oz -fno-jump-tables -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
    -fno-threadsafe-statics -ffunction-sections)
# The -lh5- decoder and the CRC-16 carry every byte of an installation: they
# keep -Os, which spends under 100 bytes on their speed.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/format/lzh_decoder.cpp ${CMAKE_SOURCE_DIR}/src/format/crc16.cpp
    PROPERTIES COMPILE_OPTIONS "-Os")
# The stub does no vector arithmetic, and Windows keeps a 32-bit thread stack
# aligned to 4 bytes only: no realignment code.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  list(APPEND stub_flags -mpreferred-stack-boundary=2)
  # Arguments are pushed, not stored into space reserved in every frame (a
  # tenth of the i686 code). GCC allows that only without stack probes, so no
  # frame may reach a page: a frame's accesses then all lie within a page
  # below the last one touched, which is committed stack or the guard page
  # that commits the next. A larger frame fails the build.
  list(APPEND stub_flags -mno-accumulate-outgoing-args -mno-stack-arg-probe -Werror=frame-larger-than=4000)
  # No frame pointer: EBP becomes one more register (about 1 % of the code);
  # the stub has no unwinding that would need it.
  list(APPEND stub_flags -fomit-frame-pointer)
  # The -lh5- encoder's frames pass a page; the stub never links it (only
  # the host tools pack), so its copy in this library keeps the probes.
  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/format/lzh_encoder.cpp PROPERTIES
      COMPILE_OPTIONS "-maccumulate-outgoing-args;-mstack-arg-probe;-Wno-frame-larger-than")
endif()
target_compile_options(inst_core PRIVATE ${stub_flags})
# The core's own Win32 part (the built-in product, read from the program's
# resources) is core: every Win32 program that links the core gets it.
set(core_win32_sources ${INST_WIN32_SOURCES})
list(FILTER core_win32_sources INCLUDE REGEX "/src/core/")
list(REMOVE_ITEM INST_WIN32_SOURCES ${core_win32_sources})
target_sources(inst_core PRIVATE ${core_win32_sources})
target_include_directories(inst_core PRIVATE ${CMAKE_SOURCE_DIR}/resources)

enable_language(RC)
file(GLOB INST_RESOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*.rc)

# The built-in product (the sample, core/sample_product.cpp, with
# resources/license.txt as its agreement) goes into the stub in the
# description's form, packed. The packer is a host program, compiled here
# with the build machine's own compiler from the same sources.
find_program(INST_HOST_CXX NAMES g++ c++ clang++ REQUIRED)
set(pack_sources
    ${CMAKE_SOURCE_DIR}/tools/mkdist/pack_builtin.cpp
    ${CMAKE_SOURCE_DIR}/tools/mkdist/product_encode.cpp
    ${CMAKE_SOURCE_DIR}/src/format/packed_block.cpp
    ${CMAKE_SOURCE_DIR}/src/format/lzh_encoder.cpp
    ${CMAKE_SOURCE_DIR}/src/format/lzh_decoder.cpp
    ${CMAKE_SOURCE_DIR}/src/text/text.cpp
    ${CMAKE_SOURCE_DIR}/src/core/reports.cpp
    ${CMAKE_SOURCE_DIR}/src/core/product.cpp
    ${CMAKE_SOURCE_DIR}/src/core/sample_product.cpp
    ${CMAKE_SOURCE_DIR}/src/core/product_text.cpp
    ${CMAKE_SOURCE_DIR}/src/core/text_or_end.cpp
    ${CMAKE_SOURCE_DIR}/src/core/install_state.cpp
    ${CMAKE_SOURCE_DIR}/src/core/exit_codes.cpp
    ${CMAKE_SOURCE_DIR}/src/core/log.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/platform.cpp)
set(generated_dir ${CMAKE_BINARY_DIR}/generated)
set(pack_tool ${generated_dir}/pack_builtin)
set(packed_product ${generated_dir}/builtin_product.lh5)
add_custom_command(OUTPUT ${pack_tool}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${generated_dir}
    COMMAND ${INST_HOST_CXX} -std=c++20 -O2 -I${CMAKE_SOURCE_DIR}/src -I${CMAKE_SOURCE_DIR}/tools/mkdist
        "-DINST_MAKER_WEB_SITE=\"${INST_MAKER_WEB_SITE}\"" "-DINST_JAVA_VENDOR_WEB_SITE=\"${INST_JAVA_VENDOR_WEB_SITE}\""
        ${pack_sources} -o ${pack_tool}
    DEPENDS ${pack_sources}
    COMMENT "Building the host packer of the built-in product"
    VERBATIM)
add_custom_command(OUTPUT ${packed_product}
    COMMAND ${pack_tool} ${CMAKE_SOURCE_DIR}/resources/license.txt ${packed_product}
    DEPENDS ${pack_tool} ${CMAKE_SOURCE_DIR}/resources/license.txt
    COMMENT "Packing the built-in product"
    VERBATIM)
set_source_files_properties(${CMAKE_SOURCE_DIR}/resources/setup.rc PROPERTIES OBJECT_DEPENDS ${packed_product})

add_library(inst_optional_win32 STATIC ${INST_OPTIONAL_WIN32_SOURCES})
target_compile_options(inst_optional_win32 PRIVATE ${stub_flags})
target_compile_definitions(inst_optional_win32 PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0501)
target_link_libraries(inst_optional_win32 PUBLIC inst_core)

add_executable(setup WIN32 ${INST_WIN32_SOURCES} ${INST_RESOURCES})
target_compile_options(setup PRIVATE ${stub_flags})
target_compile_definitions(setup PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0501)
target_include_directories(setup PRIVATE ${CMAKE_SOURCE_DIR}/resources ${generated_dir})
target_link_libraries(setup PRIVATE inst_optional_win32 inst_core comctl32 comdlg32 ole32 shell32 uuid advapi32)
# -nostartfiles: the stub brings its own process entry (shell/main_win32.cpp).
target_link_options(setup PRIVATE -nostartfiles -static-libgcc -static-libstdc++ -Wl,--gc-sections -s
    -Wl,--dynamicbase -Wl,--nxcompat)

# Win32 console programs used by the end-to-end tests (the robot that drives
# the stub); -DINST_TESTS=OFF builds the stubs alone.
if(INST_TESTS AND EXISTS ${CMAKE_SOURCE_DIR}/tests/e2e/robot/CMakeLists.txt)
  add_subdirectory(tests/e2e/robot)
endif()
if(INST_TESTS AND EXISTS ${CMAKE_SOURCE_DIR}/tests/e2e/linkcheck/CMakeLists.txt)
  add_subdirectory(tests/e2e/linkcheck)
endif()

# The demo product's devcon and programs.
include(${CMAKE_SOURCE_DIR}/cmake/demo_product.cmake)
