#!/usr/bin/python3
"""Finish the rendered photograph into the editor background.

Smooths the render's sampling noise, adds a fine film grain, then prints the
maker's mark, the title and the six control captions in DM Sans. Lettering is
placed after the render so that the caption boxes land on exact pixels: each
caption's box of letter pixels darker than 90 in all channels must match the
layout in tests/ControlPlaces.h, centred under the editor's controls.

usage: compose.py RENDER.png OUT.png [--fonts DIR]
"""
import argparse
import pathlib
import re
import sys

import cv2
import numpy as np
from PIL import Image, ImageDraw, ImageFont

ROOT = pathlib.Path(__file__).resolve().parent.parent
SIZE = (1600, 1000)
SS = 4  # letters are drawn 4x larger and box-filtered down, for sub-pixel placement
DARK = 90  # a caption pixel counts as letter when all channels are below this
INK = (24, 18, 14)


def read_captions():
    """Caption text, first and last column, first and last row of the letter pixels
    (inclusive), from the layout table the tests check the picture against."""
    table = (ROOT / "tests" / "ControlPlaces.h").read_text()
    area = r"\{[^{}]*\}"
    rows = re.findall(r'\{\s*"\w+",\s*"(\w+)",\s*' + area + r",\s*" + area + r",\s*\{\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)\s*\}", table)
    if len(rows) != 6:
        sys.exit(f"compose.py: expected six captions in tests/ControlPlaces.h, found {len(rows)}")
    return [(text, *map(int, box)) for text, *box in rows]


CAPTIONS = read_captions()

CAPTION_WEIGHT = "500Medium"
TITLE_BOX = (511, 54, 1084, 204)  # left, top, right, bottom


def font(fonts, weight, px):
    return ImageFont.truetype(str(fonts / f"DMSans_{weight}.ttf"), max(1, round(px * SS)))


def letter_mask(fnt, text, tracking):
    """Coverage (0..1, float) of text drawn with extra tracking in pixels, 1x scale."""
    advances = [fnt.getlength(c) + tracking * SS for c in text]
    pad = 8 * SS
    width = int(sum(advances) + 2 * pad)
    asc, desc = fnt.getmetrics()
    height = int(asc + desc + 2 * pad)
    width += (-width) % SS
    height += (-height) % SS
    img = Image.new("L", (width, height), 0)
    draw = ImageDraw.Draw(img)
    x = float(pad)
    for c, adv in zip(text, advances):
        draw.text((round(x), pad), c, font=fnt, fill=255)
        x += adv
    small = img.resize((width // SS, height // SS), Image.BOX)
    return np.asarray(small, dtype=np.float32) / 255.0


def over(patch, mask, colour):
    """Paint colour over an RGB float patch with the given coverage."""
    a = mask[..., None]
    return patch * (1.0 - a) + np.asarray(colour, np.float32) * a


def dark_box(rgb):
    ys, xs = np.nonzero((rgb < DARK).all(axis=2))
    if len(xs) == 0:
        return None
    return xs.min(), xs.max(), ys.min(), ys.max()


def fit_caption(fonts, text, box, backdrop):
    """Find font size and tracking whose dark-pixel box has the caption's size."""
    x0, x1, y0, y1 = box
    want_w, want_h = x1 - x0 + 1, y1 - y0 + 1
    best = None
    for size in np.arange(26.0, 40.0, 0.25):
        fnt = font(fonts, CAPTION_WEIGHT, size)
        lo, hi = -1.0, 8.0
        for _ in range(14):  # tracking by bisection on the width
            t = (lo + hi) / 2
            m = letter_mask(fnt, text, t)
            b = dark_box(over(np.broadcast_to(backdrop, m.shape + (3,)), m, INK))
            if b is None or b[1] - b[0] + 1 < want_w:
                lo = t
            else:
                hi = t
        m = letter_mask(fnt, text, hi)
        b = dark_box(over(np.broadcast_to(backdrop, m.shape + (3,)), m, INK))
        err = abs(b[1] - b[0] + 1 - want_w) + 2 * abs(b[3] - b[2] + 1 - want_h)
        if best is None or err < best[0]:
            best = (err, m, b)
    return best[1], best[2]


def print_captions(img, fonts):
    for text, x0, x1, y0, y1 in CAPTIONS:
        backdrop = img[y0 - 4:y1 + 5, x0 - 4:x1 + 5].reshape(-1, 3).mean(axis=0)
        mask, (bx0, bx1, by0, by1) = fit_caption(fonts, text, (x0, x1, y0, y1), backdrop)
        # Shift the mask so its dark box starts at the caption's first column and row.
        dx, dy = x0 - bx0, y0 - by0
        h, w = mask.shape
        region = img[dy:dy + h, dx:dx + w]
        region[:] = over(region, mask, INK)
        got = dark_box(img[y0 - 12:y1 + 13, x0 - 12:x1 + 13])
        got = (got[0] + x0 - 12, got[1] + x0 - 12, got[2] + y0 - 12, got[3] + y0 - 12)
        if max(abs(a - b) for a, b in zip(got, (x0, x1, y0, y1))) > 1:
            sys.exit(f"compose.py: caption {text!r} landed at {got}, wanted {(x0, x1, y0, y1)}")
        print(f"caption {text:7s} columns {got[0]}-{got[1]} rows {got[2]}-{got[3]}")


def draw_text_layer(size, items):
    """Render (font, text, x, y, tracking) items into one 1x coverage mask."""
    layer = Image.new("L", (size[0] * SS, size[1] * SS), 0)
    draw = ImageDraw.Draw(layer)
    for fnt, text, x, y, tracking in items:
        cx = x * SS
        for c in text:
            draw.text((round(cx), round(y * SS)), c, font=fnt, fill=255, anchor="ls")
            cx += fnt.getlength(c) + tracking * SS
    return layer


def text_width(fnt, text, tracking):
    return (sum(fnt.getlength(c) for c in text) + tracking * SS * (len(text) - 1)) / SS


def print_title_and_mark(img, fonts):
    w, h = SIZE
    left, top, right, bottom = TITLE_BOX
    centre = (left + right) / 2
    title_font = font(fonts, "700Bold", 128)
    sub_font = font(fonts, "500Medium", 31)
    title_track, sub_track = -3.0, 5.0
    tw = text_width(title_font, "Plinker", title_track)
    sw = text_width(sub_font, "Lofi Toy Effect", sub_track)
    ink = draw_text_layer(SIZE, [
        (title_font, "Plinker", centre - tw / 2, top + 100, title_track),
        (sub_font, "Lofi Toy Effect", centre - sw / 2, bottom - 8, sub_track),
    ])

    # Maker's mark: a small ink tile with a triangle, a dot and a bar cut out
    # (our three blocks), and the name set in spaced capitals beside it.
    mark = Image.new("L", (w * SS, h * SS), 0)
    md = ImageDraw.Draw(mark)
    mx, my, ms = 46 * SS, 38 * SS, 44 * SS
    md.rounded_rectangle((mx, my, mx + ms, my + ms), radius=9 * SS, fill=255)
    u = ms / 44
    md.polygon([(mx + 8 * u, my + 31 * u), (mx + 19 * u, my + 31 * u), (mx + 13.5 * u, my + 20 * u)], fill=0)
    md.ellipse((mx + 21 * u, my + 25 * u, mx + 27 * u, my + 31 * u), fill=0)
    md.rounded_rectangle((mx + 29.5 * u, my + 12 * u, mx + 35.5 * u, my + 31 * u), radius=1.2 * u, fill=0)
    name_font = font(fonts, "700Bold", 21)
    sub = font(fonts, "500Medium", 13.5)
    x = (mx + ms) / SS + 12
    cx = x * SS
    for c in "KOBRIX":
        md.text((round(cx), round((38 + 22) * SS)), c, font=name_font, fill=255, anchor="ls")
        cx += name_font.getlength(c) + 2.2 * SS
    cx = x * SS
    for c in "AUDIO":
        md.text((round(cx), round((38 + 41) * SS)), c, font=sub, fill=255, anchor="ls")
        cx += sub.getlength(c) + 6.1 * SS

    for layer, colour in ((ink, INK), (mark, (46, 30, 16))):
        m = np.asarray(layer.resize(SIZE, Image.BOX), np.float32) / 255.0
        img[:] = over(img, m, colour)


def finish_photo(rgb):
    """Remove render noise without touching edges, then add a fine, seeded grain."""
    bgr = cv2.cvtColor(rgb, cv2.COLOR_RGB2BGR)
    clean = cv2.fastNlMeansDenoisingColored(bgr, None, h=3, hColor=4, templateWindowSize=7, searchWindowSize=21)
    # Non-local means leaves faint blotches on the plain wall and floor; a gentle
    # bilateral pass evens them out while steps at object edges stay sharp.
    clean = cv2.bilateralFilter(clean, 9, 5, 6)
    out = cv2.cvtColor(clean, cv2.COLOR_BGR2RGB).astype(np.float32)
    grain = np.random.default_rng(1600).normal(0.0, 1.1, out.shape[:2]).astype(np.float32)
    grain = cv2.GaussianBlur(grain, (0, 0), 0.6) * 1.6
    return out + grain[..., None]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("render")
    ap.add_argument("out")
    ap.add_argument("--fonts", type=pathlib.Path, default=ROOT / "third_party/fonts/dm-sans")
    args = ap.parse_args()

    src = Image.open(args.render).convert("RGB")
    if src.size != SIZE:
        sys.exit(f"compose.py: render is {src.size}, expected {SIZE}")
    img = finish_photo(np.asarray(src))
    print_title_and_mark(img, args.fonts)
    print_captions(img, args.fonts)
    out = Image.fromarray(np.clip(np.rint(img), 0, 255).astype(np.uint8), "RGB")
    out.save(args.out, format="PNG", optimize=True)


if __name__ == "__main__":
    main()
