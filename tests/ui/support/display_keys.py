#!/usr/bin/env python3
"""Presses keys through the X server itself, as a user's keyboard does.

Wine's SendInput hands keys to the wine server's focus window directly; a key from the display
goes to the X window that holds the X keyboard focus (or, with the focus on the root window, to
the window under the pointer), which is where a user's keys go. The pointer is first moved to a
place the caller names, so that a lost focus cannot be hidden by the pointer resting on the
right window.

    display_keys.py X Y DONE-FILE CHORD...     e.g. 1000 10 /tmp/done Alt_L+Return F1

Each chord is key names (X keysym names) joined by '+', pressed in order and released in
reverse; "move:X,Y" moves the pointer there and "button:N" presses and releases the pointer's
button N where it is, as a user's mouse does. The done file gets "ok" and the X focus window seen
before the keys, or the error: a program started by wine gives no exit code.
"""
import ctypes
import sys


def main():
    x_pos, y_pos, done_file, chords = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4:]
    try:
        xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
        xtest = ctypes.cdll.LoadLibrary("libXtst.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XStringToKeysym.restype = ctypes.c_ulong
        xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
        xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
        xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        xlib.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong),
                                        ctypes.POINTER(ctypes.c_int)]
        xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        xtest.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                               ctypes.c_ulong]
        xtest.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        display = xlib.XOpenDisplay(None)
        if not display:
            raise RuntimeError("the display does not answer")
        focus, revert = ctypes.c_ulong(), ctypes.c_int()
        xlib.XGetInputFocus(display, ctypes.byref(focus), ctypes.byref(revert))
        xtest.XTestFakeMotionEvent(display, -1, x_pos, y_pos, 0)
        for chord in chords:
            if chord.startswith("move:"):
                x_to, y_to = (int(value) for value in chord[5:].split(","))
                xtest.XTestFakeMotionEvent(display, -1, x_to, y_to, 0)
                xlib.XSync(display, 0)
                continue
            if chord.startswith("button:"):
                button = int(chord[7:])
                xtest.XTestFakeButtonEvent(display, button, 1, 0)
                xtest.XTestFakeButtonEvent(display, button, 0, 0)
                xlib.XSync(display, 0)
                continue
            codes = []
            for name in chord.split("+"):
                code = xlib.XKeysymToKeycode(display, xlib.XStringToKeysym(name.encode()))
                if code == 0:
                    raise RuntimeError("no key " + name)
                codes.append(code)
            for code in codes:
                xtest.XTestFakeKeyEvent(display, code, 1, 0)
            for code in reversed(codes):
                xtest.XTestFakeKeyEvent(display, code, 0, 0)
        xlib.XSync(display, 0)
        xlib.XCloseDisplay(display)
        result = "ok focus 0x%x" % focus.value
    except Exception as error:  # the caller reads the reason from the file
        result = "error " + str(error)
    with open(done_file, "w") as done:
        done.write(result + "\n")


if __name__ == "__main__":
    main()
