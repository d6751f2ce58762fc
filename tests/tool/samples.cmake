# The sample SDK and the licence text keep the figures the installer's pages show.
add_test(NAME Samples.SdkFigures COMMAND sh ${CMAKE_SOURCE_DIR}/samples/kesto-sdk/check-figures.sh)
set_tests_properties(Samples.SdkFigures PROPERTIES ENVIRONMENT "MKDIST=$<TARGET_FILE:mkdist>")
add_test(NAME Samples.LicenceText COMMAND sh ${CMAKE_SOURCE_DIR}/samples/kesto-sdk/check-license.sh)
