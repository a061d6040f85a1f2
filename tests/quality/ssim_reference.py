#!/usr/bin/python3
# Computes the SSIM reference values kept in ssim_test.cpp, independently of the program:
# scikit-image (Debian python3-skimage 0.19) with the standard window on the luma.
#   tests/quality/ssim_reference.py PICTURES_FOLDER
import sys

import numpy as np
from skimage.io import imread
from skimage.metrics import structural_similarity


def luma(rgb):
    rgb = rgb.astype(np.float64)
    return 0.299 * rgb[:, :, 0] + 0.587 * rgb[:, :, 1] + 0.114 * rgb[:, :, 2]


def noisy(rgb):
    # channel c of pixel (x, y) moved by ((31x + 17y + 7c) mod 41) - 20, kept in 0..255
    h, w, _ = rgb.shape
    y, x, c = np.meshgrid(np.arange(h), np.arange(w), np.arange(3), indexing="ij")
    return np.clip(rgb.astype(np.int64) + (31 * x + 17 * y + 7 * c) % 41 - 20, 0, 255)


def darker(rgb):
    # every channel value v becomes floor(3v / 4)
    return rgb.astype(np.int64) * 3 // 4


for name in ("astronaut.bmp", "coffee-128.bmp"):
    source = imread(sys.argv[1] + "/" + name)[:, :, :3]
    for change in (noisy, darker):
        value = structural_similarity(luma(source), luma(change(source)), gaussian_weights=True, sigma=1.5,
                                      use_sample_covariance=False, data_range=255)
        print(f"{name} {change.__name__} {value:.17g}")
