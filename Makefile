# One-step set-up: `make run` builds and starts the engine, `make test` builds and
# runs every test, plain and under AddressSanitizer + UndefinedBehaviorSanitizer.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_GEN := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all build build-asan run test test-plain test-asan perft-deep bench bench-perft bench-search pgo clean

all: build

build:
	@test -f build/CMakeCache.txt || cmake -S . -B build $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j $(JOBS)

build-asan:
	@test -f build-asan/CMakeCache.txt || cmake -S . -B build-asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)

run: build
	./build/corvane

test: test-plain test-asan

test-plain: build
	cd build && ctest --output-on-failure -j $(JOBS) -LE deep

test-asan: build-asan
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -LE deep

perft-deep: build
	cd build && ctest --output-on-failure -L deep

# Speed: the search bench (node signature and nodes per second) and perft.
bench: bench-search bench-perft

bench-search: build
	./build/corvane bench

bench-perft: build
	bench/perft.sh build/corvane

# Profile-guided build in build-pgo/: an instrumented engine plays the bench and
# perft, then the engine is rebuilt with the profile.
PGO_DATA := $(CURDIR)/build-pgo-data
pgo:
	rm -rf $(PGO_DATA)
	cmake -S . -B build-pgo-gen $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF -DCORVANE_PGO=GENERATE -DCORVANE_PGO_DIR=$(PGO_DATA)
	cmake --build build-pgo-gen -j $(JOBS) --target corvane
	cd build-pgo-gen && ./corvane bench 7 > /dev/null && printf 'perft 5\nquit\n' | ./corvane > /dev/null
	cmake -S . -B build-pgo $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF -DCORVANE_PGO=USE -DCORVANE_PGO_DIR=$(PGO_DATA)
	cmake --build build-pgo -j $(JOBS) --target corvane
	./build-pgo/corvane bench

clean:
	rm -rf build build-asan build-pgo build-pgo-gen build-pgo-data
