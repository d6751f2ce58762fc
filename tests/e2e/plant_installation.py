#!/usr/bin/env python3
"""Plants an installation as the installer leaves one, for the uninstall's
Wine cases: the files, and install.rec naming them (size, time, CRC-16 as
the distribution computes it), in the record's own format.

    plant_installation.py DRIVE_C APP_FOLDER GROUP_FOLDER DLL_PATH UNINSTALLER

Paths are Windows paths on drive C:; DRIVE_C is the prefix's drive_c
folder; UNINSTALLER is the stub copied as APP_FOLDER\\uninstall.exe."""
import os
import shutil
import sys

INSTALLED_AT = 1700000000
EPOCH_GAP = 11644473600


def crc16(data):
    """CRC-16/ARC with its two bytes swapped, as the distribution keeps it."""
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return ((crc & 0xFF) << 8) | (crc >> 8)


def main():
    drive_c, app, group, dll, uninstaller = sys.argv[1:6]

    def host(path):
        return os.path.join(drive_c, path[3:].replace('\\', '/'))

    lines = ['V 1', 'P id KESTO-E2E', 'P name KESTO E2E', 'P caption KESTO E2E Setup', 'P version 1.0',
             'P scope machine']

    def folder(path):
        os.makedirs(host(path), exist_ok=True)
        lines.append('D ' + path)

    def file(path, data, kind='F'):
        with open(host(path), 'wb') as out:
            out.write(data)
        os.utime(host(path), (INSTALLED_AT, INSTALLED_AT))
        if kind == 'F':
            lines.append('F %x %016x %x %s' % (len(data), (INSTALLED_AT + EPOCH_GAP) * 10**7, crc16(data), path))
        else:
            lines.append('%s %s' % (kind, path))

    folder(app)
    shutil.copyfile(uninstaller, host(app + '\\uninstall.exe'))
    lines.append('X %s\\uninstall.exe' % app)
    file(app + '\\readme.txt', b'KESTO E2E\r\n')
    file(app + '\\settings.txt', b'colour=blue\r\n')
    folder(app + '\\lib')
    file(app + '\\lib\\kesto.lib', bytes(range(256)) * 40)
    file(app + '\\install.ini', b'desktop.program.group=KESTO E2E\r\n', 'A')
    file(dll, b'MZ a library\r\n')
    lines.append('L ' + dll)
    folder(group)
    file(group + '\\KESTO Notes.lnk', b'L\0\0\0', 'S')
    lines.append('K HKLM Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KESTO-E2E')
    with open(host(app + '\\install.rec'), 'wb') as out:
        out.write(('\r\n'.join(lines) + '\r\n').encode())


if __name__ == '__main__':
    main()
