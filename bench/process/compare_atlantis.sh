#!/usr/bin/env bash
# Ours against atlantis only, in the test window: compare_peers.sh without
# the Wine row. Options are compare_peers.sh's (--frames N, --rounds R, ...).
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exec bash "$here/compare_peers.sh" --skip wine --sizes 600x400 "$@"
