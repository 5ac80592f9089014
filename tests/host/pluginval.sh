#!/usr/bin/env bash
# Validates the built bundle with pluginval at strictness 10, editor tests
# included, under a virtual X server of its own. Exits 77 (skipped) when the
# tool is not there, as on a machine without the shared tools.
# Usage: pluginval.sh <pluginval> <bundle> <output folder>
set -euo pipefail
with_xvfb="$(cd "$(dirname "$0")/../../scripts" && pwd)/with-xvfb.sh"
tool="$1"
bundle="$(cd "$2" && pwd)"
out="$3"

if [ ! -x "$tool" ]; then
    echo "pluginval not found at $tool: validation skipped"
    exit 77
fi

rm -rf "$out"
mkdir -p "$out/home" "$out/tmp"
# The plug-in writes its settings and Init preset into HOME, pluginval its own
# settings: none of it goes to the user's. Temporary files stay in the build
# tree too, where no other checkout's run can meet them.
export HOME="$out/home"
export TMPDIR="$out/tmp"
unset XDG_CONFIG_HOME

"$with_xvfb" "$tool" --strictness-level 10 --timeout-ms 120000 --output-dir "$out" --validate "$bundle"
