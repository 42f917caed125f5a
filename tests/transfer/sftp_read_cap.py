#!/usr/bin/env python3
# An SFTP server that answers each read with at most CAP bytes, as servers with a small read limit
# do: OpenSSH's sftp-server behind a filter that lowers the length of every READ request.
#   sftp_read_cap.py CAP FOLDER        (speaks SFTP on stdin and stdout, started by sshd)
import struct
import subprocess
import sys

SSH_FXP_READ = 5
cap, folder = int(sys.argv[1]), sys.argv[2]
server = subprocess.Popen(["/usr/lib/openssh/sftp-server", "-d", folder], stdin=subprocess.PIPE)
requests = sys.stdin.buffer
while True:
    head = requests.read(4)
    if len(head) < 4:
        break
    body = requests.read(struct.unpack(">I", head)[0])
    if body and body[0] == SSH_FXP_READ:
        # type, id, handle (length and bytes), offset, then the length asked for
        at = 9 + struct.unpack(">I", body[5:9])[0] + 8
        asked = struct.unpack(">I", body[at:at + 4])[0]
        body = body[:at] + struct.pack(">I", min(asked, cap)) + body[at + 4:]
    server.stdin.write(head + body)
    server.stdin.flush()
server.stdin.close()
server.wait()
