# The browser gateway's own rules inside websockify (loaded with --auth-plugin velmira_gate.SameOrigin).
#
# A WebSocket carries the interface: whoever holds one can stop a record, change the limits or run
# a calibration. Browsers let any page open a WebSocket to any address, so a page of another site
# opened on a computer of the venue's network could drive the interface. Browsers do say which page
# asks (the Origin header, which a page cannot change): only the page this gateway serves itself
# may connect. Clients that are not browsers send no Origin and are refused as well: the gateway
# is there for the page only.
#
# The web folder holds only the client's files; its folders are not listed either.

from urllib.parse import urlsplit

from websockify import websockifyserver
from websockify.auth_plugins import AuthenticationError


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
        hosts = headers.get_all('Host') or []
        if not origins:
            _refuse('no Origin (not a browser page)')
        if len(origins) > 1 or len(hosts) != 1:
            _refuse('ambiguous Origin or Host')
        origin = origins[0].strip()
        parts = urlsplit(origin)
        if parts.scheme != 'http' or parts.path or parts.query or parts.fragment:
            _refuse('Origin %r is not a page of this gateway' % origin[:100])
        page = _address('http', parts.netloc)
        served = _address('http', hosts[0].strip())
        if page is None or served is None or page != served:
            _refuse('Origin %r is not a page of this gateway' % origin[:100])


def _no_listing(handler, path):
    handler.send_error(404, 'No such file')
    return None


websockifyserver.WebSockifyRequestHandler.list_directory = _no_listing
