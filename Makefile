# ORUKestro developer commands.
JOBS ?= $(shell nproc)
GEN  := -G Ninja
ASAN_DIR    := build/asan
RELEASE_DIR := build/release
BENCH_DIR   := build/bench
# Builds started by the build (the fuzz targets' own project) run JOBS jobs too.
export CMAKE_BUILD_PARALLEL_LEVEL := $(JOBS)
# What `make run` needs: the programs, and nothing the tests alone use.
PROGRAMS    := ORUKestro ORURemoteSupport
# Installed beside the programs: the .xls reader process and the database
# passwords tool (`cmake --install` of the release build needs them built).
HELPERS     := kestro-xls-reader kestro-db-passwords

.PHONY: deps run test bench fuzz build clean

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(RELEASE_DIR) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target $(PROGRAMS) $(HELPERS)

run: build
	./$(RELEASE_DIR)/app/ORUKestro

# Line tables only (-g1): file and line in sanitizer reports, at half the disk.
ASAN_CONFIGURE := cmake -S . -B $(ASAN_DIR) $(GEN) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
                  -DKESTRO_SANITIZE=ON -DKESTRO_WERROR=ON
test: deps
	$(ASAN_CONFIGURE)
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BENCH_DIR) $(GEN) -DCMAKE_BUILD_TYPE=Release -DKESTRO_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	scripts/run-benches.sh $(BENCH_DIR)/bench

# Every fuzz target for FUZZ_SECONDS each (ten minutes when not given), one
# after another, with the sanitizers; prints each target's executions a second.
FUZZ_SECONDS ?= 600
fuzz: deps
	$(ASAN_CONFIGURE)
	cmake --build $(ASAN_DIR) -j $(JOBS) --target fuzzers
	scripts/run-fuzzers.sh $(ASAN_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf build
