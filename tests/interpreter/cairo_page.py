"""Draws one test page with cairo and writes it as PostScript (or PDF).

  cairo_page.py image|text|page|eps OUT.ps
  cairo_page.py image OUT.pdf

image: a 48 x 48 raster image of smooth and sharp colour changes, drawn
eight times enlarged (nearest neighbour), so that a wrong byte in its data
shows at any resolution; cairo writes it as ASCII85 data read by a filter
on currentfile. text: lines in a TrueType font (embedded as a Type 42 font,
hexadecimal strings) and in an OpenType CFF font (embedded as a Type 1 font,
currentfile eexec), with parentheses, backslashes and per cent signs.
page: both on one page. eps: an EPS file of a drawing and a line of text,
whose bounding box is what cairo drew.
Needs a Python with the cairo module (Debian's python3-cairo).
"""

import sys

import cairo

WIDTH, HEIGHT = 612, 792  # Letter, in points


def surface_for(path, eps=False):
    if path.endswith(".pdf"):
        return cairo.PDFSurface(path, WIDTH, HEIGHT)
    surface = cairo.PSSurface(path, WIDTH, HEIGHT)
    surface.set_eps(eps)
    return surface


def raster(size=48):
    img = cairo.ImageSurface(cairo.FORMAT_RGB24, size, size)
    data, stride = img.get_data(), img.get_stride()
    for y in range(size):
        for x in range(size):
            o = y * stride + x * 4
            data[o] = (x * 37 + y * 11) & 255
            data[o + 1] = (x * 5 ^ y * 29) & 255
            data[o + 2] = ((x + y) * 13) & 255
    img.mark_dirty()
    return img


def draw_image(cr):
    cr.save()
    cr.translate(72, 144)
    cr.scale(8, 8)
    cr.set_source_surface(raster(), 0, 0)
    cr.get_source().set_filter(cairo.FILTER_NEAREST)
    cr.paint()
    cr.restore()
    cr.set_source_rgb(0.1, 0.2, 0.6)
    cr.rectangle(72, 560, 384, 24)
    cr.fill()


def draw_text(cr, guard=True):
    lines = [
        ("DejaVu Serif", 24, "Norvo keeps text on its way"),
        ("DejaVu Serif", 24, "(parentheses) \\ backslash, 50% of it"),
        ("DejaVu Sans Mono", 14,
         "{ currentfile eexec } <~ ~> %%EOF" if guard else "{ currentfile eexec } %%EOF"),
        ("Nimbus Sans", 24, "Nimbus Sans: a CFF font as Type 1"),
        ("Nimbus Roman", 20, "fi fl ffi AVATAR Wavy (100%)"),
    ]
    for i, (face, size, line) in enumerate(lines):
        cr.select_font_face(face)
        cr.set_font_size(size)
        cr.move_to(72, 144 + 48 * i)
        cr.show_text(line)


def draw_page(cr):
    draw_image(cr)
    cr.save()
    cr.translate(0, 470)
    cr.scale(0.7, 0.7)
    # Without "~>": in PostScript that makes an ASCII85 filter on its own
    # file, Norvo gives a "~>" up wherever it stands (cairo_text has it).
    draw_text(cr, guard=False)
    cr.restore()


def draw_eps(cr):
    cr.set_source_rgb(0.2, 0.4, 0.8)
    cr.rectangle(100, 100, 180, 90)
    cr.fill()
    cr.set_source_rgb(0, 0, 0)
    cr.select_font_face("DejaVu Serif")
    cr.set_font_size(18)
    cr.move_to(100, 220)
    cr.show_text("An EPS (50%) keeps its box")


def main():
    kind, out = sys.argv[1], sys.argv[2]
    surface = surface_for(out, eps=kind == "eps")
    cr = cairo.Context(surface)
    {"image": draw_image, "text": draw_text, "page": draw_page, "eps": draw_eps}[kind](cr)
    cr.show_page()
    surface.finish()


if __name__ == "__main__":
    main()
