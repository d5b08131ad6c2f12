# Thin front end over the CMake presets.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
MAKEFLAGS += --no-print-directory

.PHONY: all build run test asan portable clang nosse2 bench fuzz install package deps clean web

all: build

# Each target installs only the packages it uses (scripts/ensure-deps.sh).
deps:
	@./scripts/ensure-deps.sh test

build: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS)

# The program alone: no test framework is needed, none is built. It runs in
# run/ (ignored by git), so that the client files it writes, which hold social
# security numbers, never land among the sources.
run:
	@./scripts/ensure-deps.sh run
	@cmake --preset default -DEST_BUILD_TESTS=OFF >/dev/null
	@cmake --build --preset default -j $(JOBS) --target est1040
	@mkdir -p -m 700 run
	@[ -e run/custom.msg ] || cp examples/custom.msg run/custom.msg
	@cd run && ../build/est1040

# The browser edition, build-web/site/: Debian's emscripten, whose optimiser
# needs Debian's acorn (NODE_PATH) whichever node is first on the PATH.
web:
	@./scripts/ensure-deps.sh web
	@export NODE_PATH=/usr/share/nodejs; cmake --preset web >/dev/null && \
	  cmake --build --preset web -j $(JOBS)

# On a terminal, the run on one line that it rewrites, cut to the terminal's
# width; elsewhere ctest's plain lines (scripts/run-ctest.sh). The browser
# tests use the site and their driver (scripts/web-tools.sh).
test: build web
	@./scripts/web-tools.sh build-web/node
	@./scripts/run-ctest.sh default $(JOBS)

# The unit and whole-program tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-asan/; any finding fails its test.
asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@./scripts/run-ctest.sh asan $(JOBS)

# The unit and whole-program tests with the fast kernels of src/fast/ built
# as their portable twins alone (EST_PORTABLE), in build-portable/: the paths
# that a machine without SSE2 takes are tested too.
portable: deps
	@cmake --preset portable >/dev/null
	@cmake --build --preset portable -j $(JOBS)
	@./scripts/run-ctest.sh portable $(JOBS)

# The unit and whole-program tests built with clang, its warnings at the
# project's flags taken as errors, in build-clang/.
clang:
	@./scripts/ensure-deps.sh clang
	@cmake --preset clang >/dev/null
	@cmake --build --preset clang -j $(JOBS)
	@./scripts/run-ctest.sh clang $(JOBS)

# The unit and whole-program tests as a machine without SSE2 builds them (an
# ARM one, say): the word kernels of src/fast/ on, the SSE2 ones compiled
# out, warnings taken as errors, in build-nosse2/.
nosse2: deps
	@cmake --preset nosse2 >/dev/null
	@cmake --build --preset nosse2 -j $(JOBS)
	@./scripts/run-ctest.sh nosse2 $(JOBS)

# The program looks for its system settings in PREFIX/etc/est1040 (in
# /etc/est1040 for PREFIX=/usr), fixed when it is built: the build is
# configured for the prefix it is installed under (and the preset puts
# /usr/local back for the next make build).
install:
	@./scripts/ensure-deps.sh run
	@cmake --preset default -DEST_BUILD_TESTS=OFF "-DCMAKE_INSTALL_PREFIX=$(PREFIX)" >/dev/null
	@cmake --build --preset default -j $(JOBS) --target est1040
	@cmake --install build --prefix "$(PREFIX)"

# A Debian package, build-deb/est1040_VERSION_ARCH.deb: the program built
# apart with Debian's hardening flags (dpkg-buildflags), then CPack, which
# takes its dependencies from the binary (dpkg-shlibdeps). Where emscripten
# is installed the browser edition (make web) goes in too, under
# /usr/share/est1040/web/.
package:
	@./scripts/ensure-deps.sh package
	@if command -v emcmake >/dev/null 2>&1; then $(MAKE) web; else \
	  echo "est1040: emscripten is not installed; the package leaves out the browser edition"; fi
	@export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	  cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEST_BUILD_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr \
	  "-DCMAKE_CXX_FLAGS=$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  "-DCMAKE_EXE_LINKER_FLAGS=$$(dpkg-buildflags --get LDFLAGS)" >/dev/null
	@cmake --build build-deb -j $(JOBS) --target est1040
	@cd build-deb && cpack
	@echo "est1040: the package is in build-deb/"

bench:
	@./scripts/ensure-deps.sh bench
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS)
	@./bench/run-all.sh build-bench

# Each fuzz target (fuzz/targets.cmake) for FUZZ_TIME seconds (clang,
# libFuzzer and AddressSanitizer, in build-fuzz/). New inputs that fail are
# written to build-fuzz/found/NAME/; copy each into tests/data/fuzz/NAME/ to
# keep it tested.
FUZZ_TIME ?= 60
fuzz:
	@./scripts/ensure-deps.sh fuzz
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
	rm -rf build build-asan build-portable build-clang build-nosse2 build-bench build-fuzz build-deb build-web
