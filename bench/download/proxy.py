#!/usr/bin/env python3
"""A proxy on 127.0.0.1 for the download benchmark that asks for a user name
and a password, as an office proxy does: SOCKS5 (RFC 1928 with the RFC 1929
login) and HTTP CONNECT with Basic credentials, told apart by the first byte.
A CONNECT without the right credentials gets 407 on the same connection,
which stays open for the answer. Whatever host is asked for, it connects to
127.0.0.1 at the asked port. It counts the connections it took and prints
the count to the count file when it is stopped (SIGTERM).

    proxy.py <user> <password> <port-file> <count-file> [step-ms]

step-ms delays each answer of a handshake (SOCKS5 greeting, login and
connect; the 407 and the 200), as a distant proxy would.
"""
import asyncio
import base64
import signal
import socket
import sys

user, password, port_file, count_file = sys.argv[1:5]
step = (int(sys.argv[5]) if len(sys.argv) > 5 else 0) / 1000
basic = b"Basic " + base64.b64encode(f"{user}:{password}".encode())
connections = 0


async def answer(writer, data):
    if step:
        await asyncio.sleep(step)
    writer.write(data)
    await writer.drain()


async def pipe(reader, writer):
    try:
        while data := await reader.read(256 * 1024):
            writer.write(data)
            await writer.drain()
    except (ConnectionError, asyncio.IncompleteReadError):
        pass
    finally:
        writer.close()


async def relay(reader, writer, port, greeting):
    up_reader, up_writer = await asyncio.open_connection("127.0.0.1", port)
    up_writer.transport.get_extra_info("socket").setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    await answer(writer, greeting)
    await asyncio.gather(pipe(reader, up_writer), pipe(up_reader, writer))


async def socks(reader, writer, _version):
    methods = await reader.readexactly((await reader.readexactly(1))[0])
    if 2 not in methods:
        await answer(writer, b"\x05\xff")
        return
    await answer(writer, b"\x05\x02")
    name = await reader.readexactly((await reader.readexactly(2))[1])
    secret = await reader.readexactly((await reader.readexactly(1))[0])
    if (name.decode(), secret.decode()) != (user, password):
        await answer(writer, b"\x01\x01")
        return
    await answer(writer, b"\x01\x00")
    _, command, _, kind = await reader.readexactly(4)
    if kind == 3:
        await reader.readexactly((await reader.readexactly(1))[0])
    else:
        await reader.readexactly(4 if kind == 1 else 16)
    port = int.from_bytes(await reader.readexactly(2), "big")
    if command != 1:
        await answer(writer, b"\x05\x07\x00\x01" + bytes(6))
        return
    await relay(reader, writer, port, b"\x05\x00\x00\x01" + bytes(6))


async def http(reader, writer, first):
    while True:
        head = first + await reader.readuntil(b"\r\n\r\n")
        first = b""
        lines = head.split(b"\r\n")
        method, target = lines[0].split(b" ")[:2]
        fields = dict(line.split(b":", 1) for line in lines[1:] if b":" in line)
        fields = {name.strip().lower(): value.strip() for name, value in fields.items()}
        if method != b"CONNECT":
            await answer(writer, b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            return
        if fields.get(b"proxy-authorization") != basic:
            await answer(writer, b'HTTP/1.1 407 Proxy Authentication Required\r\n'
                         b'Proxy-Authenticate: Basic realm="bench"\r\nContent-Length: 0\r\n\r\n')
            continue
        port = int(target.rsplit(b":", 1)[1])
        await relay(reader, writer, port, b"HTTP/1.1 200 Connection established\r\n\r\n")
        return


async def serve(reader, writer):
    global connections
    connections += 1
    writer.transport.get_extra_info("socket").setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    try:
        first = await reader.readexactly(1)
        await (socks if first == b"\x05" else http)(reader, writer, first)
    except (ConnectionError, asyncio.IncompleteReadError, asyncio.LimitOverrunError, ValueError, IndexError):
        pass
    finally:
        writer.close()


async def main():
    server = await asyncio.start_server(serve, "127.0.0.1", 0)
    with open(port_file, "w") as out:
        out.write(str(server.sockets[0].getsockname()[1]))
    stop = asyncio.Event()
    asyncio.get_running_loop().add_signal_handler(signal.SIGTERM, stop.set)
    async with server:
        await stop.wait()
    with open(count_file, "w") as out:
        out.write(str(connections))


asyncio.run(main())
