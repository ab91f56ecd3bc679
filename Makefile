# The two commands of the README: `make demo` and `make test`.
BUILD_DIR ?= build
# The tree of `make sanitize`: everything built with AddressSanitizer and
# UndefinedBehaviorSanitizer, the same tests run in it.
SANITIZE_DIR ?= build-asan
# The tree of `make fuzz`, and how long it runs each target.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)

.PHONY: all deps configure build demo test sanitize fuzz bench install clean

all: build

deps:
	@scripts/install-deps.sh

# Configures when the tree has never been configured successfully or PYTHON2
# is given with a new value (scripts/configure.sh says when exactly), with
# CMAKE_FLAGS added to the cmake command.
configure: deps
	@scripts/configure.sh $(BUILD_DIR) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

demo: build
	@scripts/run-demo.sh $(BUILD_DIR)

# Every test, then every test again in the sanitizer build (make sanitize).
test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory sanitize

# The fuzz targets, built with clang and libFuzzer in their own tree, each run
# for FUZZ_SECONDS (scripts/run-fuzz.sh).
fuzz:
	@scripts/install-deps.sh --fuzz
	@scripts/run-fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

sanitize: deps
	@$(MAKE) --no-print-directory build BUILD_DIR=$(SANITIZE_DIR) CMAKE_FLAGS=-DSCRIVANT_SANITIZE=ON
	cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	@scripts/install-deps.sh --bench
	@bench/run.sh $(BUILD_DIR)

# Installs under PREFIX (staged under DESTDIR when given) and registers the
# installed engine in DESTDIR/etc/scrivant/registry.reg (cmake/Install.cmake).
PREFIX ?= /usr/local
install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD_DIR) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR)
