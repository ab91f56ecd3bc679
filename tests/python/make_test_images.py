"""Writes the image files of the image-loading tests into a directory.

Run by Debian's python3, which has Pillow (python3-pil):
    python3 make_test_images.py DIRECTORY
"""
import os
import struct
import sys
import zlib

from PIL import Image

# Known pixels, (red, green, blue, alpha), left to right, rows from the top.
SMALL = [
    [(1, 2, 3, 4), (10, 20, 30, 128), (200, 100, 50, 255), (0, 0, 0, 0)],
    [(255, 255, 255, 255), (7, 8, 9, 10), (60, 70, 80, 90), (5, 4, 3, 2)],
    [(11, 22, 33, 44), (0, 128, 255, 255), (90, 91, 92, 93), (250, 251, 252, 253)],
]


def png_chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def without_segment(jpeg, marker):
    """The JPEG's bytes less its first segment of the marker (0xE0 to 0xEF)."""
    at = jpeg.index(bytes([0xFF, marker]))
    length = struct.unpack(">H", jpeg[at + 2:at + 4])[0]
    return jpeg[:at] + jpeg[at + 2 + length:]


def placeable_wmf(width, height):
    """A placeable Windows metafile of one rectangle, width x height at 96 dpi."""
    records = (struct.pack("<IHhhhh", 7, 0x041B, height - 1, width - 1, 0, 0) +  # Rectangle
               struct.pack("<IH", 3, 0))                                         # end
    words = (18 + len(records)) // 2
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, words, 0, 7, 0)
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, width, height, 96, 0)
    checksum = 0
    for (word,) in struct.iter_unpack("<H", placeable):
        checksum ^= word
    return placeable + struct.pack("<H", checksum) + header + records


def enhanced_metafile(width, height):
    """An enhanced metafile of one rectangle, width x height device pixels."""
    records = (struct.pack("<II4i", 43, 24, 0, 0, width - 1, height - 1) +  # Rectangle
               struct.pack("<5I", 14, 20, 0, 16, 20))                        # end of file
    size = 88 + len(records)
    header = struct.pack("<II4i4iIIIIHHIII2i2i", 1, 88, 0, 0, width - 1, height - 1,
                         0, 0, width * 26, height * 26, 0x464D4520, 0x10000, size, 3, 1, 0,
                         0, 0, 0, width, height, width // 4, height // 4)
    return header + records


def main(directory):
    small = Image.new("RGBA", (4, 3))
    small.putdata([pixel for row in SMALL for pixel in row])
    small.save(directory + "/small.png")
    opaque = small.convert("RGB")
    opaque.save(directory + "/small.bmp")
    opaque.save(directory + "/small.tif")
    # GIF keeps colours through its palette: few enough here.
    opaque.save(directory + "/small.gif")
    opaque.save(directory + "/small.jpg", quality=95)

    # 400 x 300: a gradient, with the top-left pixel known.
    large = Image.new("RGBA", (400, 300))
    large.putdata([(x % 256, y % 256, (x + y) % 256, 200) for y in range(300)
                   for x in range(400)])
    large.putpixel((0, 0), (12, 34, 56, 78))
    large.save(directory + "/400x300.png")
    large.convert("RGB").save(directory + "/400x300.jpg", quality=90)

    # 1600 x 1200, smooth: a few colours blended over the whole picture, so
    # that decoders and resamplers of one size agree closely. Its JPEGs in
    # several forms, and for each the pixels Pillow decodes from it as a
    # lossless PNG: the same image loaded without decoding a JPEG.
    corners = Image.new("RGB", (4, 3))
    corners.putdata([(20, 90, 200), (240, 200, 40), (90, 30, 120), (250, 250, 250),
                     (10, 160, 70), (130, 130, 130), (200, 40, 40), (60, 220, 220),
                     (0, 0, 0), (180, 90, 10), (40, 40, 200), (255, 180, 200)])
    smooth = corners.resize((1600, 1200), Image.BICUBIC)
    jpegs = {
        "smooth.jpg": (smooth, {}),
        "smooth-progressive.jpg": (smooth, {"progressive": True}),
        "smooth-gray.jpg": (smooth.convert("L"), {}),
        "smooth-cmyk.jpg": (smooth.convert("CMYK"), {}),
    }
    for name, (image, options) in jpegs.items():
        image.save(directory + "/" + name, quality=92, **options)
        decoded = Image.open(directory + "/" + name).convert("RGB")
        decoded.save(directory + "/" + name[:-4] + ".decoded.png")
    # The CMYK JPEG without the APP14 marker that says its values are
    # inverted, as Adobe writes them: decoders read them inverted all the same.
    with open(directory + "/smooth-cmyk.jpg", "rb") as f:
        cmyk = f.read()
    with open(directory + "/smooth-cmyk-without-app14.jpg", "wb") as f:
        f.write(without_segment(cmyk, 0xEE))
    with open(directory + "/smooth.jpg", "rb") as f:
        whole = f.read()
    # Cut inside the entropy-coded data: decoders make up the missing rows.
    with open(directory + "/smooth-truncated.jpg", "wb") as f:
        f.write(whole[:len(whole) * 3 // 5])

    # Big enough that its pixel list cannot be made under a memory limit.
    Image.new("RGB", (4000, 3000), (1, 2, 3)).save(directory + "/4000x3000.png")

    # A header declaring 100000 x 100000 pixels over a few bytes of data.
    header = struct.pack(">IIBBBBB", 100000, 100000, 8, 6, 0, 0, 0)
    with open(directory + "/huge-header.png", "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
                png_chunk(b"IDAT", zlib.compress(b"\0" * 1000)) + png_chunk(b"IEND", b""))
    # A damaged TIFF that libgdiplus reports as decoded, without a frame:
    # the image-bytes fuzz target's finding, less its first byte (the fit).
    finding = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz",
                           "regressions", "image_bytes", "tiff-without-frames")
    with open(finding, "rb") as f, open(directory + "/no-frames.tif", "wb") as out:
        out.write(f.read()[1:])
    # Metafiles of the two kinds, larger than some fits and smaller than others.
    with open(directory + "/200x100.wmf", "wb") as f:
        f.write(placeable_wmf(200, 100))
    with open(directory + "/200x100.emf", "wb") as f:
        f.write(enhanced_metafile(200, 100))
    # Cut inside its image data: refused, as GDI+'s libpng refuses it, but
    # without libpng's complaint on standard error.
    with open(directory + "/400x300.png", "rb") as f:
        whole = f.read()
    with open(directory + "/truncated.png", "wb") as f:
        f.write(whole[:len(whole) * 3 // 5])
    open(directory + "/empty.png", "wb").close()
    with open(directory + "/not-an-image.png", "wb") as f:
        f.write(b"just some text, no image\n" * 10)


if __name__ == "__main__":
    main(sys.argv[1])
