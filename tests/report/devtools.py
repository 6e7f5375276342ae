"""A small client of the browser's DevTools protocol: Debian's chromium, headless, driven over
its web socket. One browser per run; each page gets a tab of its own, whose console messages,
uncaught exceptions, log entries and network requests are gathered while it is open."""

import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time

import websocket  # Debian's python3-websocket


class DevToolsError(RuntimeError):
    pass


class Browser:
    def __init__(self, width=1400, height=900):
        binary = shutil.which("chromium")
        if binary is None:
            raise DevToolsError("chromium is not installed: scripts/setup installs it")
        self.profile = tempfile.mkdtemp(prefix="dovel-report-browser-")
        self.process = subprocess.Popen(
            [binary, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--disable-background-networking", "--disable-component-update",
             "--disable-default-apps", "--disable-sync", "--metrics-recording-only",
             "--remote-debugging-port=0", "--user-data-dir=" + self.profile,
             "--window-size=%d,%d" % (width, height), "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        url = self._listening_url()
        self.socket = websocket.create_connection(url, timeout=120, suppress_origin=True)
        self.next_id = 0
        self.events = []

    def _listening_url(self):
        found = {}

        def read():
            for line in self.process.stderr:
                match = re.search(r"DevTools listening on (ws://\S+)", line)
                if match and "url" not in found:
                    found["url"] = match.group(1)
                    ready.set()
            ready.set()

        ready = threading.Event()
        threading.Thread(target=read, daemon=True).start()
        ready.wait(120)
        if "url" not in found:
            raise DevToolsError("chromium did not open its DevTools port")
        return found["url"]

    def send(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self.socket.send(json.dumps(message))
        while True:
            reply = json.loads(self.socket.recv())
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise DevToolsError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            self.events.append(reply)

    def wait_for(self, method, session, timeout=120):
        """The first event of that kind for the session not yet taken, waiting for it."""
        deadline = time.monotonic() + timeout
        while True:
            for event in self.events:
                if event.get("method") == method and event.get("sessionId") == session \
                        and not event.get("_taken"):
                    event["_taken"] = True
                    return event
            if time.monotonic() > deadline:
                raise DevToolsError("no %s within %d s" % (method, timeout))
            self.socket.settimeout(max(1, deadline - time.monotonic()))
            self.events.append(json.loads(self.socket.recv()))

    def open(self, url, scripts=True):
        return Tab(self, url, scripts)

    def close(self):
        try:
            self.socket.close()
        finally:
            self.process.terminate()
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                self.process.kill()
            shutil.rmtree(self.profile, ignore_errors=True)


class Tab:
    def __init__(self, browser, url, scripts):
        self.browser = browser
        self.url = url
        target = browser.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.target = target
        self.session = browser.send("Target.attachToTarget",
                                    {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Page", "Runtime", "Log", "Network"):
            self.send(domain + ".enable")
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": 1400, "height": 900, "deviceScaleFactor": 1, "mobile": False})
        if not scripts:
            self.send("Emulation.setScriptExecutionDisabled", {"value": True})
        # Policy violations, as the page itself would see them.
        self.send("Page.addScriptToEvaluateOnNewDocument", {"source": (
            "window.__violations = [];"
            "document.addEventListener('securitypolicyviolation', function (e) {"
            "  window.__violations.push(e.violatedDirective + ' ' + e.blockedURI); });")})
        self.send("Page.navigate", {"url": url})
        self.browser.wait_for("Page.loadEventFired", self.session)

    def send(self, method, params=None):
        return self.browser.send(method, params, self.session)

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True})
        if "exceptionDetails" in result:
            raise DevToolsError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def settle(self):
        """Waits until the page has drawn what it was last asked to: two animation frames."""
        self.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")

    def mine(self, method):
        return [e["params"] for e in self.browser.events
                if e.get("sessionId") == self.session and e.get("method") == method]

    def problems(self):
        """Console errors and warnings, uncaught exceptions and log entries of level error."""
        found = []
        for call in self.mine("Runtime.consoleAPICalled"):
            if call["type"] in ("error", "warning", "assert"):
                found.append("console %s: %s" % (call["type"], call["args"]))
        for thrown in self.mine("Runtime.exceptionThrown"):
            found.append("exception: %s" % thrown["exceptionDetails"])
        for entry in self.mine("Log.entryAdded"):
            if entry["entry"]["level"] in ("error", "warning"):
                found.append("log: %s" % entry["entry"]["text"])
        return found

    def requests(self):
        return [r["request"]["url"] for r in self.mine("Network.requestWillBeSent")]

    def mouse(self, kind, x, y, button="none", clicks=0):
        self.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": button,
                                               "clickCount": clicks})

    def click(self, x, y):
        self.mouse("mouseMoved", x, y)
        self.mouse("mousePressed", x, y, "left", 1)
        self.mouse("mouseReleased", x, y, "left", 1)

    def screenshot(self, path):
        import base64
        data = self.send("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))

    def close(self):
        self.browser.send("Target.closeTarget", {"targetId": self.target})
