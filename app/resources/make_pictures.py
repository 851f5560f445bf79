#!/usr/bin/env python3
"""Writes the program's own drag cursors (cursors/tab_<id>.cur, resources
142-163) and its icon (app.ico, resource 128). Each cursor is a pointer over
a tab card in a colour of its own, with a mark for what the tab shows: rows
for lists, a line for charts, two boxes for order entry and accounts, dots
for the rest. Run it again after changing the drawing; the files are kept in
the source tree."""

import colorsys
import os
import struct

SIZE = 48
HOTSPOT = (1, 1)

# resource id -> (tab title, mark)
CURSORS = {
    142: ("分價統計", "rows"), 143: ("個股新聞", "dots"), 144: ("支撐壓力", "line"),
    145: ("技術分析", "line"), 146: ("個股診斷", "dots"), 147: ("即時走勢", "line"),
    148: ("大盤走勢", "line"), 149: ("下單", "boxes"), 150: ("報價列表", "rows"),
    151: ("最佳五檔", "rows"), 152: ("相關商品", "dots"), 153: ("零股報價", "rows"),
    154: ("選股專家", "dots"), 155: ("個股籌碼", "rows"), 156: ("個股財務", "dots"),
    157: ("個股資料", "dots"), 158: ("帳務", "boxes"), 159: ("即時明細", "rows"),
    160: ("趨勢分析", "line"), 161: ("AI智選", "dots"), 162: ("大盤動態", "line"),
    163: ("大單流向", "rows"),
}

ARROW = [(1, 1), (1, 19), (5, 15), (8, 22), (11, 21), (8, 14), (14, 14)]


def inside(poly, x, y):
    hit = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def blank():
    return [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]


def fill(img, x0, y0, x1, y1, rgba):
    for y in range(max(y0, 0), min(y1, SIZE)):
        for x in range(max(x0, 0), min(x1, SIZE)):
            img[y][x] = rgba


def line(img, points, rgba):
    for (xa, ya), (xb, yb) in zip(points, points[1:]):
        steps = max(abs(xb - xa), abs(yb - ya)) * 2
        for s in range(steps + 1):
            x = round(xa + (xb - xa) * s / steps)
            y = round(ya + (yb - ya) * s / steps)
            fill(img, x, y, x + 2, y + 2, rgba)


def card(img, rgb, mark):
    dark = tuple(int(c * 0.55) for c in rgb)
    white = (255, 255, 255, 255)
    fill(img, 10, 14, 46, 42, dark + (255,))
    fill(img, 11, 15, 45, 41, rgb + (255,))
    if mark == "rows":
        for y in (19, 25, 31, 37):
            fill(img, 15, y, 41, y + 2, white)
    elif mark == "line":
        line(img, [(14, 36), (21, 28), (27, 32), (34, 21), (41, 24)], white)
    elif mark == "boxes":
        fill(img, 14, 20, 27, 36, (255, 80, 80, 255))
        fill(img, 29, 20, 42, 36, (40, 200, 100, 255))
    else:
        for y in (20, 27, 34):
            for x in (16, 24, 32, 39):
                fill(img, x, y, x + 3, y + 3, white)


def pointer(img):
    black = (0, 0, 0, 255)
    white = (255, 255, 255, 255)
    for y in range(SIZE):
        for x in range(SIZE):
            core = inside(ARROW, x + 0.5, y + 0.5)
            edge = any(inside(ARROW, x + 0.5 + dx, y + 0.5 + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1))
            if core:
                img[y][x] = white
            elif edge:
                img[y][x] = black


def dib(img):
    """32 bpp DIB entry: header, bottom-up BGRA rows, AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = b"".join(bytes(c for (r, g, b, a) in img[y] for c in (b, g, r, a)) for y in reversed(range(SIZE)))
    mask_stride = (SIZE + 31) // 32 * 4
    mask = bytearray()
    for y in reversed(range(SIZE)):
        bits = bytearray(mask_stride)
        for x in range(SIZE):
            if img[y][x][3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + rows + bytes(mask)


def write(path, kind, img, hotspot=(0, 0)):
    picture = dib(img)
    if kind == 2:
        entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, hotspot[0], hotspot[1], len(picture), 22)
    else:
        entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(picture), 22)
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, kind, 1) + entry + picture)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for index, (rid, (_, mark)) in enumerate(sorted(CURSORS.items())):
        hue = index / len(CURSORS)
        rgb = tuple(int(c * 255) for c in colorsys.hsv_to_rgb(hue, 0.65, 0.85))
        img = blank()
        card(img, rgb, mark)
        pointer(img)
        write(os.path.join(here, "cursors", "tab_%d.cur" % rid), 2, img, HOTSPOT)
    icon = blank()
    fill(icon, 2, 2, 46, 46, (20, 60, 140, 255))
    fill(icon, 4, 4, 44, 44, (30, 90, 200, 255))
    line(icon, [(9, 36), (17, 26), (24, 30), (31, 17), (39, 12)], (255, 70, 70, 255))
    write(os.path.join(here, "app.ico"), 1, icon)


if __name__ == "__main__":
    main()
