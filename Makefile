# The two commands of the README: `make demo` and `make test`.
BUILD_DIR ?= build
# The tree of `make sanitize`: everything built with AddressSanitizer and
# UndefinedBehaviorSanitizer, the same tests run in it.
SANITIZE_DIR ?= build-asan
JOBS ?= $(shell nproc)

.PHONY: all deps build demo test sanitize bench clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD_DIR)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

demo: build
	@scripts/run-demo.sh $(BUILD_DIR)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

sanitize: deps
	@$(MAKE) --no-print-directory build BUILD_DIR=$(SANITIZE_DIR) CMAKE_FLAGS=-DSCRIVANT_SANITIZE=ON
	cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	@bench/run.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
