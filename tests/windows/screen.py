#!/usr/bin/env python3
"""A window's pixels, read from the X server with xwd, for the Windows build's end-to-end test.

  screen.py find WINDOW RRGGBB   prints "x y", the first pixel of that colour in the window
                                 (rows from the top, each from the left), or fails
  screen.py count WINDOW RRGGBB  prints how many of the window's pixels have that colour
  screen.py png WINDOW FILE      saves the window as a PNG file
  screen.py framed WINDOW FILE   saves it with the window manager's frame around it
"""
import struct
import subprocess
import sys
import zlib


def grab(window):
    data = subprocess.run(["xwd", "-silent", "-id", window], check=True,
                          stdout=subprocess.PIPE).stdout
    fields = struct.unpack(">25I", data[:100])
    header_size, _, _, depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14:17]
    colormap_entries = fields[19]
    if bits_per_pixel not in (24, 32) or depth < 24:
        sys.exit(f"unsupported xwd image: {bits_per_pixel} bits per pixel, depth {depth}")
    start = header_size + 12 * colormap_entries
    order = "little" if byte_order == 0 else "big"
    size = bits_per_pixel // 8
    shifts = [(mask & -mask).bit_length() - 1 for mask in (red_mask, green_mask, blue_mask)]
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + size * width]
        values = [int.from_bytes(line[i:i + size], order) for i in range(0, size * width, size)]
        rows.append([((v & red_mask) >> shifts[0], (v & green_mask) >> shifts[1],
                      (v & blue_mask) >> shifts[2]) for v in values])
    return width, height, rows


def colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def save_png(path, width, height, rows):
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def frame(window):
    """The window manager's frame around a window: its ancestor just below the root."""
    while True:
        tree = subprocess.run(["xwininfo", "-tree", "-id", window], check=True,
                              stdout=subprocess.PIPE, text=True).stdout
        root = tree.split("Root window id: ")[1].split()[0]
        parent = tree.split("Parent window id: ")[1].split()[0]
        if parent == root:
            return window
        window = parent


def main():
    command, window = sys.argv[1], sys.argv[2]
    if command == "framed":
        window = frame(window)
    width, height, rows = grab(window)
    if command in ("png", "framed"):
        save_png(sys.argv[3], width, height, rows)
        return 0
    wanted = colour(sys.argv[3])
    if command == "count":
        print(sum(row.count(wanted) for row in rows))
        return 0
    for y, row in enumerate(rows):
        for x, pixel in enumerate(row):
            if pixel == wanted:
                print(x, y)
                return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
