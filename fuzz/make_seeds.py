#!/usr/bin/env python3
"""Writes the seed corpus of the protocol fuzz targets (run from the repository root)."""
import os

def lrc(bs):
    return (-sum(bs)) & 0xFF

def frame(dev, fn, body):
    content = bytes([dev, fn, len(body) >> 8, len(body) & 0xFF]) + bytes(body)
    return b":" + content.hex().upper().encode() + b"%02X" % lrc(content) + b"\r\n"

def exception(dev, fn, code):
    content = bytes([dev, fn | 0x80, code])
    return b":" + content.hex().upper().encode() + b"%02X" % lrc(content) + b"\r\n"

def datagram(dev, fn, body):
    content = bytes([dev, fn, len(body) >> 8, len(body) & 0xFF]) + bytes(body)
    return bytes([0, 0, 0, 0, len(content) >> 8, len(content) & 0xFF]) + content

header_block = [0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 1, 0] + list(b"\\PRG\\A.CNC")
transfer_header = [0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0x01, 0xF6]
data_block = [0, 0, 0, 1] + list(range(246))
big = [i & 0xFF for i in range(1024)]
frames = {
    "command": frame(1, 0x24, [0, 0, 0, 0] + list(b"%SearchId")),
    "data": frame(1, 0x25, data_block),
    "transfer_header": frame(1, 0x24, transfer_header),
    "header_block": frame(1, 0x25, header_block),
    "exception": exception(1, 0x24, 6),
    "body1024": frame(1, 0x24, big),
    "empty": frame(1, 0x24, []),
}
def write(target, name, data):
    d = os.path.join("fuzz", "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)

for name, f in frames.items():
    write("engine_reply_fuzz", name, b"\x00" + f)
    write("serial_stream_fuzz", name, b"\x07garbage" + f)
write("engine_reply_fuzz", "data_exchange", b"\x80" + frame(1, 0x25, [0, 0, 0, 1]))
for name, body, fn in [("command", [0, 0, 0, 0], 0x24), ("transfer_header", transfer_header, 0x24),
                       ("header_block", header_block, 0x25), ("body1024", big, 0x24)]:
    write("udp_receive_fuzz", name, datagram(1, fn, body))
write("udp_receive_fuzz", "exception", bytes([0, 0, 0, 0, 0, 3, 1, 0xA4, 6]))
