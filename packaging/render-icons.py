#!/usr/bin/python3
"""Draws the program's icon for the hicolor theme: the picture of ui/MAINICON.xpm (a dark blue rounded square
with a black rim, four bars in yellow, green, cyan and red with white tops, on a silver base line) at each size.

Each size is drawn for its own pixel grid, not scaled: 16, 22 and 24 from layouts chosen pixel by pixel, 48 and
up from the 32 x 32 picture's geometry with every edge on a whole pixel, so only the rounded corners are
smoothed. 32 is the window's own picture (ui/MAINICON.xpm), converted with ImageMagick. The scalable SVG has
the same geometry. The results are committed under packaging/icons; run this again after changing the picture:
  packaging/render-icons.py ui/MAINICON.xpm packaging/icons 16 22 24 32 48 64 128 256
Usage: render-icons.py PICTURE OUTPUT_DIR SIZE...
"""
import os
import struct
import subprocess
import sys
import zlib

COLOURS = {"rim": (0, 0, 0), "face": (0, 0, 128), "top": (255, 255, 255), "base": (192, 192, 192)}
BAR_COLOURS = [(255, 255, 0), (0, 255, 0), (0, 255, 255), (255, 0, 0)]

# The 32 x 32 picture in its own units: the square's box, corner radius and rim; the bars' left edges and
# width; their white tops (rows) and the base line's row, which is also where the bars end.
UNIT = {"box": (1, 31), "radius": 5.5, "rim": 1, "bars": [6, 12, 18, 24], "bar_width": 3,
        "tops": [10, 6, 12, 8], "base": 26}

# Sizes too small for any scaling to land on whole pixels: laid out by hand, in pixels. A bar's top and the
# base line are one pixel high; the base line reaches one pixel beyond the outer bars.
SMALL = {
    16: {"box": (0, 16), "radius": 3, "rim": 1, "bars": [3, 6, 9, 12], "bar_width": 2,
         "tops": [5, 3, 6, 4], "base": 13},
    22: {"box": (1, 21), "radius": 4, "rim": 1, "bars": [4, 8, 12, 16], "bar_width": 2,
         "tops": [8, 4, 10, 6], "base": 18},
    24: {"box": (0, 24), "radius": 4, "rim": 1, "bars": [3, 8, 13, 18], "bar_width": 3,
         "tops": [8, 4, 10, 6], "base": 20},
}


def layout(size):
    """The picture's geometry in pixels at this size: every edge on a whole pixel, lines at least one thick."""
    if size in SMALL:
        return dict(SMALL[size], line=1, hard=True)
    scale = size / 32
    edge = lambda value: round(value * scale)
    bar_width = max(1, edge(UNIT["bar_width"]))
    return {"box": tuple(map(edge, UNIT["box"])), "radius": UNIT["radius"] * scale,
            "rim": max(1, round(UNIT["rim"] * scale * 0.75)), "bars": [edge(x) for x in UNIT["bars"]],
            "bar_width": bar_width, "tops": [edge(y) for y in UNIT["tops"]], "base": edge(UNIT["base"]),
            "line": max(1, edge(1)), "hard": False}


def rounded_coverage(x, y, low, high, radius):
    """How much of pixel (x, y) a rounded square from low to high covers, sampled 8 x 8 near its corners."""
    def inside(px, py):
        cx = min(max(px, low + radius), high - radius)
        cy = min(max(py, low + radius), high - radius)
        return (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2
    if x + 1 <= low or x >= high or y + 1 <= low or y >= high:
        return 0.0
    near_x = x < low + radius or x + 1 > high - radius
    near_y = y < low + radius or y + 1 > high - radius
    if not (near_x and near_y):
        return 1.0
    samples = [(x + (i + 0.5) / 8, y + (j + 0.5) / 8) for i in range(8) for j in range(8)]
    return sum(inside(px, py) for px, py in samples) / len(samples)


def draw(size):
    """The picture at this size as rows of RGBA pixels."""
    g = layout(size)
    low, high = g["box"]
    rim = g["rim"]
    # Small sizes take a pixel or leave it, as pixel art does; a grey half pixel there only blurs the corner.
    coverage = lambda x, y, low, high, radius: (round(rounded_coverage(x, y, low, high, radius)) if g["hard"]
                                                 else rounded_coverage(x, y, low, high, radius))
    pixels = [[(0, 0, 0, 0)] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            outer = coverage(x, y, low, high, g["radius"])
            if outer == 0:
                continue
            inner = coverage(x, y, low + rim, high - rim, max(g["radius"] - rim, 0.5))
            # The rim's black under the face's blue, as much of each as covers the pixel.
            rgb = tuple(round(f * inner + r * (1 - inner)) for f, r in zip(COLOURS["face"], COLOURS["rim"]))
            pixels[y][x] = rgb + (round(255 * outer),)

    def fill(x0, x1, y0, y1, rgb):
        for y in range(y0, y1):
            for x in range(x0, x1):
                pixels[y][x] = rgb + (255,)
    line = g["line"]
    for left, top, colour in zip(g["bars"], g["tops"], BAR_COLOURS):
        right = left + g["bar_width"]
        fill(left, right, top, top + line, COLOURS["top"])
        fill(left, right, top + line, g["base"], colour)
    fill(g["bars"][0] - line, g["bars"][-1] + g["bar_width"] + line, g["base"], g["base"] + line, COLOURS["base"])
    return pixels


def write_png(path, pixels):
    """An RGBA PNG with no time stamp or other metadata: the same picture gives the same file."""
    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def svg():
    """The scalable picture, in the 32 x 32 picture's units."""
    low, high = UNIT["box"]
    rim, radius, width = UNIT["rim"] * 0.75, UNIT["radius"], UNIT["bar_width"]
    hex_colour = lambda rgb: "#%02x%02x%02x" % rgb
    shapes = [f'<rect x="{low}" y="{low}" width="{high - low}" height="{high - low}" rx="{radius}" '
              f'fill="{hex_colour(COLOURS["rim"])}"/>',
              f'<rect x="{low + rim}" y="{low + rim}" width="{high - low - 2 * rim}" height="{high - low - 2 * rim}" '
              f'rx="{radius - rim}" fill="{hex_colour(COLOURS["face"])}"/>']
    for left, top, colour in zip(UNIT["bars"], UNIT["tops"], BAR_COLOURS):
        shapes.append(f'<rect x="{left}" y="{top}" width="{width}" height="1" fill="{hex_colour(COLOURS["top"])}"/>')
        shapes.append(f'<rect x="{left}" y="{top + 1}" width="{width}" height="{UNIT["base"] - top - 1}" '
                      f'fill="{hex_colour(colour)}"/>')
    base_left = UNIT["bars"][0] - 1
    shapes.append(f'<rect x="{base_left}" y="{UNIT["base"]}" width="{UNIT["bars"][-1] + width + 1 - base_left}" '
                  f'height="1" fill="{hex_colour(COLOURS["base"])}"/>')
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">\n  '
            + "\n  ".join(shapes) + "\n</svg>\n")


def main():
    picture, output, sizes = sys.argv[1], sys.argv[2], [int(size) for size in sys.argv[3:]]
    os.makedirs(output, exist_ok=True)
    for size in sizes:
        path = os.path.join(output, f"zenthoral-{size}.png")
        if size == 32:
            subprocess.run(["convert", picture, "-strip", "-define", "png:exclude-chunks=date,time",
                            f"PNG32:{path}"], check=True)
        else:
            write_png(path, draw(size))
    with open(os.path.join(output, "zenthoral.svg"), "w") as out:
        out.write(svg())


if __name__ == "__main__":
    main()
