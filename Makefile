# Thin front end over the CMake presets.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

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

clean:
	rm -rf build build-bench build-fuzz
