#!/usr/bin/env bash
set -euo pipefail
c++ -o usb_read usb_read.cpp $(pkg-config --cflags --libs fastusb)
./usb_read 1234 5678 6 16384 >capture.bin
