# Signed installers (osslsigncode, openssl): verify, list and extract accept
# the certificate table and nothing else after the distribution.
add_test(NAME mkdist_signed
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/mkdist_signed.sh $<TARGET_FILE:mkdist> ${INST_STUB_WIN64}
                 ${CMAKE_CURRENT_BINARY_DIR}/mkdist_signed)
