#!/usr/bin/env python3
"""Whether ctest's test preset NAME, as ctest reads it in FOLDER (CMakePresets.json and
CMakeUserPresets.json with the files they include, and the presets it inherits from), repeats
its tests: prints the repeat and exits with 0 when it does, exits with 1 when it does not or is
not found (ctest then says so itself).

    ctest_preset_repeats.py FOLDER NAME
"""

import json
import os
import sys


def read_presets(path, seen):
    """The test presets of the file and of the files it includes, by name."""
    path = os.path.abspath(path)
    if path in seen or not os.path.isfile(path):
        return {}
    seen.add(path)
    with open(path) as file:
        document = json.load(file)
    presets = {}
    for included in document.get("include", []):
        presets.update(read_presets(os.path.join(os.path.dirname(path), included), seen))
    for preset in document.get("testPresets", []):
        presets[preset.get("name")] = preset
    return presets


def repeat_of(presets, name, visiting=()):
    """The preset's repeat setting, its own or inherited (the first parent that has one)."""
    preset = presets.get(name)
    if preset is None or name in visiting:
        return None
    repeat = preset.get("execution", {}).get("repeat")
    if repeat is not None:
        return repeat
    parents = preset.get("inherits", [])
    for parent in [parents] if isinstance(parents, str) else parents:
        repeat = repeat_of(presets, parent, visiting + (name,))
        if repeat is not None:
            return repeat
    return None


def main():
    folder, name = sys.argv[1], sys.argv[2]
    seen = set()
    presets = {}
    for file_name in ("CMakePresets.json", "CMakeUserPresets.json"):
        presets.update(read_presets(os.path.join(folder, file_name), seen))
    repeat = repeat_of(presets, name)
    if repeat is None:
        return 1
    print(json.dumps(repeat))
    return 0


if __name__ == "__main__":
    sys.exit(main())
