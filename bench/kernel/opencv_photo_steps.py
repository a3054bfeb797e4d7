#!/usr/bin/env python3
"""OpenCV doing what the kernel facade does to a user's photo, step by step,
on one core; the facade benchmark runs it on the same JPEG files.

Input lines on stdin: path, the four page corners (x y, top-left, top-right,
bottom-right, bottom-left) and the rectified page's width and height.
For each file prints "<step> <best processor seconds>" for:
  convert  - decode the JPEG into an RGB array (imread, BGR to RGB);
  detect   - from the decoded picture: RGB array, reduce to about 300 pixels,
             blur, Canny, contours, four-sided polygons;
  rectify  - perspective warp of the quadrilateral to the page size, as a
             four-channel image ready to show;
  enhance  - rectify, then divide by the page's own background (a dilated,
             median-blurred reduced copy), denoise and sharpen, as a
             four-channel image.
"""
import os
import sys
import time

import cv2
import numpy as np

ROUNDS = int(os.environ.get("ROUNDS", "3"))


def best(work):
    result = None
    fastest = float("inf")
    for _ in range(ROUNDS):
        start = time.process_time()
        result = work()
        fastest = min(fastest, time.process_time() - start)
    return fastest, result


def detect(bgr):
    rgb = cv2.cvtColor(bgr, cv2.COLOR_BGR2RGB)
    h, w = rgb.shape[:2]
    scale = min(300.0 / w, 300.0 / h)
    reduced = cv2.resize(rgb, None, fx=scale, fy=scale, interpolation=cv2.INTER_AREA)
    blurred = cv2.GaussianBlur(reduced, (5, 5), 1.2)
    edges = cv2.Canny(blurred, 50, 150)
    contours, _ = cv2.findContours(edges, cv2.RETR_LIST, cv2.CHAIN_APPROX_SIMPLE)
    return sum(1 for c in contours if len(cv2.approxPolyDP(c, 0.02 * cv2.arcLength(c, True), True)) == 4)


def rectify(rgb, corners, size):
    w, h = size
    target = np.float32([[0, 0], [w - 1, 0], [w - 1, h - 1], [0, h - 1]])
    matrix = cv2.getPerspectiveTransform(np.float32(corners), target)
    return cv2.warpPerspective(rgb, matrix, (w, h), flags=cv2.INTER_LINEAR, borderMode=cv2.BORDER_REPLICATE)


def enhance(page):
    h, w = page.shape[:2]
    small = cv2.resize(page, (max(1, w // 8), max(1, h // 8)), interpolation=cv2.INTER_AREA)
    small = cv2.dilate(small, cv2.getStructuringElement(cv2.MORPH_RECT, (7, 7)))
    small = cv2.medianBlur(small, 5)
    background = cv2.resize(small, (w, h), interpolation=cv2.INTER_LINEAR)
    flat = cv2.divide(page, background, scale=255)
    soft = cv2.GaussianBlur(flat, (3, 3), 0)
    blurred = cv2.GaussianBlur(soft, (0, 0), 2.0)
    return cv2.addWeighted(soft, 1.6, blurred, -0.6, 0)


def main():
    cv2.setNumThreads(1)
    try:
        os.sched_setaffinity(0, {sorted(os.sched_getaffinity(0))[0]})
    except (AttributeError, OSError):
        pass
    for line in sys.stdin:
        fields = line.split()
        if len(fields) != 11:
            continue
        path = fields[0]
        numbers = [float(v) for v in fields[1:9]]
        corners = [numbers[k:k + 2] for k in range(0, 8, 2)]
        size = (int(fields[9]), int(fields[10]))
        convert, rgb = best(lambda: cv2.cvtColor(cv2.imread(path, cv2.IMREAD_COLOR), cv2.COLOR_BGR2RGB))
        bgr = cv2.cvtColor(rgb, cv2.COLOR_RGB2BGR)
        detecting, quads = best(lambda: detect(bgr))
        rectifying, _ = best(lambda: cv2.cvtColor(rectify(rgb, corners, size), cv2.COLOR_RGB2BGRA))
        enhancing, _ = best(lambda: cv2.cvtColor(enhance(rectify(rgb, corners, size)), cv2.COLOR_RGB2BGRA))
        print(f"convert {convert:.6f}")
        print(f"detect {detecting:.6f} {quads}")
        print(f"rectify {rectifying:.6f}")
        print(f"enhance {enhancing:.6f}")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
