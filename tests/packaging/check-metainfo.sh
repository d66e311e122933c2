#!/usr/bin/env bash
# Validates a metainfo file made with a screenshot address, the form that is installed once one is configured.
# Usage: check-metainfo.sh METAINFO
set -euo pipefail
grep -q '<screenshot type="default">' "$1" || { echo "FAIL: $1 has no screenshot" >&2; exit 1; }
appstreamcli validate --no-net "$1"
