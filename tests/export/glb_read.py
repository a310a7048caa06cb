# A strict reader of binary glTF 2.0 as terrain-export writes it: the header,
# both chunks and their padding, and every accessor's array checked against
# its buffer view and the buffer, read with struct alone.
import json
import struct

COMPONENTS = {5126: ("f", 4), 5125: ("I", 4), 5123: ("H", 2)}
WIDTHS = {"SCALAR": 1, "VEC3": 3, "VEC4": 4}


def read_glb(path):
    """(the JSON document, {accessor index: list of tuples (or ints for SCALAR)});
    normalised integers as stored, 0..65535 for unsigned shorts."""
    with open(path, "rb") as f:
        data = f.read()
    magic, version, length = struct.unpack_from("<III", data, 0)
    assert magic == 0x46546C67, "not a glb"
    assert version == 2, version
    assert length == len(data), (length, len(data))
    json_length, json_type = struct.unpack_from("<II", data, 12)
    assert json_type == 0x4E4F534A and json_length % 4 == 0
    text = data[20:20 + json_length]
    assert text.rstrip(b" ") == text.rstrip(b" \0").rstrip(b" ")  # padded with spaces only
    doc = json.loads(text.decode("utf-8"))
    at = 20 + json_length
    bin_length, bin_type = struct.unpack_from("<II", data, at)
    assert bin_type == 0x004E4942 and bin_length % 4 == 0
    assert at + 8 + bin_length == len(data)
    binary = data[at + 8:]
    (buffer,) = doc["buffers"]
    assert "uri" not in buffer and bin_length - 3 <= buffer["byteLength"] <= bin_length
    arrays = {}
    for k, a in enumerate(doc["accessors"]):
        view = doc["bufferViews"][a["bufferView"]]
        code, size = COMPONENTS[a["componentType"]]
        width = WIDTHS[a["type"]]
        start = view.get("byteOffset", 0) + a.get("byteOffset", 0)
        assert a.get("normalized", False) is False or a["componentType"] != 5126, a
        assert (width * size) % 4 == 0, a  # every vertex attribute's element on a 4-byte boundary
        assert "byteStride" not in view
        assert start % size == 0 and a["count"] * width * size <= view["byteLength"]
        assert view["byteOffset"] + view["byteLength"] <= buffer["byteLength"]
        flat = struct.unpack_from("<%d%s" % (a["count"] * width, code), binary, start)
        arrays[k] = list(flat) if width == 1 else [tuple(flat[i:i + width]) for i in range(0, len(flat), width)]
    return doc, arrays
