#!/usr/bin/python3
"""A local SMTP server for the runner's mail test: it listens on 127.0.0.1, prints its port,
and writes each message it receives, decoded, as msg-N.json into the given folder
(envelope sender and recipients, headers, the text part, the attachments in base64, and the
message as it came, its bytes as Latin-1)."""
import asyncio
import base64
import email
import email.policy
import json
import socket
import sys
import time

from aiosmtpd.controller import Controller


class Sink:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        message = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
        body = ""
        html = ""
        attachments = {}
        for part in message.walk():
            if part.is_multipart():
                continue
            name = part.get_filename()
            if name:
                attachments[name] = base64.b64encode(part.get_payload(decode=True)).decode()
            elif part.get_content_type() == "text/plain":
                body = part.get_content()
            elif part.get_content_type() == "text/html":
                html = part.get_content()
        self.count += 1
        with open(f"{self.folder}/msg-{self.count}.json", "w") as out:
            json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos,
                       "subject": str(message["Subject"]), "headerFrom": str(message["From"]),
                       "headerTo": str(message["To"]), "body": body, "html": html,
                       "attachments": attachments,
                       "raw": envelope.original_content.decode("latin-1")}, out)
        return "250 OK"


def main():
    folder = sys.argv[1]
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    controller = Controller(Sink(folder), hostname="127.0.0.1", port=port)
    controller.start()
    print(port, flush=True)
    try:
        sys.stdin.read()  # until the test closes our stdin
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
