# The fuzz targets, by name: fuzz/NAME_fuzz.cpp, built as NAME_fuzz by the
# fuzz build, with the inputs kept for it in tests/data/fuzz/NAME/. The test
# run gives each a brief bounded run when clang is on the machine.
set(EST_FUZZ_TARGETS names key_decoder csv clients)
