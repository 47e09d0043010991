# Front door. `make run` and `make test` each do the whole set-up themselves.
BUILD    ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS     ?= $(shell nproc)
PYTHON   := /usr/bin/python3
PRODUCT  ?= arvel3s

.PHONY: all bootstrap configure build test unit e2e run clean package package-test

all: build

bootstrap:
	@scripts/bootstrap

$(BUILD)/CMakeCache.txt: | bootstrap
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

configure: bootstrap $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

unit: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

e2e: build
	VORN_ULMAR_BUILD=$(abspath $(BUILD)) $(PYTHON) -m pytest -q tests/e2e

test: unit e2e

# The daemon in the foreground on a simulated product (sim/$(PRODUCT).json):
# its system root under $(BUILD)/sim-root/$(PRODUCT), its controller from the
# same profile.
SIM_ROOT = $(BUILD)/sim-root/$(PRODUCT)
SIM_PROFILE = sim/$(PRODUCT).json
# The packaged configuration, with its Unix socket in the build folder
# instead of /run/vorn-ulmar (which only the systemd unit provides).
RUN_CONF = $(BUILD)/run.conf

run: build
	@test -f $(SIM_PROFILE) || { echo "no product $(PRODUCT): $(SIM_PROFILE) is missing" >&2; exit 1; }
	$(PYTHON) tools/sim-root --profile $(SIM_PROFILE) --out $(SIM_ROOT)
	sed 's|^zmq-ipc=.*|zmq-ipc=$(abspath $(BUILD))/ulmar.sock|' packaging/vorn-ulmar.conf > $(RUN_CONF)
	VORN_ULMAR_ROOT=$(abspath $(SIM_ROOT)) VORN_ULMAR_EC=$(abspath $(SIM_PROFILE)) \
		$(BUILD)/vorn-ulmar -c $(RUN_CONF)

# The Debian package of the daemon and ulmarctl, in $(BUILD).
package: configure
	cmake --build $(BUILD) -j $(JOBS) --target vorn-ulmar ulmarctl
	cd $(BUILD) && cpack -G DEB

# Builds the package, installs it on this machine (as root), checks it and
# purges it again.
package-test: package
	VORN_ULMAR_BUILD=$(abspath $(BUILD)) \
	VORN_ULMAR_DEB=$$(ls -t $(abspath $(BUILD))/vorn-ulmar_*.deb | head -n 1) \
		$(PYTHON) -m pytest -q tests/e2e/test_package.py

clean:
	rm -rf $(BUILD)

# Throughput, latency, memory and idle cost of the daemon on a simulated
# product against a bare ZeroMQ echo server, measured side by side. Reports
# only. Release build of its own; the table also goes to $(BENCH_BUILD)/bench/results.md.
BENCH_BUILD ?= build-bench
BENCH_ARGS  ?=

.PHONY: bench
bench: bootstrap
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target vorn-ulmar bench-echo bench-load
	$(PYTHON) bench/run.py --build $(BENCH_BUILD) --product $(PRODUCT) --out $(BENCH_BUILD)/bench/results.md $(BENCH_ARGS)

# Robustness: sanitizer builds, fuzzing and the soak test. Each has its own
# build directory; the default build is not touched.
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
SOAK_SECONDS ?= 120
SAN_JOBS ?= 2
SAN_COMMON := -O1 -g -fno-omit-frame-pointer
ASAN_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=all $(SAN_COMMON)
TSAN_FLAGS := -fsanitize=thread $(SAN_COMMON)
FUZZ_FLAGS := -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all $(SAN_COMMON)

.PHONY: test-asan test-tsan fuzz fuzz-build soak

# The unit and end-to-end suites against instrumented programs. Every
# sanitizer report goes to a log file below <build>/san-logs; any such file
# fails the target, also when the process that wrote it (a daemon a test
# stopped) could not fail a test itself.
define sanitized_suite
	rm -rf $(1)/san-logs && mkdir -p $(1)/san-logs
	$(2) status=0; \
	ctest --test-dir $(1) --output-on-failure -j $(SAN_JOBS) --timeout 600 || status=1; \
	VORN_ULMAR_BUILD=$(abspath $(1)) $(PYTHON) -m pytest -q -p no:cacheprovider tests/e2e || status=1; \
	if [ -n "$$(ls -A $(1)/san-logs)" ]; then \
		echo "sanitizer reports:"; head -n 60 $(1)/san-logs/*; status=1; \
	fi; \
	exit $$status
endef

test-asan: bootstrap
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug \
		-DCMAKE_CXX_FLAGS="$(ASAN_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(ASAN_FLAGS)"
	cmake --build $(ASAN_BUILD) -j $(SAN_JOBS)
	$(call sanitized_suite,$(ASAN_BUILD),\
		export ASAN_OPTIONS=detect_leaks=1:log_path=$(abspath $(ASAN_BUILD))/san-logs/asan; \
		export UBSAN_OPTIONS=print_stacktrace=1:log_path=$(abspath $(ASAN_BUILD))/san-logs/ubsan;)

test-tsan: bootstrap
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Debug \
		-DCMAKE_CXX_FLAGS="$(TSAN_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(TSAN_FLAGS)"
	cmake --build $(TSAN_BUILD) -j $(SAN_JOBS)
	$(call sanitized_suite,$(TSAN_BUILD),\
		export TSAN_OPTIONS=second_deadlock_stack=1:suppressions=$(abspath .ci/tsan.supp):log_path=$(abspath $(TSAN_BUILD))/san-logs/tsan;)

# libFuzzer targets (clang): every target runs FUZZ_SECONDS on its corpus
# copy under $(FUZZ_BUILD); fuzz/corpus/ holds the seeds.
fuzz-build: bootstrap
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DVORN_FUZZ=ON -DBUILD_TESTING=OFF -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)"
	cmake --build $(FUZZ_BUILD) -j $(SAN_JOBS) --target fuzz-targets

fuzz: fuzz-build
	fuzz/run-all $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Several clients, garbage, SIGHUP every 100 ms, UPower rewrites checked by a
# reader and SIGKILL in the middle of rewrites, for SOAK_SECONDS.
soak: configure
	cmake --build $(BUILD) -j $(JOBS) --target vorn-ulmar
	$(PYTHON) tests/soak/soak.py --build $(abspath $(BUILD)) --seconds $(SOAK_SECONDS)
