"""Runs a program in DIR with standard error on a pseudo-terminal and
standard output to console.txt; prints what came on the terminal.
Usage: progress_on_terminal.py PROGRAM DIR"""
import os
import pty
import subprocess
import sys

program, directory = sys.argv[1], sys.argv[2]
master, slave = pty.openpty()
with open(os.path.join(directory, "console.txt"), "wb") as console:
    child = subprocess.Popen([program], cwd=directory, stdout=console, stderr=slave, stdin=subprocess.DEVNULL)
os.close(slave)
seen = b""
while True:
    try:
        chunk = os.read(master, 4096)
    except OSError:
        break
    if not chunk:
        break
    seen += chunk
status = child.wait()
sys.stdout.write(seen.decode(errors="replace").replace("\r", "\n"))
sys.exit(status)
