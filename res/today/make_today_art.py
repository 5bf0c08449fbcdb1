#!/usr/bin/env python3
"""Draws the start-screen item's artwork and the program's desktop icon:
  - icons 101 (the program) and 102 (the program beside Pathwick), RGBA at
    16, 32 and 48 pixels, and banners 1003 (89x16) and 1004 (72x16), RGB with
    the transparent colour RGB(230, 199, 138): written as TodayArt.h;
  - icon 101 as PNG in the hicolor sizes 16..256 for the desktop menu:
    written to res/desktop/icons/trekvane-N.png.
Run it again after changing a shape:
    python3 res/today/make_today_art.py
The icon is drawn from shapes at every size (sampled 4x4 per pixel), so that
the small sizes stay sharp instead of being shrunk from a big picture."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ICON_DIR = os.path.join(HERE, '..', 'desktop', 'icons')
HEADER = os.path.join(HERE, 'TodayArt.h')

ITEM_ICON_SIZES = [16, 32, 48]
DESKTOP_ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
TRANSPARENT = (230, 199, 138)  # the banners' colour key

# Tile colours (top, bottom) of the two icons.
TILE_101 = ((46, 139, 87), (20, 90, 60))     # green: the program on its own
TILE_102 = ((40, 110, 190), (20, 60, 130))   # blue: the program beside Pathwick


# ---- shapes, in units of the icon (0..1 across) ----------------------------

def in_round_rect(x, y, r):
    m = 0.03
    if x < m or y < m or x > 1 - m or y > 1 - m:
        return False
    cx = min(max(x, m + r), 1 - m - r)
    cy = min(max(y, m + r), 1 - m - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_polygon(x, y, pts):
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def needle(angle, length, width):
    """The vane's needle through the centre: (tip half, tail half) as polygons."""
    cx, cy = 0.5, 0.5
    dx, dy = math.sin(angle), -math.cos(angle)
    px, py = -dy, dx
    tip = (cx + dx * length, cy + dy * length)
    tail = (cx - dx * length, cy - dy * length)
    left = (cx + px * width, cy + py * width)
    right = (cx - px * width, cy - py * width)
    return [tip, left, right], [tail, right, left]


def icon_colour(x, y, tile, size):
    """RGBA of the point (x, y) of the icon, or None outside it."""
    if not in_round_rect(x, y, 0.2):
        return None
    top, bottom = tile
    t = y
    base = tuple(int(top[i] * (1 - t) + bottom[i] * t) for i in range(3))
    # A compass ring.
    d = math.hypot(x - 0.5, y - 0.5)
    if 0.33 <= d <= 0.39:
        return (235, 245, 235, 255)
    # The needle points north-east: red tip, white tail, dark outline.
    tip, tail = needle(math.radians(35), 0.40, 0.12 if size <= 16 else 0.1)
    if in_polygon(x, y, tip):
        return (215, 40, 40, 255)
    if in_polygon(x, y, tail):
        return (250, 250, 250, 255)
    if d <= 0.05:
        return (40, 40, 40, 255)
    # A dotted track curving from the bottom left up to the right (left out at 16 px: too busy).
    if size > 16:
        for k in range(7):
            u = 0.12 + k * 0.125
            tx = u
            ty = 0.86 - 0.25 * math.sin(u * math.pi * 0.9)
            if (x - tx) ** 2 + (y - ty) ** 2 <= 0.032 ** 2:
                return (255, 225, 90, 255)
    return base + (255,)


def draw_icon(size, tile):
    ss = 4
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(ss):
                for sx in range(ss):
                    c = icon_colour((px + (sx + 0.5) / ss) / size, (py + (sy + 0.5) / ss) / size, tile, size)
                    if c is None:
                        continue
                    for i in range(3):
                        acc[i] += c[i]
                    acc[3] += 1
            n = acc[3]
            if n == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((acc[0] // n, acc[1] // n, acc[2] // n, 255 * n // (ss * ss)))
        rows.append(row)
    return rows


# ---- the banners: a bold pixel font with a light halo -----------------------

GLYPHS = {
    'T': ["########", "########", "...##...", "...##...", "...##...",
          "...##...", "...##...", "...##...", "...##...", "...##..."],
    'r': [".....", ".....", ".....", "##.##", "#####", "##...", "##...", "##...", "##...", "##..."],
    'e': ["......", "......", "......", ".####.", "##..##", "##..##", "######", "##....", "##..##", ".####."],
    'k': ["##....", "##....", "##....", "##..##", "##.##.", "####..", "###...", "####..", "##.##.", "##..##"],
    'v': ["......", "......", "......", "##..##", "##..##", "##..##", "##..##", ".####.", ".####.", "..##.."],
    'a': ["......", "......", "......", ".####.", "....##", ".#####", "##..##", "##..##", "##.###", ".##.##"],
    'n': ["......", "......", "......", "##.##.", "###.##", "##..##", "##..##", "##..##", "##..##", "##..##"],
}
INK = (25, 45, 30)
HALO = (255, 255, 255)
ACCENT = (46, 139, 87)
FLAG = (215, 40, 40)


def text_pixels(text, left, top):
    out = set()
    x = left
    for ch in text:
        g = GLYPHS[ch]
        for gy, row in enumerate(g):
            for gx, bit in enumerate(row):
                if bit == '#':
                    out.add((x + gx, top + gy))
        x += len(g[0]) + 1
    return out, x


def draw_banner(width, with_track):
    img = [[TRANSPARENT] * width for _ in range(16)]
    ink, end = text_pixels("Trekvane", 2, 3)
    marks = {}
    if with_track:
        # A dotted track ending at a flag: where the tap takes you.
        for i, (x, y) in enumerate([(63, 12), (66, 11), (69, 10), (72, 10), (75, 9), (78, 8)]):
            for dx in range(2):
                for dy in range(2):
                    marks[(x + dx, y + dy)] = ACCENT
        for y in range(2, 12):
            marks[(82, y)] = INK
            marks[(83, y)] = INK
        for y in range(2, 7):
            for x in range(84, 84 + (7 - y) + 1):
                marks[(x, y)] = FLAG
    else:
        # A chevron: tap to start.
        for y in range(4, 13):
            off = 4 - abs(y - 8)
            for x in range(end + 3 + off, end + 6 + off):
                marks[(x, y)] = ACCENT
    fg = {p: INK for p in ink}
    fg.update(marks)
    for (x, y) in fg:
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                q = (x + dx, y + dy)
                if 0 <= q[0] < width and 0 <= q[1] < 16 and q not in fg:
                    img[q[1]][q[0]] = HALO
    for (x, y), c in fg.items():
        if 0 <= x < width and 0 <= y < 16:
            img[y][x] = c
    return img


# ---- output ------------------------------------------------------------------

def write_png(path, rows):
    h = len(rows)
    w = len(rows[0])
    raw = b''.join(b'\x00' + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


def emit_argb(lines, name, rows):
    h, w = len(rows), len(rows[0])
    lines.append(f"inline constexpr uint32_t {name}[{w * h}] = {{")
    for row in rows:
        lines.append("    " + ", ".join(f"0x{a:02X}{r:02X}{g:02X}{b:02X}" for (r, g, b, a) in row) + ",")
    lines.append("};")


def emit_rgb(lines, name, rows):
    h, w = len(rows), len(rows[0])
    lines.append(f"inline constexpr uint32_t {name}[{w * h}] = {{")
    for row in rows:
        lines.append("    " + ", ".join(f"0x{r:02X}{g:02X}{b:02X}" for (r, g, b) in row) + ",")
    lines.append("};")


def main():
    os.makedirs(ICON_DIR, exist_ok=True)
    for size in DESKTOP_ICON_SIZES:
        write_png(os.path.join(ICON_DIR, f"trekvane-{size}.png"), draw_icon(size, TILE_101))

    lines = [
        "#pragma once",
        "// The start-screen item's icons and banners.",
        "// Generated by res/today/make_today_art.py: change the script, not this file.",
        "// Icons are 0xAARRGGBB; banners are 0x00RRGGBB with the transparent colour",
        f"// RGB({TRANSPARENT[0]}, {TRANSPARENT[1]}, {TRANSPARENT[2]}).",
        "#include <cstdint>",
        "",
        "namespace trek::today_art {",
        "",
        "struct IconImage {",
        "    int size;",
        "    const uint32_t* argb;",
        "};",
        "struct BannerImage {",
        "    int width;",
        "    int height;",
        "    const uint32_t* rgb;",
        "};",
        "",
    ]
    for ident, tile in ((101, TILE_101), (102, TILE_102)):
        for size in ITEM_ICON_SIZES:
            emit_argb(lines, f"kIcon{ident}_{size}", draw_icon(size, tile))
            lines.append("")
        lines.append(f"inline constexpr IconImage kIcon{ident}[] = {{" +
                     ", ".join(f"{{{s}, kIcon{ident}_{s}}}" for s in ITEM_ICON_SIZES) + "};")
        lines.append("")
    for ident, width, track in ((1003, 89, True), (1004, 72, False)):
        emit_rgb(lines, f"kBanner{ident}Pixels", draw_banner(width, track))
        lines.append(f"inline constexpr BannerImage kBanner{ident} = {{{width}, 16, kBanner{ident}Pixels}};")
        lines.append("")
    lines.append("}  // namespace trek::today_art")
    with open(HEADER, 'w') as f:
        f.write("\n".join(lines) + "\n")


if __name__ == '__main__':
    main()
