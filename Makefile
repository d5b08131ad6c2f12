# Thin front end over the CMake presets.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
MAKEFLAGS += --no-print-directory

.PHONY: all build run test bench fuzz deps clean

all: build

deps:
	@./scripts/ensure-deps.sh

build: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS)

run: build
	@./build/est1040

test: build
	@ctest --preset default -j $(JOBS)

bench: deps
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS)
	@./bench/run-all.sh build-bench

# Each fuzz target (fuzz/targets.cmake) for FUZZ_TIME seconds (clang,
# libFuzzer and AddressSanitizer, in build-fuzz/). New inputs that fail are
# written to build-fuzz/found/NAME/; copy each into tests/data/fuzz/NAME/ to
# keep it tested.
FUZZ_TIME ?= 60
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DEST_BUILD_TESTS=OFF -DEST_BUILD_FUZZ=ON \
	  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address" >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	@for t in $$(sed -n 's/^set(EST_FUZZ_TARGETS \(.*\))$$/\1/p' fuzz/targets.cmake); do \
	  mkdir -p build-fuzz/corpus/$$t build-fuzz/found/$$t; \
	  echo "== $${t}_fuzz"; \
	  ./build-fuzz/fuzz/$${t}_fuzz -max_total_time=$(FUZZ_TIME) \
	    -artifact_prefix=build-fuzz/found/$$t/ build-fuzz/corpus/$$t tests/data/fuzz/$$t || \
	  { echo "$${t}_fuzz: failing input in build-fuzz/found/$$t/ (copy it to tests/data/fuzz/$$t/)"; \
	    exit 1; }; \
	done

clean:
	rm -rf build build-bench build-fuzz
