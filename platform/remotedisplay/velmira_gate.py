# The browser gateway's own rules inside websockify (loaded with --auth-plugin velmira_gate.SameOrigin).
#
# A WebSocket carries the interface: whoever holds one can stop a record, change the limits or run
# a calibration. Browsers let any page open a WebSocket to any address, so a page of another site
# opened on a computer of the venue's network could drive the interface. Browsers do say which page
# asks (the Origin header, which a page cannot change): only the page this gateway serves itself
# may connect. Clients that are not browsers send no Origin and are refused as well: the gateway
# is there for the page only.
#
# A page of another site can also make its own name lead to this machine (DNS rebinding): it is then
# same-origin with itself. The gateway answers only to the names and addresses of this machine
# (the Host header of every request, page or WebSocket).
#
# Its pages may not be shown inside another site's page (a frame), where the user's clicks could
# be led onto the interface.
#
# Anyone on the network can open connections and send nothing: websockify would keep a process for
# each as long as the client wishes. A request has a bounded time for its header and answer, and
# only so many connections are handled at once, fewer from one address, so that the venue's own
# browser still finds room.
#
# The web folder holds only the client's files; its folders are not listed either.
#
# Nothing of the gateway outlives it: websockify ends with the program, and each handler ends with
# websockify (a handler whose browser stopped reading would wait for it for ever), holding no copy
# of the listening socket meanwhile, so that the port is free once websockify has ended.

import ctypes
import errno
import ipaddress
import multiprocessing
import os
import signal
import socket
import types
from urllib.parse import urlsplit

from websockify import websocketserver, websockifyserver
from websockify.auth_plugins import AuthenticationError

# Seconds a request may take from its first byte to the end of its answer (a WebSocket, once
# accepted, is not bounded).
REQUEST_SECONDS = 10
# Connections handled at once, in all and from one address (an IPv6 network of 64 bits counts as
# one address). A browser opens about six at once for a page.
MAX_HANDLERS = 48
MAX_HANDLERS_PER_ADDRESS = 16


def _address(scheme, authority):
    """(host, port) of "host[:port]" as a browser reached it, or None when it is not one."""
    if not authority or any(c in authority for c in '/?#@ \t'):
        return None
    try:
        parts = urlsplit('%s://%s' % (scheme, authority))
        port = parts.port
    except ValueError:
        return None
    if not parts.hostname:
        return None
    return (parts.hostname.lower(), port if port is not None else 80)


def _machine_names():
    names = {'localhost'}
    try:
        host = socket.gethostname().lower().rstrip('.')
    except OSError:
        host = ''
    if host:
        names.add(host)
        names.add(host.split('.')[0] + '.local')
    try:
        full = socket.getfqdn().lower().rstrip('.')
    except OSError:
        full = ''
    if full:
        names.add(full)
    return names


# Once at start: looking the full name up may take a while.
_NAMES = _machine_names()


def _own_address(text):
    """Whether text is an IP address of one of this machine's interfaces: one that a socket can be
    bound to."""
    try:
        address = ipaddress.ip_address(text)
    except ValueError:
        return False
    if address.is_unspecified or address.is_multicast:
        return False
    family = socket.AF_INET6 if address.version == 6 else socket.AF_INET
    try:
        with socket.socket(family, socket.SOCK_STREAM) as probe:
            probe.bind((str(address), 0))
        return True
    except OSError:
        return False


def own_host(header):
    """Whether a Host header names this machine: localhost, its host name (also with .local), its
    full name, or an address of one of its interfaces."""
    address = _address('http', header.strip())
    if address is None:
        return False
    return address[0] in _NAMES or _own_address(address[0])


def _single_host(headers):
    hosts = headers.get_all('Host') or []
    return hosts[0] if len(hosts) == 1 else None


def _refuse(reason):
    raise AuthenticationError(log_msg='WebSocket refused: %s' % reason, response_code=403,
                              response_msg='Forbidden')


class SameOrigin:
    """Lets a WebSocket through only when its Origin is the gateway's page: scheme http and the host
    and port of the request's Host header, the address the browser used (any of the machine's
    addresses or names)."""

    def __init__(self, src=None):
        pass

    def authenticate(self, headers, target_host, target_port):
        origins = headers.get_all('Origin') or []
        host = _single_host(headers)
        if not origins:
            _refuse('no Origin (not a browser page)')
        if len(origins) > 1 or host is None:
            _refuse('ambiguous Origin or Host')
        if not own_host(host):
            _refuse('Host %r is not a name of this machine' % host[:100])
        origin = origins[0].strip()
        parts = urlsplit(origin)
        if parts.scheme != 'http' or parts.path or parts.query or parts.fragment:
            _refuse('Origin %r is not a page of this gateway' % origin[:100])
        page = _address('http', parts.netloc)
        served = _address('http', host.strip())
        if page is None or served is None or page != served:
            _refuse('Origin %r is not a page of this gateway' % origin[:100])


_Handler = websockifyserver.WebSockifyRequestHandler


def _no_listing(handler, path):
    handler.send_error(404, 'No such file')
    return None


def _pages_for_this_machine_only(method):
    def checked(handler):
        host = _single_host(handler.headers)
        if host is None or not own_host(host):
            handler.send_error(403, 'Forbidden')
            return
        method(handler)
    return checked


def _not_in_frames(end_headers):
    def ended(handler):
        handler.send_header('X-Frame-Options', 'DENY')
        handler.send_header('Content-Security-Policy', "frame-ancestors 'none'")
        end_headers(handler)
    return ended


def _request_in_bounded_time(handler):
    # Runs in the connection's own process: it ends when the time is up (SIGALRM's default).
    signal.alarm(REQUEST_SECONDS)
    websocketserver.WebSocketRequestHandlerMixIn.handle_one_request(handler)


def _websocket_unbounded(handle_websocket):
    def handle(handler):
        signal.alarm(0)
        handle_websocket(handler)
    return handle


_Handler.list_directory = _no_listing
_Handler.do_GET = _pages_for_this_machine_only(_Handler.do_GET)
_Handler.do_HEAD = _pages_for_this_machine_only(_Handler.do_HEAD)
_Handler.end_headers = _not_in_frames(_Handler.end_headers)
_Handler.handle_one_request = _request_in_bounded_time
_Handler.handle_websocket = _websocket_unbounded(_Handler.handle_websocket)


def _client_key(address):
    try:
        ip = ipaddress.ip_address(address[0])
    except (ValueError, IndexError, TypeError):
        return None
    if ip.version == 6 and ip.ipv4_mapped is not None:
        ip = ip.ipv4_mapped
    if ip.version == 6:
        return ipaddress.ip_network('%s/64' % ip, strict=False)
    return ip


# The listening sockets of websockify, which every handler inherits.
_listeners = []

_PR_SET_PDEATHSIG = 1


def _end_with(gateway):
    """Ends this process when the process gateway (its parent) ends, or now if it already has."""
    ctypes.CDLL(None).prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)
    if os.getppid() != gateway:
        os._exit(1)


class _ClientProcess(multiprocessing.Process):
    """A connection's handler process, knowing whose connection it handles (multiprocessing forgets
    a process's arguments once it has started). It ends with websockify and does not hold its
    port."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        arguments = kwargs.get('args', ())
        self.client = _client_key(arguments[1]) if len(arguments) == 2 else None
        self.gateway = os.getpid()

    def run(self):
        _end_with(self.gateway)
        for listener in _listeners:
            listener.close()
        super().run()


# websockify starts its handlers through this.
websockifyserver.multiprocessing = types.SimpleNamespace(
    Process=_ClientProcess, active_children=multiprocessing.active_children)


def _room_for(address):
    """Whether a connection from address may have a handler of its own now."""
    handlers = multiprocessing.active_children()
    if len(handlers) >= MAX_HANDLERS:
        return False
    key = _client_key(address)
    same = 0
    for handler in handlers:
        if getattr(handler, 'client', None) == key:
            same += 1
    return same < MAX_HANDLERS_PER_ADDRESS


class _BoundedListener(socket.socket):
    """The listening socket: a connection beyond the bounds is closed at once, without a process."""

    def accept(self):
        connection, address = super().accept()
        if not _room_for(address):
            connection.close()
            # websockify's loop goes on silently after an interrupted call.
            raise InterruptedError(errno.EINTR, 'too many connections at once')
        return connection, address


_socket = websockifyserver.WebSockifyServer.socket


def _bounded_socket(host, port=None, connect=False, *args, **kwargs):
    sock = _socket(host, port, connect, *args, **kwargs)
    if connect:
        return sock
    listener = _BoundedListener(sock.family, sock.type, sock.proto, fileno=sock.detach())
    _listeners.append(listener)
    return listener


websockifyserver.WebSockifyServer.socket = staticmethod(_bounded_socket)
