"""The peers of bench/image_loading.py, run by Debian's python3.

    python3 peer_image_loading.py make DIRECTORY
        writes photo.jpg and photo.png: 4000 x 3000, photograph-like (smooth
        colour fields with noise, so they do not compress to nothing), with
        Pillow (python3-pil)
    python3 peer_image_loading.py time PEER PATH MAX_WIDTH MAX_HEIGHT ROUNDS
        prints the seconds of each round of PEER loading PATH into a flat list
        of blue, green, red, alpha ints fitted into MAX_WIDTH x MAX_HEIGHT (each
        dimension the smaller of the image's and the maximum), or
        "unavailable" when the peer's library is not installed. PEER is one of
            pillow          open, draft, convert, resize, list (python3-pil)
            opencv          imread, resize, list (python3-opencv)
            opencv-reduced  the same with imread's reduced JPEG decoding
            vips            thumbnail, then the list (libvips42, from
                            libvips-tools, through ctypes)
"""
import ctypes
import ctypes.util
import struct
import sys
import time

WIDTH, HEIGHT = 4000, 3000


def make(directory):
    from PIL import Image, ImageFilter
    # Large soft colour fields, then per-pixel noise on top.
    fields = [Image.effect_noise((WIDTH // 50, HEIGHT // 50), 90).resize(
        (WIDTH, HEIGHT), Image.BICUBIC).filter(ImageFilter.GaussianBlur(8)) for _ in range(3)]
    noise = [Image.effect_noise((WIDTH, HEIGHT), 24) for _ in range(3)]
    channels = [Image.blend(field, grain, 0.35) for field, grain in zip(fields, noise)]
    photo = Image.merge("RGB", channels)
    photo.save(directory + "/photo.jpg", quality=90)
    photo.save(directory + "/photo.png", compress_level=6)


def fitted(size, max_width, max_height):
    return min(size[0], max_width), min(size[1], max_height)


def image_size(path):
    """Width and height from a PNG's IHDR or a JPEG's frame header."""
    with open(path, "rb") as f:
        data = f.read(1 << 16)
    if data.startswith(b"\x89PNG"):
        return struct.unpack(">II", data[16:24])
    position = 2
    while position + 9 < len(data):
        marker, length = data[position + 1], struct.unpack(">H", data[position + 2:position + 4])[0]
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            height, width = struct.unpack(">HH", data[position + 5:position + 9])
            return width, height
        position += 2 + length
    raise ValueError("no frame header in the first 64 KiB of " + path)


def pillow_loader():
    from PIL import Image

    def load(path, max_width, max_height):
        image = Image.open(path)
        size = fitted(image.size, max_width, max_height)
        image.draft("RGB", size)
        image = image.convert("RGBA")
        if image.size != size:
            image = image.resize(size, Image.BICUBIC)
        return list(image.tobytes("raw", "BGRA"))
    return load


def opencv_loader(reduced):
    import cv2
    reductions = ((8, cv2.IMREAD_REDUCED_COLOR_8), (4, cv2.IMREAD_REDUCED_COLOR_4),
                  (2, cv2.IMREAD_REDUCED_COLOR_2))

    def load(path, max_width, max_height):
        flag = cv2.IMREAD_COLOR
        if reduced:
            width, height = image_size(path)
            size = fitted((width, height), max_width, max_height)
            for factor, reduced_flag in reductions:
                if -(-width // factor) >= size[0] and -(-height // factor) >= size[1]:
                    flag = reduced_flag
                    break
        image = cv2.imread(path, flag)
        size = fitted((image.shape[1], image.shape[0]), max_width, max_height)
        if (image.shape[1], image.shape[0]) != size:
            image = cv2.resize(image, size, interpolation=cv2.INTER_AREA)
        return list(cv2.cvtColor(image, cv2.COLOR_BGR2BGRA).tobytes())
    return load


def vips_loader():
    vips = ctypes.CDLL("libvips.so.42")
    vips.vips_init.argtypes = [ctypes.c_char_p]
    if vips.vips_init(b"peer_image_loading") != 0:
        raise OSError("vips_init failed")
    vips.vips_cache_set_max(0)  # every round does the whole work
    image_p = ctypes.c_void_p
    out = ctypes.POINTER(ctypes.c_void_p)
    vips.vips_thumbnail.argtypes = [ctypes.c_char_p, out, ctypes.c_int]
    vips.vips_bandjoin_const1.argtypes = [image_p, out, ctypes.c_double]
    vips.vips_extract_band.argtypes = [image_p, out, ctypes.c_int]
    vips.vips_bandjoin.argtypes = [ctypes.POINTER(ctypes.c_void_p), out, ctypes.c_int]
    vips.vips_image_write_to_memory.argtypes = [image_p, ctypes.POINTER(ctypes.c_size_t)]
    vips.vips_image_write_to_memory.restype = ctypes.c_void_p
    vips.g_object_unref.argtypes = [image_p]
    vips.g_free.argtypes = [ctypes.c_void_p]
    size_force, end = 3, None  # VIPS_SIZE_FORCE: the size asked, the aspect ratio not kept

    def check(status, made):
        if status != 0:
            raise OSError("libvips failed")
        return made

    def load(path, max_width, max_height):
        width, height = fitted(image_size(path), max_width, max_height)
        made = []
        try:
            thumbnail = ctypes.c_void_p()
            check(vips.vips_thumbnail(path.encode(), ctypes.byref(thumbnail), width,
                                      b"height", ctypes.c_int(height), b"size",
                                      ctypes.c_int(size_force), end), made).append(thumbnail)
            rgba = ctypes.c_void_p()
            check(vips.vips_bandjoin_const1(thumbnail, ctypes.byref(rgba), 255.0, end),
                  made).append(rgba)
            bands = (ctypes.c_void_p * 4)()
            for slot, band in enumerate((2, 1, 0, 3)):
                extracted = ctypes.c_void_p()
                check(vips.vips_extract_band(rgba, ctypes.byref(extracted), band, end),
                      made).append(extracted)
                bands[slot] = extracted
            bgra = ctypes.c_void_p()
            check(vips.vips_bandjoin(bands, ctypes.byref(bgra), 4, end), made).append(bgra)
            length = ctypes.c_size_t()
            memory = vips.vips_image_write_to_memory(bgra, ctypes.byref(length))
            if not memory:
                raise OSError("libvips failed")
            try:
                return list(ctypes.string_at(memory, length.value))
            finally:
                vips.g_free(memory)
        finally:
            for image in made:
                vips.g_object_unref(image)
    return load


LOADERS = {
    "pillow": pillow_loader,
    "opencv": lambda: opencv_loader(False),
    "opencv-reduced": lambda: opencv_loader(True),
    "vips": vips_loader,
}


def main(argv):
    if argv[1] == "make":
        make(argv[2])
        return
    peer, path = argv[2], argv[3]
    max_width, max_height, rounds = int(argv[4]), int(argv[5]), int(argv[6])
    try:
        load = LOADERS[peer]()
    except (ImportError, OSError):
        print("unavailable")
        return
    expected = 4 * max_width * max_height
    for _ in range(rounds):
        start = time.perf_counter()
        items = load(path, max_width, max_height)
        elapsed = time.perf_counter() - start
        if len(items) != expected:
            sys.exit("%s gave %d items, not %d" % (peer, len(items), expected))
        print(elapsed)


if __name__ == "__main__":
    main(sys.argv)
