#!/usr/bin/env bash
# The long run of the generated fidelity jobs: many seeds through the three
# printers and their interpreters, each failing seed's job kept to replay.
#
#   bash tools/generated-jobs.sh [SEEDS [FIRST [FEATURES]]]
#
# SEEDS defaults to 500, FIRST to a random seed (printed), FEATURES to the
# test's own list ("all" tries every feature, "-name" leaves one out).
# Needs a built tree (BUILD, default build/asan) with generated_job_tests;
# failing seeds' job texts go to BUILD/generated-failures/seed-N/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build/asan}
seeds=${1:-500}
first=${2:-$(( (RANDOM << 15 | RANDOM) + 1 ))}
test -x "$build/tests/fidelity/generated_job_tests" || cmake --build "$build" --target generated_job_tests >&2
mkdir -p "$build/generated-failures"
echo "seeds $first to $((first + seeds - 1))" >&2
QV_GENERATED_SEEDS=$seeds QV_GENERATED_FIRST_SEED=$first QV_GENERATED_FEATURES=${3:-${QV_GENERATED_FEATURES:-}} \
QV_GENERATED_KEEP=$(cd "$build" && pwd)/generated-failures \
  "$build/tests/fidelity/generated_job_tests" --gtest_filter='GeneratedJobs.*'
