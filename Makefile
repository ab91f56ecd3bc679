# The two commands of the README: `make demo` and `make test`. `make help`
# lists every target with the line after its `##`.
BUILD_DIR ?= build
# The tree of `make sanitize`: everything built with AddressSanitizer and
# UndefinedBehaviorSanitizer, the same tests run in it.
SANITIZE_DIR ?= build-asan
# The tree of `make fuzz`, and how long it runs each target.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
# What make install and make uninstall place files under.
PREFIX ?= /usr/local

.PHONY: all help deps configure build demo test sanitize fuzz bench install uninstall package clean

all: build

help: ## this list
	@echo "make TARGET [VARIABLE=VALUE...]; the targets:"
	@awk '/^[a-z]+:.*## / { name = $$0; sub(/:.*/, "", name); text = $$0; sub(/.*## /, "", text);\
	  printf "  %-10s %s\n", name, text }' $(firstword $(MAKEFILE_LIST))
	@echo "variables: BUILD_DIR ($(BUILD_DIR)), JOBS ($(JOBS)), PYTHON2 (Python 2.7 to build for),"
	@echo "  PYTHON3 (the Python 3 to build build/python3/ for),"
	@echo "  PREFIX ($(PREFIX)) and DESTDIR (install, uninstall), FUZZ_SECONDS ($(FUZZ_SECONDS)),"
	@echo "  CMAKE_GENERATOR (Ninja when ninja is there, else Unix Makefiles)"
	@echo "one test: ctest --test-dir $(BUILD_DIR) -R NAME --output-on-failure (ctest -N lists them)"

deps: ## install the Debian packages that are missing (scripts/install-deps.sh)
	@scripts/install-deps.sh

# Configures when the tree has never been configured successfully, PYTHON2
# is given with a new value or the generator changed (scripts/configure.sh
# says when exactly), with CMAKE_FLAGS added to the cmake command.
configure: deps ## configure the build tree (BUILD_DIR) when it needs it
	@scripts/configure.sh $(BUILD_DIR) $(CMAKE_FLAGS)

build: configure ## build everything in the build tree: modules, engine, tools, tests, benchmarks
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Only the modules, the engine and the tools that the demo runs.
demo: configure ## build what the demo needs and run it (examples/demo.py)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target demo_programs
	@scripts/run-demo.sh $(BUILD_DIR)

# Every test, then every test again in the sanitizer build (make sanitize).
test: build ## build, run every test, then make sanitize
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory sanitize

# The fuzz targets, built with clang and libFuzzer in their own tree, each run
# for FUZZ_SECONDS (scripts/run-fuzz.sh).
fuzz: ## build the fuzz targets in FUZZ_DIR and run each for FUZZ_SECONDS
	@scripts/install-deps.sh --fuzz
	@scripts/run-fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

sanitize: deps ## build SANITIZE_DIR with ASan and UBSan and run every test in it
	@$(MAKE) --no-print-directory build BUILD_DIR=$(SANITIZE_DIR) CMAKE_FLAGS=-DSCRIVANT_SANITIZE=ON
	cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build ## run the benchmarks (bench/README.md)
	@scripts/install-deps.sh --bench
	@bench/run.sh $(BUILD_DIR)

# Installs under PREFIX (staged under DESTDIR when given) and registers the
# installed engine in DESTDIR/etc/scrivant/registry.reg (cmake/Install.cmake).
install: build ## install under PREFIX (DESTDIR stages it) and register the engine
	DESTDIR=$(DESTDIR) cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# Removes what the last make install of BUILD_DIR wrote and its registration.
uninstall: ## remove what make install installed, and its registration
	@DESTDIR=$(DESTDIR) scripts/uninstall.sh $(BUILD_DIR)/install_manifest.txt

# The Debian package of the Python 3 modules, python3-scrivant_VERSION_ARCH.deb
# in BUILD_DIR (scripts/make-deb.sh; README.md says what it installs).
package: configure ## build the Debian package of the Python 3 modules into BUILD_DIR
	cmake --build $(BUILD_DIR) -j $(JOBS) --target package_programs
	@scripts/make-deb.sh $(BUILD_DIR)

clean: ## remove the build, sanitizer and fuzz trees
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR)
