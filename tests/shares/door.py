"""A door that adds COUNT uses to its counter file, one line "1\\r\\n" in one write each, and keeps
the file open from the first line to the last (as a door process does), pausing PAUSE seconds
between lines. It writes through one of three ways in:
  door.py local PATH COUNT PAUSE   on this machine's own disk: appends (O_APPEND)
  door.py mount PATH COUNT PAUSE   through a client mount that takes no O_APPEND (smbnetfs):
                                   each line at the end the mount sees (open for reading too,
                                   which smbnetfs needs to tell the end)
  door.py nfs URL COUNT PAUSE      through NFS with libnfs (nfs://HOST/EXPORT/FILE?version=4&...),
                                   as a machine with no kernel client does
"""

import ctypes
import os
import sys
import time

LINE = b"1\r\n"


def local(path, count, pause):
    fd = os.open(path, os.O_WRONLY | os.O_APPEND)
    for _ in range(count):
        os.write(fd, LINE)
        time.sleep(pause)
    os.close(fd)


def mount(path, count, pause):
    fd = os.open(path, os.O_RDWR)
    for _ in range(count):
        os.lseek(fd, 0, os.SEEK_END)
        os.write(fd, LINE)
        time.sleep(pause)
    os.close(fd)


class NfsUrl(ctypes.Structure):
    _fields_ = [("server", ctypes.c_char_p), ("path", ctypes.c_char_p), ("file", ctypes.c_char_p)]


def nfs(url, count, pause):
    lib = ctypes.CDLL("libnfs.so.13")
    lib.nfs_init_context.restype = ctypes.c_void_p
    lib.nfs_parse_url_full.restype = ctypes.POINTER(NfsUrl)
    lib.nfs_parse_url_full.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    lib.nfs_mount.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p]
    lib.nfs_open.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int,
                             ctypes.POINTER(ctypes.c_void_p)]
    # libnfs 4: the count before the bytes.
    lib.nfs_write.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint64, ctypes.c_char_p]
    lib.nfs_close.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    lib.nfs_get_error.restype = ctypes.c_char_p
    lib.nfs_get_error.argtypes = [ctypes.c_void_p]
    context = lib.nfs_init_context()
    parts = lib.nfs_parse_url_full(context, url.encode()).contents
    if lib.nfs_mount(context, parts.server, parts.path) != 0:
        sys.exit("nfs mount: %s" % lib.nfs_get_error(context).decode())
    handle = ctypes.c_void_p()
    if lib.nfs_open(context, parts.file, os.O_WRONLY | os.O_APPEND, ctypes.byref(handle)) != 0:
        sys.exit("nfs open: %s" % lib.nfs_get_error(context).decode())
    for _ in range(count):
        if lib.nfs_write(context, handle, len(LINE), LINE) != len(LINE):
            sys.exit("nfs write: %s" % lib.nfs_get_error(context).decode())
        time.sleep(pause)
    lib.nfs_close(context, handle)


if __name__ == "__main__":
    way, where, count, pause = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
    {"local": local, "mount": mount, "nfs": nfs}[way](where, count, pause)
