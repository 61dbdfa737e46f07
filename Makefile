# make run     - install what is missing, build, start foldrix
# make test    - install what is missing, build with sanitizers, run every test
# make test-beyond-vt100 - the same build; only the slowest conformance
#                screens, vttest's of terminals beyond the VT100 (menu 11)
# make install - install foldrix and leafout under PREFIX (DESTDIR honoured),
#                stripped; make install STRIP= keeps the debugging symbols
# make uninstall - remove them again (same PREFIX and DESTDIR)
# make deb     - build a Debian package in build-deb/
# make crash   - the crash-at-every-step test over a large file (CRASH_MB=64)
BUILD      ?= build
TESTBUILD  ?= build-test
FUZZBUILD  ?= build-fuzz
DEBBUILD   ?= build-deb
PREFIX     ?= /usr/local
DESTDIR    ?=
STRIP      ?= yes
JOBS       ?= $(shell nproc)
# make fuzz [FUZZ_SECONDS=60] [FUZZ_TARGETS="dft drives"]
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=

.PHONY: run test test-build test-beyond-vt100 build deps clean fuzz install uninstall deb

deps:
	@sh scripts/deps.sh

# Only what runs: the programs, the shipped files and the man pages.
build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS) --target foldrix leafout foldrix-unpack foldrix_data foldrix_man foldrix_changelog

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX) $(if $(STRIP),--strip)

uninstall: build
	sh scripts/uninstall.sh $(BUILD) "$(PREFIX)" "$(DESTDIR)"

deb: deps
	cmake -S . -B $(DEBBUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(DEBBUILD) -j $(JOBS) --target foldrix leafout foldrix-unpack foldrix_data foldrix_man foldrix_changelog
	cd $(DEBBUILD) && cpack -G DEB

run: build
	./$(BUILD)/foldrix

# A test that fails is run once more: a real fault fails twice; the end-to-end
# tests drive real terminals and programs, whose timing a loaded machine bends.
# The conformance screens beyond the VT100 take about 85 s of test time: a
# target of their own runs just them.
BEYOND_VT100 = ^ConformanceBeyondVt100[.]
CTEST = ctest --output-on-failure -j $(JOBS) --repeat until-pass:2

test-build: deps
	cmake -S . -B $(TESTBUILD) -DCMAKE_BUILD_TYPE=Debug -DFOLDRIX_SANITIZE=ON
	cmake --build $(TESTBUILD) -j $(JOBS)

test: test-build
	cd $(TESTBUILD) && $(CTEST)

test-beyond-vt100: test-build
	cd $(TESTBUILD) && $(CTEST) -R '$(BEYOND_VT100)'

fuzz:
	@sh scripts/deps.sh clang libclang-rt-dev
	# One build at a time in the folder; the fuzzers themselves may run side by side.
	flock $(FUZZBUILD).lock sh -c 'cmake -S . -B $(FUZZBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOLDRIX_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ && \
	  cmake --build $(FUZZBUILD) -j $(JOBS) --target $(if $(FUZZ_TARGETS),$(addprefix fuzz_,$(FUZZ_TARGETS)),fuzz_all)'
	sh scripts/fuzz.sh $(FUZZBUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD) $(TESTBUILD) $(FUZZBUILD) $(DEBBUILD)

# make bench [BENCH_BIG=1] - a release build, then foldrix's figures against
# peers measured side by side (docs/bench.md); not part of make test.
BENCHBUILD ?= build-bench
.PHONY: bench
bench: deps
	cmake -S . -B $(BENCHBUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCHBUILD) -j $(JOBS) --target foldrix termcheck launcher_bench screen_bench copy_bench batch_bench
	sh scripts/bench.sh $(BENCHBUILD)

# make crash [CRASH_MB=64] - the crash-at-every-step test over a large file:
# every copy step is a point to be killed at (make test runs it over a small one).
CRASH_MB ?= 64
crash: deps
	cmake -S . -B $(TESTBUILD) -DCMAKE_BUILD_TYPE=Debug -DFOLDRIX_SANITIZE=ON
	cmake --build $(TESTBUILD) -j $(JOBS) --target crash_tests crash_probe
	cd $(TESTBUILD) && FOLDRIX_CRASH_MB=$(CRASH_MB) ctest --output-on-failure -R CrashAtEveryStep
