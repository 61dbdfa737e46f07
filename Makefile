# make run   - install what is missing, build, start foldrix
# make test  - install what is missing, build with sanitizers, run every test
BUILD      ?= build
TESTBUILD  ?= build-test
FUZZBUILD  ?= build-fuzz
JOBS       ?= $(shell nproc)
# make fuzz [FUZZ_SECONDS=60] [FUZZ_TARGETS="dft drives"]
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=

.PHONY: run test build deps clean fuzz

deps:
	@sh scripts/deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/foldrix

test: deps
	cmake -S . -B $(TESTBUILD) -DCMAKE_BUILD_TYPE=Debug -DFOLDRIX_SANITIZE=ON
	cmake --build $(TESTBUILD) -j $(JOBS)
	cd $(TESTBUILD) && ctest --output-on-failure -j $(JOBS)

fuzz:
	@sh scripts/deps.sh clang libclang-rt-dev
	# One build at a time in the folder; the fuzzers themselves may run side by side.
	flock $(FUZZBUILD).lock sh -c 'cmake -S . -B $(FUZZBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOLDRIX_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ && \
	  cmake --build $(FUZZBUILD) -j $(JOBS) --target $(if $(FUZZ_TARGETS),$(addprefix fuzz_,$(FUZZ_TARGETS)),fuzz_all)'
	sh scripts/fuzz.sh $(FUZZBUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD) $(TESTBUILD) $(FUZZBUILD)
