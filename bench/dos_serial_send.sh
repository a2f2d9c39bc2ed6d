#!/usr/bin/env bash
# Benchmark of the serial output in DOSBox: SENDTEXT.COM (bench/
# dos_serial_send.cpp) sends 64 KiB through SendText on COM1, DOSBox's
# emulated UART with its Hayes modem behind it (serial1=modem), to this
# script's peer, which calls the modem over TCP. The board's side of the port
# is LINE.COM (tests/dos/line_helper.s): 57600 baud 8N1, DTR and RTS up, wait
# for carrier before the program starts. Reported: the rate from the first to
# the last byte received, as a ratio of the line rate the modem's CONNECT
# text gives (10 bits a character at 8N1). Every byte is checked.
#
# BUILD_DIR: the build folder to use (default: build/, made by scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -n "${BUILD_DIR:-}" ]; then
  cmake --build "$BUILD_DIR" -j"$(nproc)" --target dos_sendtext dos_line_helper >/dev/null
  dos=$(cd "$BUILD_DIR" && pwd)/dos
else
  scripts/build.sh --target dos_sendtext dos_line_helper >/dev/null
  dos=$PWD/build/dos
fi

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
. bench/dosbox_common.sh
dosbox_work <<CONF
[serial]
serial1=modem listenport:$port
serial2=disabled
CONF
cp "$dos/SENDTEXT.COM" "$dos/LINE.COM" "$work/c/"  # node 2 of the example: a caller on line, COM1, the UART driver
printf '@ECHO OFF\r\nSET PCEXPRESS=C:\\BBS\r\nCD \\DOOR\r\nC:\\LINE.COM W\r\nC:\\SENDTEXT.COM -N2\r\nC:\\LINE.COM R\r\nECHO done>C:\\DONE.TXT\r\n' \
  >"$work/c/RUN.BAT"

python3 - "$port" "$work/received" <<'PY' &
import socket, sys, time
port, out = int(sys.argv[1]), sys.argv[2]
deadline = time.monotonic() + 60
while True:
    try:
        line = socket.create_connection(("127.0.0.1", port))
        break
    except OSError:
        if time.monotonic() > deadline:
            sys.exit("the modem never took the call")
        time.sleep(0.1)  # DOSBox is starting
line.settimeout(120)
data, first, last = bytearray(), None, None
ended = b"\r\nLINE STILL UP\r\n"
while not data.endswith(ended):
    chunk = line.recv(65536)
    if not chunk:
        break
    now = time.monotonic()
    if first is None:
        first = now
    if len(data) < 65536:  # this chunk brings text, not only the end mark
        last = now
    data += chunk
line.close()
with open(out, "w") as f:
    f.write(f"{first} {last}\n")
with open(out + ".bin", "wb") as f:
    f.write(bytes(data))
PY
peer=$!
dosbox_batch RUN >"$work/dosbox.log" 2>&1 || true
wait "$peer"
[ -f "$work/c/DONE.TXT" ] || { echo "DOSBox did not finish the batch" >&2; cat "$work/dosbox.log" >&2; exit 1; }

python3 - "$work/received" "$work/c/DOOR/MODEM.TXT" <<'PY'
import re, sys
first, last = map(float, open(sys.argv[1]).read().split())
data = open(sys.argv[1] + ".bin", "rb").read()
modem = open(sys.argv[2], "rb").read().decode("latin-1")
connect = re.search(r"CONNECT (\d+)", modem)
if not connect:
    sys.exit(f"no CONNECT from the modem: {modem!r}")
rate = int(connect.group(1))
expected = bytearray()
for k in range(1024):
    letters = "".join(chr(ord("A") + (k + i) % 26) for i in range(57))
    expected += f"{k:04d} {letters}\r\n".encode()
sent = data[: len(expected)]
if sent != expected:
    at = next((i for i in range(min(len(sent), len(expected))) if sent[i] != expected[i]), min(len(sent), len(expected)))
    sys.exit(f"the text arrived wrong: {len(data)} bytes received, first difference at byte {at}")
seconds = last - first
bits = (len(expected) - 1) * 10  # from the first character's arrival to the last's
print(f"64 KiB through SendText, DOSBox UART and modem (CONNECT {rate}), 8N1:")
print(f"  {len(expected)} bytes in {seconds:.2f} s, {bits / seconds:.0f} bit/s")
print(f"  ratio to the line rate: {bits / seconds / rate:.3f}")
PY
