#!/usr/bin/env bash
# Sets up (packages and build), then runs the vekconv example on a shipped
# sample file.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build/examples/vekconv version
build/examples/vekconv dungeon-to-json examples/data/sample_dungeon.dat
echo
