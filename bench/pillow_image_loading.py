"""The Pillow side of bench/image_loading.py, run by Debian's python3
(python3-pil).

    python3 pillow_image_loading.py make DIRECTORY
        writes photo.jpg and photo.png: 4000 x 3000, photograph-like (smooth
        colour fields with noise, so they do not compress to nothing)
    python3 pillow_image_loading.py time PATH MAX_WIDTH MAX_HEIGHT ROUNDS
        prints the seconds of each round of: open, draft, resize to the
        fitted size, a flat list of blue, green, red, alpha ints
"""
import sys
import time

from PIL import Image, ImageFilter

WIDTH, HEIGHT = 4000, 3000


def make(directory):
    # Large soft colour fields, then per-pixel noise on top.
    fields = [Image.effect_noise((WIDTH // 50, HEIGHT // 50), 90).resize(
        (WIDTH, HEIGHT), Image.BICUBIC).filter(ImageFilter.GaussianBlur(8)) for _ in range(3)]
    noise = [Image.effect_noise((WIDTH, HEIGHT), 24) for _ in range(3)]
    channels = [Image.blend(field, grain, 0.35) for field, grain in zip(fields, noise)]
    photo = Image.merge("RGB", channels)
    photo.save(directory + "/photo.jpg", quality=90)
    photo.save(directory + "/photo.png", compress_level=6)


def load(path, max_width, max_height):
    image = Image.open(path)
    width, height = image.size
    size = (min(width, max_width), min(height, max_height))
    image.draft("RGB", size)
    image = image.convert("RGBA")
    if image.size != size:
        image = image.resize(size, Image.BICUBIC)
    return list(image.tobytes("raw", "BGRA"))


def main(argv):
    if argv[1] == "make":
        make(argv[2])
        return
    path, max_width, max_height, rounds = argv[2], int(argv[3]), int(argv[4]), int(argv[5])
    for _ in range(rounds):
        start = time.perf_counter()
        items = load(path, max_width, max_height)
        elapsed = time.perf_counter() - start
        assert len(items) == 4 * max_width * max_height
        print(elapsed)


if __name__ == "__main__":
    main(sys.argv)
