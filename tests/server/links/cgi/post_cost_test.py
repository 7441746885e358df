#!/usr/bin/env python3
"""What a large post costs a world's program serving one CGI request, given the body on its standard input as a web
server gives it: the peak of its resident memory, whatever the posted field is named, and whether the request goes to a
"/CGI" object, to the client's Topic, or to no Topic at all: post_cost_test.py PROGRAM_FOLDER

With ORVAK_SANITIZED=1, for a sanitized build, whose memory tells nothing of the program's, only the answers are
checked."""

import os
import subprocess
import sys
import tempfile
from pathlib import Path

# Says of the topic and of each parameter whether it arrived whole, by its last bytes, and how long the name and value
# are: each long text ends in "end", where a value ends at its first zero byte, as every text of the world does.
TELLING = """\t\tusr << "topic [findtext(T, "end") ? "whole" : "cut"]"
\t\tfor(var/name in {pairs})
\t\t\tusr << "[length(name)] and [length({pairs}[name])] [findtext({pairs}[name], "end") ? "whole" : "cut"]"
"""
CGI_WORLD = """/CGI
\tvar/cookies
\tvar/params
\tproc/HttpHeader()
\t\tusr << "Content-type: text/plain"
\tTopic(T, list/P)
""" + TELLING.format(pairs="params")
# Without "/CGI" the request is the topic of the visitor's client.
TOPIC_WORLD = """/client
\tTopic(T, list/P)
""" + TELLING.format(pairs="P")
# Nor does anything take the topic, which is still read into the parameters of the built-in Topic.
BARE_WORLD = """/client
\tNew()
\t\t. = ..()
\t\tsrc << "served"
"""
# Each world, and whether it tells of the topic and its pairs.
WORLDS = [("cgi", CGI_WORLD, True), ("topic", TOPIC_WORLD, True), ("bare", BARE_WORLD, False)]

MEASURES = os.environ.get("ORVAK_SANITIZED", "0") != "1"
# Long enough for the memory to tell; a sanitized build, which is slower, needs only many pieces of a spilled field,
# and lengths that the world writes as they are.
VALUE_BYTES = 32 << 20 if MEASURES else 256 << 10
CHUNK_BYTES = VALUE_BYTES // 32
FIELD = b'--XyZ\r\nContent-Disposition: form-data; name="a"'
MULTIPART = "multipart/form-data; boundary=XyZ"
URL_ENCODED = "application/x-www-form-urlencoded"
LONG_VALUE = f"topic whole\n1 and {VALUE_BYTES:g} whole"
MULTIPART_END = b"\r\n--XyZ--\r\n"
# A long text of bytes above ASCII, but its "end", in UTF-8, whether they came as they are or as escapes.
CONVERTED_BYTES = 3 * (VALUE_BYTES - 3) + 3

# Each post: its type, what comes before the long text, the byte that fills it, what comes after it, what the world
# tells of its topic and pairs, and how many long texts the world is given. A value that the topic holds as it stands,
# at its end, is held once, within the topic, and so is a field's, whose bytes are written there as they are but for
# those that the parameters' syntax reads. A name, or a value that decoding changes or that another pair follows, is a
# second text beside the topic, which ends at its first zero byte; a value of bytes that are not UTF-8 is held
# converted, three times as long, and a field's is held so in the topic.
POSTS = [
    (URL_ENCODED, b"a=", b"q", b"", LONG_VALUE, 1),
    (MULTIPART, FIELD + b"\r\n\r\n", b"q", MULTIPART_END, LONG_VALUE, 1),
    (MULTIPART, FIELD + b'; filename=""\r\n\r\n', b"q", MULTIPART_END, LONG_VALUE, 1),
    (MULTIPART, FIELD + b"\r\n\r\nline\r\n", b"q", MULTIPART_END, f"topic whole\n1 and {VALUE_BYTES + 6:g} whole", 1),
    (MULTIPART, FIELD + b"\r\n\r\n", b"\x01", MULTIPART_END, LONG_VALUE, 1),
    (MULTIPART, FIELD + b"\r\n\r\nend\0", b"q", MULTIPART_END, "topic whole\n1 and 3 whole", 0),
    (URL_ENCODED, b"a=", b"+", b"", LONG_VALUE, 2),
    (URL_ENCODED, b"a=", b"q", b"%00 and more", LONG_VALUE, 2),
    (URL_ENCODED, b"a=", b"%80", b"", f"topic whole\n1 and {CONVERTED_BYTES:g} whole", 2),
    (URL_ENCODED, b"a=", b"q", b"&b=end", LONG_VALUE + "\n1 and 3 whole", 2),
    (URL_ENCODED, b"", b"q", b"=end", f"topic whole\n{VALUE_BYTES:g} and 3 whole", 2),
    (MULTIPART, FIELD + b"\r\n\r\n", b"\x80", MULTIPART_END, f"topic whole\n1 and {CONVERTED_BYTES:g} whole", 3),
]


def write_body(path, before, fill, after):
    """In pieces, so that this process stays small: a child begins with the peak of the process that starts it."""
    with open(path, "wb") as body:
        body.write(before)
        for _ in range(VALUE_BYTES // CHUNK_BYTES - 1):
            body.write(fill * CHUNK_BYTES)
        body.write(fill * (CHUNK_BYTES - 3) + b"end" + after)
    return path.stat().st_size


def serve(programs, folder, content_type, body_path):
    """The program's answer and the peak of its resident memory in bytes."""
    environment = {"REQUEST_METHOD": "POST", "CONTENT_TYPE": content_type,
                   "CONTENT_LENGTH": str(body_path.stat().st_size), "HOME": str(folder)}
    with open(body_path, "rb") as body:
        program = subprocess.Popen([Path(programs, "tolvane"), folder / "game.qxb", "-CGI", "-trusted"], stdin=body,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=environment)
        output = program.stdout.read().decode()
        _, status, usage = os.wait4(program.pid, 0)
    assert os.waitstatus_to_exitcode(status) == 0, output
    return output, usage.ru_maxrss * 1024


def compile_world(programs, folder, source):
    folder.mkdir()
    Path(folder, "game.qx").write_text(source)
    Path(folder, "game.qxe").write_text('#include "game.qx"\n')
    subprocess.run([Path(programs, "karnap"), "game.qxe"], cwd=folder, check=True, stdout=subprocess.DEVNULL)


def main(programs):
    with tempfile.TemporaryDirectory() as name:
        root = Path(name)
        for world, source, tells in WORLDS:
            folder = root / world
            compile_world(programs, folder, source)
            Path(folder, "body").write_bytes(b"a=end")
            output, program_peak = serve(programs, folder, URL_ENCODED, folder / "body")
            assert ("topic whole\n1 and 3 whole\n" if tells else "served\n") in output, (world, output)

            for content_type, before, fill, after, told, texts in POSTS:
                size = write_body(folder / "body", before, fill, after)
                output, peak = serve(programs, folder, content_type, folder / "body")
                shown = (f"{world}, {before + fill!r}..{after[:6]!r}: peak {peak >> 20} MB for a post of {size >> 20} MB "
                         f"({peak / size:.2f}x; the program alone {program_peak >> 20} MB)")
                assert (f"{told}\n" if tells else "served\n") in output, (shown, output)
                # Under twice the post in all where the world is given one long text; else each text once, and no
                # copy of any of them. A copy would cost a whole post more; half of one leaves room for the reading
                # buffers and for the few megabytes by which the program's own peak moves from run to run.
                assert not MEASURES or texts > 1 or peak < 2 * size, shown
                assert not MEASURES or peak < program_peak + (texts + 0.5) * size, shown
                print(shown, flush=True)


if __name__ == "__main__":
    main(sys.argv[1])
