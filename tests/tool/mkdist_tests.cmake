# Whole-program tests of mkdist (build, list, verify, extract), one CTest test
# per case of mkdist_test.py. Included from tests/tool/CMakeLists.txt.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
foreach(case round_trip header_figures reproducible diskettes manifest bad_manifest bad_input verify_faults help
    refused_names code_page verify_names command_line packaging large_files full_stdout product_file
    bad_product_files product_verify product_path_limits init purged_repeats)
  add_test(NAME mkdist_${case}
           COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/mkdist_test.py $<TARGET_FILE:mkdist> ${case})
endforeach()
