"""pyusb's libusb-1.0 backend on the libusb stand-in, as a Python program
that knows nothing of the emulation meets the chip: it enumerates, reads
the strings, takes the interface from ftdi_sio, talks to the chip and
gives the interface back.

Run with LD_LIBRARY_PATH naming the stand-in's folder (ctest does), so that
the backend's dlopen("libusb-1.0.so.0") loads it instead of the system's.
The board folder is a private one, set before the stand-in first looks.
"""
import logging
import os
import sys
import tempfile

logging.basicConfig(level=logging.ERROR, stream=sys.stderr)

board = tempfile.TemporaryDirectory(prefix="keldra-pyusb-")
os.environ["TORVIK_VIRTUAL_BOARD"] = board.name

import usb.backend.libusb1  # noqa: E402
import usb.core  # noqa: E402
import usb.util  # noqa: E402

failures = []


def check(what, got, expected):
    if got != expected:
        failures.append(f"{what}: got {got!r}, expected {expected!r}")


backend = usb.backend.libusb1.get_backend()
if backend is None:
    sys.exit("pyusb's libusb-1.0 backend did not load (see the error above)")

with open("/proc/self/maps") as maps:
    loaded = [line.split()[-1] for line in maps if "libusb-1.0.so" in line]
standin = os.environ["KELDRA_USB_STANDIN_DIR"]
if not loaded or not all(path.startswith(standin) for path in set(loaded)):
    sys.exit(f"libusb-1.0 came from {sorted(set(loaded))}, not from {standin}")

devices = list(usb.core.find(find_all=True, backend=backend))
check("chips on the bus", [(d.idVendor, d.idProduct) for d in devices], [(0x0403, 0x6001)])
if not devices:
    sys.exit("\n".join(failures))
dev = devices[0]
check("bcdDevice", dev.bcdDevice, 0x0600)
check("languages", dev.langids, (0x0409,))
check("maker", dev.manufacturer, "FTDI")
check("product", dev.product, "FT232R USB UART")
check("serial number", dev.serial_number, "VB000001")
check("speed", dev.speed, usb.util.SPEED_FULL)
cfg = dev.get_active_configuration()
intf = cfg[(0, 0)]
check("endpoints", [e.bEndpointAddress for e in intf], [0x81, 0x02])

check("ftdi_sio bound", dev.is_kernel_driver_active(0), True)
dev.detach_kernel_driver(0)
dev.set_configuration()
usb.util.claim_interface(dev, 0)
# Latency 1 ms, then synchronous bit-bang with the board's mask: the pins
# read back as the chip drives them, RESET high.
dev.ctrl_transfer(0x40, 0x09, 1, 1)
dev.ctrl_transfer(0x40, 0x0B, 0x04C8, 1)
dev.write(0x02, bytes([0xC8]))
packet = dev.read(0x81, 64)
check("status bytes", list(packet[:2]), [0x01, 0x60])
# The undriven pins read their pull-ups.
check("pins", list(dev.ctrl_transfer(0xC0, 0x0C, 0, 1, 1)), [0xFF])
dev.ctrl_transfer(0x40, 0x0B, 0x0000, 1)
usb.util.release_interface(dev, 0)
dev.attach_kernel_driver(0)
check("ftdi_sio back", dev.is_kernel_driver_active(0), True)
usb.util.dispose_resources(dev)

if failures:
    sys.exit("\n".join(failures))
print("pyusb enumerated and drove the emulated FT232R")
