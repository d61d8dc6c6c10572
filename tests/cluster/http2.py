"""HTTP/2 over asyncio streams, for clients that ask for it as a real API server's do: each stream a
Request of wire.py, whose reader and writer are the stream's own."""

import asyncio

import h2.config
import h2.connection
import h2.events
import h2.exceptions
import h2.settings

from .wire import Request


class _StreamReader:
    """What the client sends after its request: nothing, until it resets the stream or leaves."""

    def __init__(self):
        self._gone = asyncio.Event()

    async def read(self, _size=-1):
        await self._gone.wait()
        return b""

    def end(self):
        self._gone.set()


class _StreamWriter:
    """Writes DATA frames within the flow-control windows."""

    def __init__(self, connection, stream_id):
        self._connection = connection
        self._id = stream_id
        self.closed = False

    def get_extra_info(self, name, default=None):
        return self._connection.writer.get_extra_info(name, default)

    def is_closing(self):
        return self.closed or self._connection.writer.is_closing()

    def write(self, data):
        self._connection.pending[self._id] = self._connection.pending.get(self._id, b"") + bytes(data)
        self._connection.flush()

    async def drain(self):
        while self._connection.pending.get(self._id) and not self.is_closing():
            await self._connection.window_opened.wait()
        if self.is_closing():
            raise ConnectionResetError

    def close(self):
        self._connection.reset(self._id)


class Http2Request(Request):
    def write_head(self, status, headers):
        fields = [(":status", str(status))]
        fields += [(name.lower(), str(value)) for name, value in headers.items()
                   if name.lower() not in ("transfer-encoding", "connection")]
        self.writer._connection.h2.send_headers(self.writer._id, fields)
        self.writer._connection.flush()

    async def stream(self, pieces, content_type="application/json"):
        """Sends each piece at once, until it ends or the client leaves."""
        self.write_head(200, {"Content-Type": content_type})
        async for piece in pieces:
            self.writer.write(piece)
            await self.writer.drain()


class Connection:
    """One client's HTTP/2 connection. `serve` is the cluster's, for each request."""

    def __init__(self, reader, writer, serve):
        self.reader, self.writer = reader, writer
        self.h2 = h2.connection.H2Connection(h2.config.H2Configuration(client_side=False, header_encoding="utf-8"))
        self.pending = {}  # stream -> bytes not yet sent
        self.window_opened = asyncio.Event()
        self._serve = serve
        self._streams = {}  # id -> (headers, body, reader, writer)
        self._tasks = set()

    async def run(self):
        self.h2.initiate_connection()
        self.h2.update_settings({h2.settings.SettingCodes.MAX_CONCURRENT_STREAMS: 1000})
        self.flush()
        try:
            while data := await self.reader.read(65536):
                for event in self.h2.receive_data(data):
                    self._on(event)
                self.flush()
        finally:
            for _, _, reader, writer in self._streams.values():
                writer.closed = True
                reader.end()
            self.window_opened.set()
            for task in list(self._tasks):
                task.cancel()
            await asyncio.gather(*self._tasks, return_exceptions=True)

    def _on(self, event):
        if isinstance(event, h2.events.RequestReceived):
            self._streams[event.stream_id] = (event.headers, bytearray(), _StreamReader(),
                                              _StreamWriter(self, event.stream_id))
        elif isinstance(event, h2.events.DataReceived):
            self._streams[event.stream_id][1].extend(event.data)
            self.h2.acknowledge_received_data(event.flow_controlled_length, event.stream_id)
        elif isinstance(event, h2.events.StreamEnded):
            task = asyncio.ensure_future(self._answer(event.stream_id))
            self._tasks.add(task)
            task.add_done_callback(self._tasks.discard)
        elif isinstance(event, h2.events.StreamReset):
            self._forget(event.stream_id)
        elif isinstance(event, (h2.events.WindowUpdated, h2.events.RemoteSettingsChanged)):
            self.window_opened.set()

    async def _answer(self, stream_id):
        headers, body, reader, writer = self._streams[stream_id]
        fields = dict(headers)
        request = Http2Request(fields[":method"], fields[":path"],
                               [("host", fields.get(":authority", "")), *((n, v) for n, v in headers if n[0] != ":")],
                               bytes(body), reader, writer)
        try:
            await self._serve(request)
            await writer.drain()
            if not writer.is_closing():
                self.h2.end_stream(stream_id)
        except (ConnectionError, OSError, asyncio.IncompleteReadError):
            self.reset(stream_id)
        finally:
            request.ended = True
            self._streams.pop(stream_id, None)
            self.flush()

    def reset(self, stream_id):
        try:
            self.h2.reset_stream(stream_id)
        except h2.exceptions.H2Error:
            pass
        self._forget(stream_id)
        self.flush()

    def _forget(self, stream_id):
        self.pending.pop(stream_id, None)
        if stream := self._streams.get(stream_id):
            stream[3].closed = True
            stream[2].end()
        self.window_opened.set()

    def flush(self):
        """Sends what the windows allow, and what the protocol has to say."""
        for stream_id, data in list(self.pending.items()):
            try:
                room = min(self.h2.local_flow_control_window(stream_id), self.h2.max_outbound_frame_size)
            except h2.exceptions.H2Error:
                del self.pending[stream_id]
                continue
            while data and room > 0:
                self.h2.send_data(stream_id, data[:room])
                data = data[room:]
                room = min(self.h2.local_flow_control_window(stream_id), self.h2.max_outbound_frame_size)
            if data:
                self.pending[stream_id] = data
            else:
                del self.pending[stream_id]
        if not self.pending:
            self.window_opened.set()
        else:
            self.window_opened.clear()
        if out := self.h2.data_to_send():
            self.writer.write(out)
