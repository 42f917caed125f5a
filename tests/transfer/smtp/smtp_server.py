#!/usr/bin/python3
"""SMTP server of the mail tests: requires AUTH LOGIN and records every message it accepts.

Each accepted message becomes <folder>/mail/<n>.eml: a few X-Test-* lines that tell what the
server saw in the dialogue (login, TLS, HELO name, envelope), a blank line, then the message as
received (dot-stuffing removed).
"""
import argparse
import asyncio
import itertools
import os
import ssl

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class RecordingSMTP(SMTP):
    # The prompts that common servers send; the client expects them by name.
    AuthLoginUsernameChallenge = "Username:"
    AuthLoginPasswordChallenge = "Password:"


class Recorder:
    def __init__(self, folder):
        self.folder = os.path.join(folder, "mail")
        os.makedirs(self.folder, exist_ok=True)
        self.counter = itertools.count(1)

    async def handle_DATA(self, server, session, envelope):
        login = session.auth_data.decode("latin-1") if isinstance(session.auth_data, bytes) else ""
        head = [
            "X-Test-Auth-User: " + login,
            "X-Test-TLS: " + ("yes" if session.ssl is not None else "no"),
            "X-Test-Helo: " + (session.host_name or ""),
            "X-Test-Mail-From: " + (envelope.mail_from or ""),
            "X-Test-Rcpt-To: " + ", ".join(envelope.rcpt_tos),
        ]
        data = ("\r\n".join(head) + "\r\n\r\n").encode("latin-1") + envelope.original_content
        name = os.path.join(self.folder, "%d.eml" % next(self.counter))
        # Written aside and renamed, so a test never reads half a message.
        with open(name + ".part", "wb") as f:
            f.write(data)
        os.rename(name + ".part", name)
        return "250 OK recorded"


def make_authenticator(user, password):
    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (mechanism == "LOGIN" and isinstance(auth_data, LoginPassword)
              and auth_data.login == user.encode("latin-1")
              and auth_data.password == password.encode("latin-1"))
        # handled=False lets the server answer a refusal with 535 itself.
        return AuthResult(success=ok, handled=False, auth_data=auth_data.login if ok else None)
    return authenticate


async def serve(args):
    options = dict(
        auth_required=True,
        authenticator=make_authenticator(args.user, args.password),
        auth_exclude_mechanism=["PLAIN"],
        hostname="smtp.test",
    )
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
        # STARTTLS first, and no login before it.
        options.update(tls_context=context, require_starttls=True, auth_require_tls=True)
    else:
        options.update(auth_require_tls=False)

    loop = asyncio.get_running_loop()
    recorder = Recorder(args.folder)
    server = await loop.create_server(lambda: RecordingSMTP(recorder, loop=loop, **options),
                                      "127.0.0.1", args.port)
    with open(os.path.join(args.folder, "ready"), "w") as f:
        f.write(str(os.getpid()))
    await server.serve_forever()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    asyncio.run(serve(parser.parse_args()))


if __name__ == "__main__":
    main()
