# cmake --install of mkdist and its stubs, tried from a moved prefix.
# Included from tests/tool/CMakeLists.txt.
add_test(NAME mkdist_install
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/mkdist_install.sh ${CMAKE_BINARY_DIR} ${INST_STUB_WIN32}
                 ${INST_STUB_WIN64} ${CMAKE_CURRENT_BINARY_DIR}/mkdist_install)
