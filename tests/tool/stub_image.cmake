# The built stubs must never hold the exact distribution signature, or a stub
# with nothing attached could find itself.
add_executable(stub_signature_check ${CMAKE_CURRENT_LIST_DIR}/stub_signature_check.cpp)
target_link_libraries(stub_signature_check PRIVATE inst_posix)
add_test(NAME StubImage.HoldsNoExactSignature
         COMMAND stub_signature_check ${INST_STUB_WIN32} ${INST_STUB_WIN64})

# Nothing in the stubs may pull in the C++ exception runtime: it would more
# than double the stub. Its terminate handler's text is the telltale.
add_test(NAME StubImage.CarriesNoExceptionRuntime
         COMMAND sh -c "for stub; do if grep -q -a 'terminate called' \"$stub\"; then echo \"$stub: carries the C++ exception runtime\"; exit 1; fi; done" sh ${INST_STUB_WIN32} ${INST_STUB_WIN64})

# Every static import of the stubs is a library Windows takes from the system
# folder only (stub_imports.sh says which and why).
find_program(INST_MINGW_OBJDUMP NAMES x86_64-w64-mingw32-objdump REQUIRED)
add_test(NAME StubImage.ImportsOnlySystemLibraries
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/stub_imports.sh ${INST_MINGW_OBJDUMP}
                 ${INST_STUB_WIN32} ${INST_STUB_WIN64})
