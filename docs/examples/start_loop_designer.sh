#!/usr/bin/env bash
set -euo pipefail
loop_designer
