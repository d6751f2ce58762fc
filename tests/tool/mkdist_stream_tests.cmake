# Whole-program tests of mkdist's streaming promises, one CTest test per case
# of mkdist_stream_test.py. Exit status 77 (a tmpfs cannot be mounted) is a skip.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
foreach(case verify_whole non_regular extract_links work_file_names root_destination full_disk lh5_stream build_links interrupted)
  add_test(NAME mkdist_stream_${case}
           COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/mkdist_stream_test.py $<TARGET_FILE:mkdist> ${case})
  set_tests_properties(mkdist_stream_${case} PROPERTIES SKIP_RETURN_CODE 77)
endforeach()
