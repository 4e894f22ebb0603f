#!/usr/bin/python3
"""The test site's servers, all on 127.0.0.1: nginx serving the content,
tinyproxy, and a listener that accepts connections and never answers; how
they are started, found again by their pid files and stopped, and the lock
that keeps a start and a stop on the same DIR from overlapping.

    siteservers.py _silent DIR PORT LIFETIME
                            the silent listener itself, as launch_silent runs it

Only the standard library is used.
"""

import errno
import fcntl
import os
import selectors
import signal
import socket
import subprocess
import sys
import time

from sitemedia import (CANNOT_TITLE, HTML5_TITLE, NONASCII_TITLE, PATHS, TWO_VIDEOS_TITLE,
                       SiteError, ensure_content, log, write_json, write_text)

NGINX = "/usr/sbin/nginx"
TINYPROXY = "/usr/bin/tinyproxy"
PYTHON = "/usr/bin/python3"

READY_TIMEOUT = 10.0           # seconds to wait for each server to accept
STOP_TIMEOUT = 5.0             # seconds to wait for a polite stop
KILL_TIMEOUT = 3.0             # seconds to wait after SIGKILL
REAP_TIMEOUT = 5.0             # seconds to wait for init to collect stopped daemons
LOCK_TIMEOUT = 120.0           # seconds to wait for another start/stop on DIR
SILENT_LIFETIME = 30 * 60      # the silent listener exits by itself after this
SILENT_MAX_CONNECTIONS = 256


def free_port(taken):
    """A port on 127.0.0.1 nobody listens on right now, not in taken."""
    for _ in range(50):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        finally:
            s.close()
        if port not in taken:
            taken.add(port)
            return port
    raise SiteError("no free port found")


def read_pid(path):
    try:
        with open(path, encoding="ascii") as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return None


def process_state(pid):
    """'alive', 'zombie' or None when the process does not exist."""
    try:
        with open("/proc/%d/stat" % pid, encoding="latin-1") as f:
            stat = f.read()
    except OSError:
        return None
    state = stat.rsplit(")", 1)[1].split()[0]
    return "zombie" if state in ("Z", "X") else "alive"


def process_alive(pid):
    # A zombie has done all it will do; its parent (init or "serve") reaps it.
    return process_state(pid) == "alive"


def command_line(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace")
    except OSError:
        return ""


def children_of(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry, encoding="latin-1") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            if int(fields[1]) == pid:
                found.append(int(entry))
        except (OSError, ValueError, IndexError):
            continue
    return found


def reap():
    """Collects exited children of this process (only "serve" has any)."""
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def wait_gone(pids, timeout):
    deadline = time.monotonic() + timeout
    while True:
        reap()
        alive = [p for p in pids if process_alive(p)]
        if not alive or time.monotonic() >= deadline:
            return alive
        time.sleep(0.05)


def stop_processes(targets):
    """Stops each (name, pid, token) whose command line still names token,
    together with its children; all at once, SIGKILL for those that linger.
    Returns the names that could not be stopped."""
    families = {}
    for name, pid, token in targets:
        if pid is None or not process_alive(pid):
            continue
        if token not in command_line(pid):
            log("pid %d in %s's pid file is not %s any more; left alone" % (pid, name, token))
            continue
        families[name] = [pid] + [c for c in children_of(pid) if token in command_line(c)]
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    everyone = [p for family in families.values() for p in family]
    left = wait_gone(everyone, STOP_TIMEOUT)
    if left:
        log("not stopped within %.0f s, killing: %s" % (STOP_TIMEOUT, " ".join(map(str, left))))
        for p in left:
            try:
                os.kill(p, signal.SIGKILL)
            except ProcessLookupError:
                pass
        left = wait_gone(left, KILL_TIMEOUT)
    failed = [name for name, family in families.items() if set(family) & set(left)]
    if left:
        log("processes %s survived SIGKILL" % " ".join(map(str, left)))
    wait_reaped([p for p in everyone if p not in left], REAP_TIMEOUT)
    return failed


def wait_reaped(pids, timeout):
    """Gives init a moment to collect the exited daemons, so that no
    <defunct> entries are left behind for whoever looks next."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        reap()
        if all(process_state(p) is None for p in pids):
            return
        time.sleep(0.1)


def wait_accepting(port, timeout, process_check=None, what="server"):
    deadline = time.monotonic() + timeout
    while True:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return
        except OSError:
            pass
        if process_check is not None and not process_check():
            raise SiteError("%s exited before accepting connections on port %d" % (what, port))
        if time.monotonic() >= deadline:
            raise SiteError("%s does not accept connections on 127.0.0.1:%d after %.0f s"
                            % (what, port, timeout))
        time.sleep(0.05)


def tail(path, lines=15):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return "".join(f.readlines()[-lines:])
    except OSError:
        return ""


def run_daemon(command, log_path, pid_path, what):
    """Runs a program that puts itself in the background and writes pid_path."""
    if os.path.exists(pid_path):
        os.remove(pid_path)
    with open(log_path, "wb") as out:
        try:
            result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.STDOUT, timeout=READY_TIMEOUT,
                                    close_fds=True)
        except subprocess.TimeoutExpired:
            raise SiteError("%s did not go to the background within %.0f s: %s"
                            % (what, READY_TIMEOUT, " ".join(command)))
    if result.returncode != 0:
        raise SiteError("%s failed to start (exit %d): %s\n%s" % (
            what, result.returncode, " ".join(command), tail(log_path)))
    deadline = time.monotonic() + READY_TIMEOUT
    while True:
        pid = read_pid(pid_path)
        if pid is not None and process_alive(pid):
            return pid
        if time.monotonic() >= deadline:
            raise SiteError("%s wrote no pid file %s within %.0f s\n%s"
                            % (what, pid_path, READY_TIMEOUT, tail(log_path)))
        time.sleep(0.05)


NGINX_CONF = """\
# Generated by testsite.py on each start; edits are lost.
{user}worker_processes 1;
daemon on;
master_process on;
pid "{dir}/nginx.pid";
lock_file "{dir}/nginx.lock";
error_log "{dir}/nginx-error.log" info;

events {{
    worker_connections 512;
}}

http {{
    types {{
        text/html                     html;
        text/plain                    txt;
        image/jpeg                    jpg jpeg;
        image/png                     png;
        image/gif                     gif;
        video/mp4                     mp4;
        audio/mp4                     m4a;
        video/mp2t                    ts;
        application/vnd.apple.mpegurl m3u8;
        application/dash+xml          mpd;
        application/octet-stream      bin;
    }}
    default_type application/octet-stream;
    charset utf-8;
    charset_types text/plain;

    log_format reelsift '$remote_addr [$time_local] "$request" $status $body_bytes_sent '
                        '"range=$http_range" "test=$http_x_reelsift_test" "$http_user_agent"';
    access_log "{dir}/access.log" reelsift;

    client_body_temp_path "{dir}/nginx-tmp/body";
    proxy_temp_path "{dir}/nginx-tmp/proxy";
    fastcgi_temp_path "{dir}/nginx-tmp/fastcgi";
    uwsgi_temp_path "{dir}/nginx-tmp/uwsgi";
    scgi_temp_path "{dir}/nginx-tmp/scgi";

    sendfile on;
    keepalive_timeout 30s;
    server_tokens off;

    server {{
        listen 127.0.0.1:{port};
        server_name 127.0.0.1 localhost;
        root "{www}";
        index index.html;

        error_page 404 /404.html;
        location = /404.html {{
            internal;
        }}

        location = /redirect.jpg {{
            return 302 /pictures/picture.jpg;
        }}

        # Same file as /large/, slow enough that a download can be stopped midway
        location /slow/ {{
            alias "{www}/large/";
            limit_rate 512k;
        }}

        # The HLS stream again, each segment trickling, so that its download
        # through ffmpeg lasts long enough to be stopped midway
        location /slow-hls/ {{
            alias "{www}/hls/";
            limit_rate 2k;
        }}

        # The HLS stream again, paced so that ffmpeg takes a few seconds for
        # the whole of it: long enough for the reports made while it works
        location /paced-hls/ {{
            alias "{www}/hls/";
            limit_rate 10k;
        }}

        # The whole site again, only for requests that carry the test header
        location /needs-header/ {{
            if ($http_x_reelsift_test != "yes") {{
                return 403;
            }}
            alias "{www}/";
        }}

        # The whole site again, only for a visitor whose cookie says member
        location /members/ {{
            if ($cookie_reelsift_member != "yes") {{
                return 403;
            }}
            alias "{www}/";
        }}

        location / {{
        }}
    }}
}}
"""

TINYPROXY_CONF = """\
# Generated by testsite.py on each start; edits are lost.
Port {port}
Listen 127.0.0.1
Timeout 120
MaxClients 64
Allow 127.0.0.1
LogFile "{dir}/tinyproxy.log"
LogLevel Info
PidFile "{dir}/tinyproxy.pid"
DisableViaHeader Yes
"""


def start_nginx(directory, port):
    if not os.access(NGINX, os.X_OK):
        raise SiteError("%s is missing (Debian package nginx-light)" % NGINX)
    for sub in ("body", "proxy", "fastcgi", "uwsgi", "scgi"):
        os.makedirs(os.path.join(directory, "nginx-tmp", sub), exist_ok=True)
    conf = os.path.join(directory, "nginx.conf")
    # As root the workers would become "nobody", who may not be able to reach DIR.
    user = "user root;\n" if os.geteuid() == 0 else ""
    write_text(conf, NGINX_CONF.format(user=user, dir=directory, port=port,
                                       www=os.path.join(directory, "www")))
    pid = run_daemon([NGINX, "-p", directory + "/", "-e", os.path.join(directory, "nginx-error.log"),
                      "-c", conf],
                     os.path.join(directory, "nginx-start.log"),
                     os.path.join(directory, "nginx.pid"), "nginx")
    wait_accepting(port, READY_TIMEOUT, lambda: process_alive(pid), "nginx")
    return pid


def start_tinyproxy(directory, port):
    if not os.access(TINYPROXY, os.X_OK):
        raise SiteError("%s is missing (Debian package tinyproxy)" % TINYPROXY)
    conf = os.path.join(directory, "tinyproxy.conf")
    write_text(conf, TINYPROXY_CONF.format(port=port, dir=directory))
    pid = run_daemon([TINYPROXY, "-c", conf], os.path.join(directory, "tinyproxy-start.log"),
                     os.path.join(directory, "tinyproxy.pid"), "tinyproxy")
    wait_accepting(port, READY_TIMEOUT, lambda: process_alive(pid), "tinyproxy")
    return pid


def launch_silent(directory, port=0, detach=True):
    """Starts the silent listener; returns (Popen, port)."""
    port_file = os.path.join(directory, "silent.port")
    if os.path.exists(port_file):
        os.remove(port_file)
    out = open(os.path.join(directory, "silent.log"), "ab")
    try:
        child = subprocess.Popen(
            [PYTHON, os.path.abspath(__file__), "_silent", directory, str(port),
             str(SILENT_LIFETIME)],
            stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
            close_fds=True, start_new_session=detach)
    finally:
        out.close()
    with open(os.path.join(directory, "silent.pid"), "w", encoding="ascii") as f:
        f.write("%d\n" % child.pid)
    deadline = time.monotonic() + READY_TIMEOUT
    while True:
        chosen = read_pid(port_file)
        if chosen:
            break
        if child.poll() is not None:
            raise SiteError("silent listener exited (%s)\n%s"
                            % (child.returncode, tail(os.path.join(directory, "silent.log"))))
        if time.monotonic() >= deadline:
            raise SiteError("silent listener did not start within %.0f s" % READY_TIMEOUT)
        time.sleep(0.05)
    wait_accepting(chosen, READY_TIMEOUT, lambda: child.poll() is None, "silent listener")
    return child, chosen


def run_silent(directory, port, lifetime):
    """Accepts connections and never answers; gives up after lifetime seconds."""
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", port))
    server.listen(64)
    server.setblocking(False)
    port_file = os.path.join(directory, "silent.port")
    with open(port_file + ".tmp", "w", encoding="ascii") as f:
        f.write("%d\n" % server.getsockname()[1])
    os.replace(port_file + ".tmp", port_file)

    selector = selectors.DefaultSelector()
    selector.register(server, selectors.EVENT_READ)
    connections = []
    deadline = time.monotonic() + lifetime
    while True:
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            break
        for key, _ in selector.select(timeout=min(remaining, 5.0)):
            if key.fileobj is server:
                try:
                    connection, _ = server.accept()
                except OSError:
                    continue
                connection.setblocking(False)
                selector.register(connection, selectors.EVENT_READ)
                connections.append(connection)
                if len(connections) > SILENT_MAX_CONNECTIONS:
                    oldest = connections.pop(0)
                    selector.unregister(oldest)
                    oldest.close()
            else:
                # Swallow whatever the client sends; close when it does.
                connection = key.fileobj
                try:
                    data = connection.recv(65536)
                except BlockingIOError:
                    continue
                except OSError:
                    data = b""
                if not data:
                    selector.unregister(connection)
                    connection.close()
                    connections.remove(connection)
    for connection in connections:
        connection.close()
    server.close()


class Lock:
    """Exclusive lock on DIR so that a start and a stop never overlap."""

    def __init__(self, directory):
        self.path = os.path.join(directory, ".lock")

    def __enter__(self):
        self.file = open(self.path, "w")
        deadline = time.monotonic() + LOCK_TIMEOUT
        while True:
            try:
                fcntl.flock(self.file, fcntl.LOCK_EX | fcntl.LOCK_NB)
                return self
            except OSError as e:
                if e.errno not in (errno.EAGAIN, errno.EACCES):
                    raise
            if time.monotonic() >= deadline:
                raise SiteError("another testsite.py holds %s" % self.path)
            time.sleep(0.1)

    def __exit__(self, *_):
        self.file.close()


def stop_all(directory):
    site = os.path.join(directory, "site.json")
    if os.path.exists(site):
        os.remove(site)
    services = (("nginx", "nginx.pid", "nginx"),
                ("tinyproxy", "tinyproxy.pid", "tinyproxy"),
                ("silent listener", "silent.pid", "_silent"))
    failed = stop_processes([(name, read_pid(os.path.join(directory, pid_file)), token)
                             for name, pid_file, token in services])
    for name, pid_file, _ in services:
        path = os.path.join(directory, pid_file)
        if name not in failed and os.path.exists(path):
            os.remove(path)
    return not failed


def start_all(directory, detach=True):
    """Starts everything and writes site.json; returns the silent listener's Popen."""
    stop_all(directory)  # whatever an earlier run left behind
    facts = ensure_content(directory)
    taken = set()
    web_port = free_port(taken)
    proxy_port = free_port(taken)
    for name in ("access.log", "tinyproxy.log"):
        # Each run starts with empty logs, so tests find only their own requests.
        open(os.path.join(directory, name), "w").close()
    nginx_pid = start_nginx(directory, web_port)
    proxy_pid = start_tinyproxy(directory, proxy_port)
    silent, silent_port = launch_silent(directory, detach=detach)
    taken.add(silent_port)
    unused = free_port(taken)

    site = {
        "base": "http://127.0.0.1:%d" % web_port,
        "port": str(web_port),
        "proxy": "127.0.0.1:%d" % proxy_port,
        "proxy_url": "http://127.0.0.1:%d" % proxy_port,
        "proxy_log": os.path.join(directory, "tinyproxy.log"),
        "access_log": os.path.join(directory, "access.log"),
        "silent": "http://127.0.0.1:%d/thumb.jpg" % silent_port,
        "silent_port": str(silent_port),
        "unused_port": str(unused),
        "www": os.path.join(directory, "www"),
        "dir": directory,
        "nonascii_title": NONASCII_TITLE,
        "html5_title": HTML5_TITLE,
        "two_videos_title": TWO_VIDEOS_TITLE,
        "cannot_title": CANNOT_TITLE,
        "nginx_pid": str(nginx_pid),
        "tinyproxy_pid": str(proxy_pid),
        "silent_pid": str(silent.pid),
    }
    site.update(PATHS)
    site.update(facts)
    write_json(os.path.join(directory, "site.json"), site)
    return site, silent


def main(argv):
    if len(argv) >= 2 and argv[1] == "_silent" and len(argv) == 5:
        run_silent(argv[2], int(argv[3]), float(argv[4]))
        return 0
    print("usage: siteservers.py _silent DIR PORT LIFETIME", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
