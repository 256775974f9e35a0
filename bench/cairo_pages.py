"""Writes a cairo PostScript document of raster images and text, for the
benchmark's input with in-file data: each page a photograph-like image of
noise (which the compression cannot shrink, so that most of the file is
ASCII85 data read by a filter on currentfile) and some lines of text.

  cairo_pages.py PAGES OUT.ps

The same PAGES give the same bytes. Needs Debian's python3-cairo.
"""

import random
import sys

import cairo

WIDTH, HEIGHT = 612, 792  # Letter, in points
SIDE = 320                # the image's pixels a side


def noise(rng):
    img = cairo.ImageSurface(cairo.FORMAT_RGB24, SIDE, SIDE)
    data, stride = img.get_data(), img.get_stride()
    row = bytearray(stride)
    for y in range(SIDE):
        row[:] = rng.randbytes(stride)
        data[y * stride:(y + 1) * stride] = bytes(row)
    img.mark_dirty()
    return img


def draw_page(cr, rng, number):
    cr.save()
    cr.translate(72, 72)
    cr.set_source_surface(noise(rng), 0, 0)
    cr.paint()
    cr.restore()
    cr.select_font_face("DejaVu Serif")
    cr.set_font_size(14)
    for i in range(12):
        cr.move_to(72, 420 + 24 * i)
        cr.show_text(f"Page {number}, line {i}: (parentheses) \\ and 50% of it")


def main():
    pages, out = int(sys.argv[1]), sys.argv[2]
    rng = random.Random(24)
    surface = cairo.PSSurface(out, WIDTH, HEIGHT)
    cr = cairo.Context(surface)
    for number in range(pages):
        draw_page(cr, rng, number + 1)
        cr.show_page()
    surface.finish()


if __name__ == "__main__":
    main()
