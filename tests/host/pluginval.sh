#!/usr/bin/env bash
# Validates the built bundle with pluginval at strictness 10, editor tests
# included, under a virtual X server of its own. Exits 77 (skipped) when the
# tool is not there, as on a machine without the shared tools.
# Usage: pluginval.sh <pluginval> <bundle> <output folder>
set -euo pipefail
tool="$1"
bundle="$(cd "$2" && pwd)"
out="$3"

if [ ! -x "$tool" ]; then
    echo "pluginval not found at $tool: validation skipped"
    exit 77
fi

rm -rf "$out"
mkdir -p "$out/home"
# The plug-in writes its settings and Init preset into HOME, pluginval its own
# settings: none of it goes to the user's.
export HOME="$out/home"
unset XDG_CONFIG_HOME

xvfb-run -a "$tool" --strictness-level 10 --timeout-ms 120000 --output-dir "$out" --validate "$bundle"
