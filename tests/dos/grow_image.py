#!/usr/bin/env python3
"""Grows a DOS program image to SIZE bytes with copies of itself after its
end, where .bss, the heap and the stack lie (start-up code and the heap set
those up themselves), so the program runs as before from a larger image.

usage: grow_image.py IMAGE SIZE GROWN
"""
import sys

image_path, size, grown_path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
image = open(image_path, "rb").read()
grown = (image * (size // len(image) + 1))[:size]
with open(grown_path, "wb") as f:
    f.write(grown)
