# SPDX-License-Identifier: GPL-3.0-or-later
# One-step set-up: `make run` builds and starts the engine, `make test` builds and
# runs every test, plain and under AddressSanitizer + UndefinedBehaviorSanitizer,
# and the threaded tests under ThreadSanitizer. `make fuzz` runs the libFuzzer
# targets of fuzz/ for FUZZ_SECONDS each (clang); `make fuzz-gate` is the fixed,
# repeatable fuzz check of the CI gate (.ci/run).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_GEN := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all build build-asan build-tsan build-fuzz run test test-plain test-asan test-tsan fuzz fuzz-gate perft-deep bench bench-perft bench-perft960 bench-search bench-threads bench-threads-match bench-clock bench-clock-games pgo install uninstall package clean

all: build

build:
	@test -f build/CMakeCache.txt || cmake -S . -B build $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j $(JOBS)

build-asan:
	@test -f build-asan/CMakeCache.txt || cmake -S . -B build-asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)

build-tsan:
	@test -f build-tsan/CMakeCache.txt || cmake -S . -B build-tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_TSAN=ON
	cmake --build build-tsan -j $(JOBS) --target corvane corvane_tests

run: build
	./build/corvane

# The three stages one after another, also under `make -j` (each builds with
# the jobs it is given).
test:
	$(MAKE) test-plain
	$(MAKE) test-asan
	$(MAKE) test-tsan

test-plain: build
	cd build && ctest --output-on-failure -j $(JOBS) -LE deep

test-asan: build-asan
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -LE deep

# The tests in which the search thread runs beside the command loop: the real
# program driven through its pipes (searches, pondering, analysis, stop commands,
# shutdown during a search, the relay thread, UCI sessions), the search on
# several threads in the library and in the program, and the shared tables under
# concurrent use. A reported race fails the test: the program then ends at once
# with a status other than 0.
TSAN_TESTS := Semaphore|SearchThread|GuiFlows|Protocol|Startup|Console|Options|Ics|LongGame|BookProgram|BookGame|ThreadedShutdown|InputLimits|ThreadedSession|ThreadedSearch|ThreadedTable|ThreadedEngine|Uci\.|XboardSettings|LevelsSession|LevelsStrength|Tuner\.
test-tsan: build-tsan
	cd build-tsan && TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1" ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

# libFuzzer targets (fuzz/; see fuzz/run.sh). `make fuzz`: open-ended, each
# target for FUZZ_SECONDS from its seed corpus and what earlier runs learnt.
# `make fuzz-gate`: every committed corpus input replayed, then FUZZ_RUNS runs of
# each target with a fixed seed; nothing learnt is kept. Any clang with the
# libFuzzer runtime will do: clang++, else the newest clang++-N installed.
FUZZ_SECONDS ?= 60
FUZZ_RUNS ?= 4000
FUZZ_TARGETS := settspos parse_move book_builder book_file bin_book epd test_suite commands commands_threaded uci
CLANGXX ?= $(shell command -v clang++ 2>/dev/null || ls /usr/bin/clang++-[0-9]* 2>/dev/null | sort -V | tail -n 1)
build-fuzz:
	@test -f build-fuzz/CMakeCache.txt || cmake -S . -B build-fuzz $(CMAKE_GEN) -DCMAKE_CXX_COMPILER=$(CLANGXX) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_FUZZ=ON -DCORVANE_TESTS=OFF -DCORVANE_LTO=OFF
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets

fuzz: build-fuzz
	fuzz/run.sh explore build-fuzz/fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

fuzz-gate: build-fuzz
	fuzz/run.sh gate build-fuzz/fuzz $(FUZZ_RUNS) $(FUZZ_TARGETS)

perft-deep: build
	cd build && ctest --output-on-failure -L deep

# Speed: the search bench (node signature and nodes per second) and perft.
bench: bench-search bench-perft

bench-search: build
	bench/search.sh build/corvane

bench-perft: build
	bench/perft.sh build/corvane

bench-perft960: build
	bench/perft.sh build/corvane 5 0 chess960

# Several threads: the bench's nodes per second with threads=1 and threads=2,
# and a 100-game match of threads=2 against threads=1 at 10 s + 0.1 s (about an
# hour, XBoard under Xvfb). Run them on a quiet machine.
bench-threads: build
	bench/threads_nps.sh build/corvane

bench-threads-match: build
	bench/threads_match.py build/corvane

# The clock: how far answers fall from the hard limit (threads 1, 2, 8, 64 and
# time left 1 ms to 5 s) and how close "go movetime" comes to its time (about
# a minute), and sudden-death games at 1 s and 2 s against Fairy-Max in XBoard
# and UCI, counting losses on time (400 games, about an hour and a half).
bench-clock: build
	bench/clock_overshoot.py build/corvane

bench-clock-games: build
	bench/sudden_death.sh build/corvane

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

# `make install` puts the Release build of build/ under PREFIX (bin/corvane, the
# manual page, README and LICENSE, the XBoard plugin file); DESTDIR stages it
# elsewhere. `make uninstall` removes the files that build/install_manifest.txt
# lists. `make package` builds the Debian package from the same build:
# build/corvane_VERSION_ARCH.deb.
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST=build/install_manifest.txt -P packaging/uninstall.cmake

package: build
	cd build && cpack -G DEB
	@ls build/*.deb

clean:
	rm -rf build build-asan build-tsan build-fuzz build-pgo build-pgo-gen build-pgo-data
