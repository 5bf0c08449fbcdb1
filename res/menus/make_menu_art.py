#!/usr/bin/env python3
"""Draws the bitmaps 272..306 of the own menus as pixel art and writes them as
MenuArt.h. Run it again after changing a shape:
    python3 res/menus/make_menu_art.py > res/menus/MenuArt.h
Icons are 24x24 and drawn at their size times the display scale; '.' is the
transparent colour 0x030303. Row backgrounds are 4x39 strips that are
stretched to the row. The seven swatches take the tour colour table."""
import math

ICON = 24
# COLORREF values (0x00BBGGRR).
PALETTE = {
    '.': 0x030303,  # transparent
    'k': 0x000000, 'w': 0xFFFFFF, 'g': 0x808080, 'l': 0xC0C0C0, 'b': 0xFF8000,
    'G': 0x00A000, 'r': 0x0000D0, 'y': 0x40C8F0, 'n': 0x305080,
    # the tour colour table: red, black, yellow, green, cyan, magenta, blue
    '0': 0x0000FF, '1': 0x000000, '2': 0x00FFFF, '3': 0x00FF00, '4': 0xFFFF00, '5': 0xFF00FF, '6': 0xFF0000,
    # row background shades
    'a': 0xF7F5F3, 'c': 0xF0F3F7, 'd': 0xE4E8EE, 'e': 0xD6DCE4, 'h': 0xFF9830, 'i': 0xE87000,
}


def blank(w=ICON, h=ICON):
    return [['.'] * w for _ in range(h)]


def rect(img, x0, y0, x1, y1, ch):
    for y in range(y0, y1):
        for x in range(x0, x1):
            img[y][x] = ch


def frame(img, x0, y0, x1, y1, ch, t=2):
    rect(img, x0, y0, x1, y0 + t, ch)
    rect(img, x0, y1 - t, x1, y1, ch)
    rect(img, x0, y0, x0 + t, y1, ch)
    rect(img, x1 - t, y0, x1, y1, ch)


def poly(img, pts, ch):
    n = len(pts)
    for y in range(len(img)):
        for x in range(len(img[0])):
            px, py = x + 0.5, y + 0.5
            inside = False
            for i in range(n):
                (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % n]
                if (y0 > py) != (y1 > py) and px < x0 + (py - y0) * (x1 - x0) / (y1 - y0):
                    inside = not inside
            if inside:
                img[y][x] = ch


def disc(img, cx, cy, r, ch, inner=0):
    for y in range(len(img)):
        for x in range(len(img[0])):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if inner <= d <= r:
                img[y][x] = ch


def line(img, x0, y0, x1, y1, ch, t=2.0):
    for y in range(len(img)):
        for x in range(len(img[0])):
            px, py = x + 0.5, y + 0.5
            dx, dy = x1 - x0, y1 - y0
            u = max(0, min(1, ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy)))
            if math.hypot(px - x0 - u * dx, py - y0 - u * dy) <= t / 2:
                img[y][x] = ch


def strip(top, middle, bottom):
    img = [[middle] * 4 for _ in range(39)]
    for x in range(4):
        img[0][x] = top
        img[38][x] = bottom
    return img


def arrow(direction, ch='k'):
    img = blank()
    pts = {'up': [(12, 4), (21, 15), (3, 15)], 'down': [(3, 9), (21, 9), (12, 20)],
           'left': [(4, 12), (15, 3), (15, 21)], 'right': [(9, 3), (20, 12), (9, 21)]}[direction]
    poly(img, pts, ch)
    return img


def checkbox(on, round_=False):
    img = blank()
    if round_:
        disc(img, 12, 12, 10, 'g')
        disc(img, 12, 12, 8, 'w')
        if on:
            disc(img, 12, 12, 5, 'G')
    else:
        rect(img, 3, 3, 21, 21, 'w')
        frame(img, 3, 3, 21, 21, 'g')
        if on:
            line(img, 6.5, 12.5, 10.5, 17, 'G', 3)
            line(img, 10.5, 17, 18, 6.5, 'G', 3)
    return img


def swatch(ch):
    img = blank()
    rect(img, 2, 6, 22, 18, ch)
    frame(img, 2, 6, 22, 18, 'g', 1)
    return img


def make():
    art = {}
    art[272] = ('row', strip('a', 'c', 'e'))            # row background
    art[273] = ('highlighted row', strip('h', 'b', 'i'))
    art[274] = ('bar', strip('e', 'd', 'g'))
    art[275] = ('up', arrow('up'))
    art[276] = ('down', arrow('down'))
    art[277] = ('back', arrow('left'))
    art[278] = ('submenu', arrow('right', 'g'))
    img = blank()                                        # close: a cross
    line(img, 5, 5, 19, 19, 'k', 3)
    line(img, 19, 5, 5, 19, 'k', 3)
    art[279] = ('close', img)
    img = blank()                                        # rotate: a circular arrow
    disc(img, 12, 12, 9, 'k', 6.5)
    rect(img, 12, 0, 24, 12, '.')
    poly(img, [(12, 1), (21, 7), (12, 12)], 'k')
    art[280] = ('rotate', img)
    art[281] = ('check off', checkbox(False))
    art[282] = ('check on', checkbox(True))
    art[283] = ('radio off', checkbox(False, True))
    art[284] = ('radio on', checkbox(True, True))
    img = blank()                                        # apply: a tick
    line(img, 4, 12, 10, 19, 'G', 4)
    line(img, 10, 19, 20, 5, 'G', 4)
    art[285] = ('apply', img)
    img = blank()                                        # cancel: a red cross
    line(img, 5, 5, 19, 19, 'r', 4)
    line(img, 19, 5, 5, 19, 'r', 4)
    art[286] = ('cancel', img)
    img = blank()                                        # menu: three bars
    for y in (5, 11, 17):
        rect(img, 3, y, 21, y + 3, 'k')
    art[287] = ('menu', img)
    img = blank()                                        # page: a sheet
    rect(img, 5, 3, 19, 21, 'w')
    frame(img, 5, 3, 19, 21, 'g')
    for y in (8, 12, 16):
        rect(img, 8, y, 16, y + 1, 'g')
    art[288] = ('page', img)
    art[289] = ('check disabled', checkbox(False))
    img = blank()                                        # destination: a flag
    rect(img, 5, 3, 7, 22, 'k')
    poly(img, [(7, 3), (20, 7), (7, 12)], 'r')
    art[290] = ('destination', img)
    for i in range(7):
        art[291 + i] = ('tour colour %d' % i, swatch(str(i)))
    img = blank()                                        # pause
    rect(img, 6, 4, 10, 20, 'k')
    rect(img, 14, 4, 18, 20, 'k')
    art[298] = ('pause', img)
    img = blank()                                        # new recording: a red dot
    disc(img, 12, 12, 8, 'r')
    art[299] = ('record', img)
    img = blank()                                        # stop
    rect(img, 5, 5, 19, 19, 'k')
    art[300] = ('stop', img)
    img = blank()                                        # import: an arrow into a tray
    rect(img, 3, 16, 21, 21, 'g')
    rect(img, 10, 2, 14, 12, 'b')
    poly(img, [(5, 11), (19, 11), (12, 18)], 'b')
    art[301] = ('import', img)
    img = blank()                                        # map: a folded sheet
    poly(img, [(2, 5), (8, 3), (16, 5), (22, 3), (22, 19), (16, 21), (8, 19), (2, 21)], 'y')
    line(img, 8, 3, 8, 19, 'n', 1)
    line(img, 16, 5, 16, 21, 'n', 1)
    art[302] = ('map', img)
    img = blank()                                        # folder
    poly(img, [(2, 6), (9, 6), (11, 8), (22, 8), (22, 20), (2, 20)], 'y')
    rect(img, 2, 10, 22, 11, 'n')
    art[303] = ('folder', img)
    img = blank()                                        # file: a page with a corner
    poly(img, [(5, 2), (15, 2), (19, 6), (19, 22), (5, 22)], 'w')
    frame(img, 5, 2, 19, 22, 'g', 1)
    poly(img, [(15, 2), (19, 6), (15, 6)], 'l')
    art[304] = ('file', img)
    img = blank()                                        # info: an i in a circle
    disc(img, 12, 12, 10, 'b')
    rect(img, 11, 10, 14, 18, 'w')
    rect(img, 11, 6, 14, 8, 'w')
    art[305] = ('info', img)
    img = blank()                                        # exit: a door with an arrow
    frame(img, 4, 3, 14, 21, 'k')
    line(img, 10, 12, 21, 12, 'r', 3)
    poly(img, [(18, 8), (23, 12), (18, 16)], 'r')
    art[306] = ('exit', img)
    return art


def main():
    art = make()
    print('#pragma once')
    print('// The bitmaps 272..306 of the own menus as pixel art.')
    print('// Generated by res/menus/make_menu_art.py; \'.\' is the transparent colour 0x030303.')
    print('#include <cstdint>')
    print()
    print('namespace trek::menuart {')
    print()
    print('struct ArtColour {')
    print('    char key;')
    print('    uint32_t colorRef;')
    print('};')
    print('inline constexpr ArtColour kPalette[] = {')
    for k, v in PALETTE.items():
        print("    {'%s', 0x%06X}," % (k, v))
    print('};')
    print()
    print('struct Art {')
    print('    int id;')
    print('    const char* name;')
    print('    int width;')
    print('    int height;')
    print('    const char* const* rows;')
    print('};')
    print()
    for id_, (name, img) in sorted(art.items()):
        print('inline constexpr const char* kArt%d[%d] = {' % (id_, len(img)))
        for row in img:
            print('    "%s",' % ''.join(row))
        print('};')
    print()
    print('inline constexpr Art kArt[] = {')
    for id_, (name, img) in sorted(art.items()):
        print('    {%d, "%s", %d, %d, kArt%d},' % (id_, name, len(img[0]), len(img), id_))
    print('};')
    print()
    print('}  // namespace trek::menuart')


if __name__ == '__main__':
    main()
