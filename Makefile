# The front door. Every target installs the packages that it needs and the machine lacks.

JOBS ?= $(shell nproc)
SOURCES = $(shell find src programs tests benchmarks -name '*.h' -o -name '*.cpp' -o -name '*.c')

.PHONY: build play test sanitize fuzz bench format check clean

build:
	@scripts/install_packages.sh build
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target programs

play: build
	@scripts/install_packages.sh play
	@scripts/play.sh build/release/bin

test:
	@scripts/install_packages.sh build test
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	ctest --preset release -j $(JOBS)

sanitize:
	@scripts/install_packages.sh build test
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

# Builds every fuzz target and runs each over its corpus, then for FUZZ_SECONDS more, FUZZ_JOBS at a time.
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 4
fuzz:
	@scripts/install_packages.sh build fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	FUZZ_JOBS=$(FUZZ_JOBS) scripts/fuzz.sh build/fuzz/bin $(FUZZ_SECONDS)

bench: build
	@scripts/install_packages.sh bench
	cmake --build --preset release -j $(JOBS) --target benchmarks
	scripts/run_benchmarks.sh build/release/bin

format:
	@scripts/install_packages.sh format
	@clang-format -i $(SOURCES)

check:
	@scripts/install_packages.sh build format
	@clang-format --dry-run --Werror $(SOURCES)
	python3 scripts/check_includes.py

clean:
	rm -rf build
