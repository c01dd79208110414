# Runs a shell command with its standard output on a terminal (a pty) or on
# a pipe, standard error thrown away; once the program has caught SIGTERM,
# sends it. Prints what reached standard output, then "exit=N".
import os
import pty
import signal
import subprocess
import sys
import time

place, command = sys.argv[1], sys.argv[2]
reader, writer = pty.openpty() if place == "terminal" else os.pipe()
child = subprocess.Popen(["sh", "-c", command], stdout=writer, stderr=subprocess.DEVNULL)
os.close(writer)


def caught_sigterm(pid):
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("SigCgt:"):
                    return int(line.split()[1], 16) & (1 << (signal.SIGTERM - 1)) != 0
    except OSError:
        pass
    return False


for _ in range(300):
    if caught_sigterm(child.pid):
        break
    time.sleep(0.05)
child.send_signal(signal.SIGTERM)
output = b""
while True:
    try:
        chunk = os.read(reader, 4096)
    except OSError:  # a pty whose other end is closed
        break
    if not chunk:
        break
    output += chunk
child.wait()
# A terminal turns each line feed into CR LF.
sys.stdout.write(output.decode("utf-8", "replace").replace("\r\n", "\n"))
print("exit=%d" % child.returncode)
