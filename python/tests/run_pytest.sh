#!/bin/sh
# Runs the module's pytest suite; reports skipped (77) where pytest or numpy
# is missing, so a machine without them never counts as a pass.
python="$1"
tests="$2"
"$python" -c "import pytest, numpy" 2>/dev/null || exit 77
exec "$python" -m pytest -q -p no:cacheprovider "$tests"
