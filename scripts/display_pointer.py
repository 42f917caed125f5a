#!/usr/bin/env python3
"""Moves the pointer of the display in DISPLAY to a point of its screen, by default the middle
(where a display that has just started puts it), and prints where it was before, as "X Y".

  display_pointer.py [X Y]

Fails, saying why, when the display does not answer.
"""
import ctypes
import sys


def open_xlib():
    xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XDefaultScreen.argtypes = [ctypes.c_void_p]
    xlib.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
    xlib.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_int, ctypes.c_int]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return xlib


def pointer_position(xlib, display, root):
    root_x, root_y, window_x, window_y = (ctypes.c_int() for _ in range(4))
    root_back, child, mask = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_uint()
    xlib.XQueryPointer(display, root, ctypes.byref(root_back), ctypes.byref(child), ctypes.byref(root_x),
                       ctypes.byref(root_y), ctypes.byref(window_x), ctypes.byref(window_y), ctypes.byref(mask))
    return root_x.value, root_y.value


def main(arguments):
    xlib = open_xlib()
    display = xlib.XOpenDisplay(None)
    if not display:
        sys.exit("display_pointer.py: the display does not answer")
    root = xlib.XDefaultRootWindow(display)
    screen = xlib.XDefaultScreen(display)
    if arguments:
        x_pos, y_pos = int(arguments[0]), int(arguments[1])
    else:
        x_pos, y_pos = xlib.XDisplayWidth(display, screen) // 2, xlib.XDisplayHeight(display, screen) // 2
    was = pointer_position(xlib, display, root)
    xlib.XWarpPointer(display, 0, root, 0, 0, 0, 0, x_pos, y_pos)
    xlib.XSync(display, 0)
    xlib.XCloseDisplay(display)
    print("%d %d" % was)


if __name__ == "__main__":
    main(sys.argv[1:])
