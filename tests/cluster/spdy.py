"""SPDY/3.1 as an API server speaks it for exec and port forwarding, with its habits: no flow
control (no WINDOW_UPDATE sent, those received ignored), data that comes before a stream's reply
dropped, replies in any order, and resets in place of FIN at the end of an exec."""

import asyncio
import contextlib
import select
import struct
import zlib

# The dictionary that primes both header streams.
DICTIONARY = bytes.fromhex(
    "000000076f7074696f6e73000000046865616400000004706f73740000000370"
    "75740000000664656c6574650000000574726163650000000661636365707400"
    "00000e6163636570742d636861727365740000000f6163636570742d656e636f"
    "64696e670000000f6163636570742d6c616e67756167650000000d6163636570"
    "742d72616e6765730000000361676500000005616c6c6f770000000d61757468"
    "6f72697a6174696f6e0000000d63616368652d636f6e74726f6c0000000a636f"
    "6e6e656374696f6e0000000c636f6e74656e742d6261736500000010636f6e74"
    "656e742d656e636f64696e6700000010636f6e74656e742d6c616e6775616765"
    "0000000e636f6e74656e742d6c656e67746800000010636f6e74656e742d6c6f"
    "636174696f6e0000000b636f6e74656e742d6d64350000000d636f6e74656e74"
    "2d72616e67650000000c636f6e74656e742d7479706500000004646174650000"
    "0004657461670000000665787065637400000007657870697265730000000466"
    "726f6d00000004686f73740000000869662d6d617463680000001169662d6d6f"
    "6469666965642d73696e63650000000d69662d6e6f6e652d6d61746368000000"
    "0869662d72616e67650000001369662d756e6d6f6469666965642d73696e6365"
    "0000000d6c6173742d6d6f646966696564000000086c6f636174696f6e000000"
    "0c6d61782d666f72776172647300000006707261676d610000001270726f7879"
    "2d61757468656e7469636174650000001370726f78792d617574686f72697a61"
    "74696f6e0000000572616e676500000007726566657265720000000b72657472"
    "792d61667465720000000673657276657200000002746500000007747261696c"
    "6572000000117472616e736665722d656e636f64696e67000000077570677261"
    "64650000000a757365722d6167656e7400000004766172790000000376696100"
    "0000077761726e696e67000000107777772d61757468656e7469636174650000"
    "00066d6574686f64000000036765740000000673746174757300000006323030"
    "204f4b0000000776657273696f6e00000008485454502f312e31000000037572"
    "6c000000067075626c69630000000a7365742d636f6f6b69650000000a6b6565"
    "702d616c697665000000066f726967696e313030313031323031323032323035"
    "3230363330303330323330333330343330353330363330373430323430353430"
    "3634303734303834303934313034313134313234313334313434313534313634"
    "3137353032353034353035323033204e6f6e2d417574686f7269746174697665"
    "20496e666f726d6174696f6e323034204e6f20436f6e74656e74333031204d6f"
    "766564205065726d616e656e746c793430302042616420526571756573743430"
    "3120556e617574686f72697a656434303320466f7262696464656e343034204e"
    "6f7420466f756e6435303020496e7465726e616c20536572766572204572726f"
    "72353031204e6f7420496d706c656d656e746564353033205365727669636520"
    "556e617661696c61626c654a616e20466562204d617220417072204d6179204a"
    "756e204a756c204175672053657074204f6374204e6f76204465632030303a30"
    "303a3030204d6f6e2c205475652c205765642c205468752c204672692c205361"
    "742c2053756e2c20474d546368756e6b65642c746578742f68746d6c2c696d61"
    "67652f706e672c696d6167652f6a70672c696d6167652f6769662c6170706c69"
    "636174696f6e2f786d6c2c6170706c69636174696f6e2f7868746d6c2b786d6c"
    "2c746578742f706c61696e2c746578742f6a6176617363726970742c7075626c"
    "6963707269766174656d61782d6167653d677a69702c6465666c6174652c7364"
    "6368636861727365743d7574662d38636861727365743d69736f2d383835392d"
    "312c7574662d2c2a2c656e713d302e")

SYN_STREAM, SYN_REPLY, RST_STREAM, SETTINGS, PING, GOAWAY, HEADERS, WINDOW_UPDATE = 1, 2, 3, 4, 6, 7, 8, 9
FIN = 0x01
CANCEL = 5
MOST_FRAME_BYTES = 1 << 24


class ProtocolError(Exception):
    pass


def _pairs(headers):
    out = struct.pack(">I", len(headers))
    for name, value in headers.items():
        out += struct.pack(">I", len(name)) + name.encode() + struct.pack(">I", len(value)) + value.encode()
    return out


def _parse_pairs(block):
    (count,), at, headers = struct.unpack_from(">I", block), 4, {}
    for _ in range(count):
        (length,) = struct.unpack_from(">I", block, at)
        name = block[at + 4:at + 4 + length].decode()
        at += 4 + length
        (length,) = struct.unpack_from(">I", block, at)
        headers[name] = block[at + 4:at + 4 + length].decode()
        at += 4 + length
    return headers


def control(kind, flags, payload):
    return struct.pack(">HHI", 0x8003, kind, (flags << 24) | len(payload)) + payload


def data(stream_id, payload, flags=0):
    return struct.pack(">II", stream_id & 0x7FFFFFFF, (flags << 24) | len(payload)) + payload


class Stream:
    def __init__(self, session, stream_id, headers):
        self.session = session
        self.id = stream_id
        self.headers = headers
        self.replied = False
        self.incoming = asyncio.Queue()  # bytes, then None at FIN or reset
        self.drained = asyncio.Event()  # set while the reader may go on
        self.drained.set()
        self.remote_closed = False
        self.local_closed = False

    def write(self, payload):
        if not self.local_closed:
            self.session.send(data(self.id, payload))

    def close(self):
        """FIN from this side."""
        if not self.local_closed:
            self.local_closed = True
            self.session.send(data(self.id, b"", FIN))

    def reset(self):
        self.local_closed = True
        self.drained.set()
        self.session.streams.pop(self.id, None)
        self.session.send(control(RST_STREAM, 0, struct.pack(">II", self.id, CANCEL)))

    async def read(self):
        """The next data; b"" at the end."""
        piece = await self.incoming.get()
        if piece is None:
            self.incoming.put_nowait(None)
            return b""
        if self.incoming.qsize() <= 8:
            self.drained.set()
        return piece


class Session:
    """The server's side of one SPDY connection. `on_stream` is called with each new stream."""

    def __init__(self, reader, writer, on_stream):
        self.reader = reader
        self.writer = writer
        self.on_stream = on_stream
        self.streams = {}
        self.deflate = zlib.compressobj(zdict=DICTIONARY)
        self.inflate = zlib.decompressobj(zdict=DICTIONARY)
        self.window_updates_received = 0
        self.closed = asyncio.Event()

    def send(self, frame):
        if not self.writer.is_closing():
            self.writer.write(frame)

    async def drain(self):
        if not self.writer.is_closing():
            await self.writer.drain()

    def header_block(self, headers):
        return self.deflate.compress(_pairs(headers)) + self.deflate.flush(zlib.Z_SYNC_FLUSH)

    async def _reply(self, stream):
        # The real server replies from another task, so data sent before the reply is lost.
        await asyncio.sleep(0)
        stream.replied = True
        self.send(control(SYN_REPLY, 0, struct.pack(">I", stream.id) + self.header_block({})))

    def go_away(self):
        self.send(control(GOAWAY, 0, struct.pack(">II", 0, 0)))

    async def _held_back(self, stream):
        """Waits until `stream` is read again. Nothing is read from the client meanwhile, so its
        FIN waits behind what it has sent, but a reset ends the connection at once, as it does in
        a real server's kernel."""
        waits = select.poll()
        waits.register(self.writer.get_extra_info("socket").fileno(), 0)  # errors and hang-ups
        while not stream.drained.is_set():
            if waits.poll(0):
                raise ConnectionResetError("the client reset the connection")
            with contextlib.suppress(asyncio.TimeoutError):
                await asyncio.wait_for(stream.drained.wait(), 0.01)

    async def run(self):
        """Reads frames until the connection ends."""
        tasks = set()
        try:
            while True:
                head = await self.reader.readexactly(8)
                first, second = struct.unpack(">II", head)
                flags, length = second >> 24, second & 0xFFFFFF
                payload = await self.reader.readexactly(length) if length else b""
                if first & 0x80000000:
                    kind = first & 0xFFFF
                    if kind == SYN_STREAM:
                        stream_id = struct.unpack_from(">I", payload)[0] & 0x7FFFFFFF
                        headers = _parse_pairs(self.inflate.decompress(payload[10:]))
                        stream = self.streams[stream_id] = Stream(self, stream_id, headers)
                        if flags & FIN:
                            stream.remote_closed = True
                            stream.incoming.put_nowait(None)
                        task = asyncio.ensure_future(self._reply(stream))
                        tasks.add(task)
                        task.add_done_callback(tasks.discard)
                        self.on_stream(stream)
                    elif kind in (SYN_REPLY, HEADERS):
                        self.inflate.decompress(payload[4:])
                    elif kind == RST_STREAM:
                        stream_id = struct.unpack_from(">I", payload)[0] & 0x7FFFFFFF
                        if stream := self.streams.pop(stream_id, None):
                            stream.remote_closed = stream.local_closed = True
                            stream.incoming.put_nowait(None)
                    elif kind == PING:
                        self.send(control(PING, 0, payload[:4]))
                    elif kind == WINDOW_UPDATE:
                        self.window_updates_received += 1
                    elif kind == GOAWAY:
                        return
                else:
                    stream = self.streams.get(first & 0x7FFFFFFF)
                    if stream is None or not stream.replied or stream.remote_closed:
                        continue
                    if payload:
                        stream.incoming.put_nowait(payload)
                    if flags & FIN:
                        stream.remote_closed = True
                        stream.incoming.put_nowait(None)
                    elif stream.incoming.qsize() > 32:
                        # Back-pressure is TCP's alone: a stream that is not read stops them all.
                        stream.drained.clear()
                        await self._held_back(stream)
        except (asyncio.IncompleteReadError, ConnectionError, OSError, zlib.error, struct.error):
            pass
        finally:
            for stream in self.streams.values():
                stream.remote_closed = True
                stream.incoming.put_nowait(None)
            for task in tasks:
                task.cancel()
            self.closed.set()


def choose_protocol(request, supported):
    offered = [p.strip() for value in request.header_values("x-stream-protocol-version") for p in value.split(",")]
    return next((p for p in offered if p in supported), None)
