#!/bin/sh
# The engine calls no libusb function, and only its kernel interface calls
# ioctl. Checks the undefined symbols of the engine's object files.
# Usage: check_object_symbols.sh <objects separated by ';' or spaces>
command -v nm >/dev/null 2>&1 || { echo "nm missing"; exit 77; }
status=0
count=0
for obj in $(echo "$*" | tr ';' ' '); do
    count=$((count + 1))
    undefined=$(nm -u "$obj") || { echo "cannot read $obj"; exit 1; }
    if echo "$undefined" | grep -Eq '^ *U usb_'; then
        echo "$obj calls libusb:"; echo "$undefined" | grep -E '^ *U usb_'; status=1
    fi
    case "$obj" in
    *usbdevfs_kernel_system*) ;;
    *) if echo "$undefined" | grep -Eq '^ *U ioctl$'; then
           echo "$obj calls ioctl outside the kernel interface"; status=1
       fi ;;
    esac
done
[ "$count" -gt 0 ] || { echo "no object files given"; exit 1; }
echo "$count object files checked"
exit $status
