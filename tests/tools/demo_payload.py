#!/usr/bin/env python3
"""Writes the files a download server's /vels/ folder serves for a whole install.

  demo_payload.py --out DIR --launcher EXE [--parts N]

DIR gets:
  version.txt            "1.0.1"
  kovrun.exe             EXE (a Windows program, "MZ") padded past 1 MiB with zero bytes
                         after its image, which Windows ignores
  velmo-minecraft.txt    the names of the Minecraft zip's parts, in order
  velmo-minecraft-N.part the parts of a zip whose entries lie below "minecraft/"
                         and hold versions/26.3/26.3.jar
  velmo-game.zip         a zip past 1 MiB holding velmo-1.0.1/.installed
"""

import argparse
import io
import os
import zipfile

MIB = 1024 * 1024


def filler(n):
    """N bytes that do not compress, the same on every run."""
    out = bytearray()
    x = 2463534242
    while len(out) < n:
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        out += x.to_bytes(4, "little")
    return bytes(out[:n])


def zip_bytes(entries):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            z.writestr(name, data)
    return buffer.getvalue()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--parts", type=int, default=3)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)

    write(os.path.join(args.out, "version.txt"), b"1.0.1\n")

    with open(args.launcher, "rb") as f:
        launcher = f.read()
    if launcher[:2] != b"MZ":
        raise SystemExit(f"{args.launcher} is not a Windows program")
    write(os.path.join(args.out, "kovrun.exe"), launcher + bytes(max(0, MIB + 4096 - len(launcher))))

    minecraft = zip_bytes([
        ("minecraft/versions/26.3/26.3.jar", filler(96 * 1024)),
        ("minecraft/versions/26.3/26.3.json", b'{"id": "26.3"}\n'),
        ("minecraft/assets/indexes/26.json", b"{}\n"),
    ])
    count = max(1, args.parts)
    size = -(-len(minecraft) // count)
    names = []
    for i in range(count):
        name = f"velmo-minecraft-{i + 1}.part"
        write(os.path.join(args.out, name), minecraft[i * size:(i + 1) * size])
        names.append(name)
    write(os.path.join(args.out, "velmo-minecraft.txt"),
          ("# Minecraft 26.3 in parts\n" + "\n".join(names) + "\n").encode())

    game = zip_bytes([
        ("velmo-1.0.1/.installed", b""),
        ("velmo-1.0.1/game.bin", filler(MIB + 64 * 1024)),
    ])
    write(os.path.join(args.out, "velmo-game.zip"), game)


if __name__ == "__main__":
    main()
