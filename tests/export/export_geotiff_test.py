# terrain-export --format tif as GIS tools read it, through GDAL (Debian's
# gdal-bin and python3-gdal, which QGIS and GRASS read through): gdalinfo names
# the size, the geotransform of samples from -1 to 1 and no error; the values
# GDAL reads are the lattice's heights float for float, at the viewer's size and
# at every --refine level.
import os
import subprocess
import tempfile
import unittest

import numpy
from osgeo import gdal
from PIL import Image

from export_cli_test import dump, f32, run, same_items
from export_refine_test import read_obj

gdal.UseExceptions()


def gdalinfo(path):
    out = subprocess.run(["gdalinfo", path], capture_output=True, text=True)
    return out.returncode, out.stdout, out.stderr


def heights(path):
    """The band as GDAL reads it: rows from the top, float32."""
    data = gdal.Open(path)
    assert data.RasterCount == 1
    band = data.GetRasterBand(1)
    assert band.DataType == gdal.GDT_Float32
    return data, band.ReadAsArray()


class GeoTiff(unittest.TestCase):
    def check_info(self, path, side):
        status, out, err = gdalinfo(path)
        self.assertEqual((status, err), (0, ""))
        self.assertNotRegex(out, r"(?i)error|warning")
        self.assertIn("Driver: GTiff/GeoTIFF", out)
        self.assertIn("Size is %d, %d" % (side, side), out)
        # GDAL states a grid by its pixels' corners: samples at -1..1, h apart,
        # are pixels from -1 - h/2. Pixel-is-point, and no projection, no datum.
        h = 2 / (side - 1)
        self.assertIn("Origin = (%.15f,%.15f)" % (-1 - h / 2, 1 + h / 2), out)
        self.assertIn("Pixel Size = (%.15f,%.15f)" % (h, -h), out)
        self.assertIn("AREA_OR_POINT=Point", out)
        # GDAL names a model of its own an unnamed local engineering system, units unknown.
        self.assertNotRegex(out, r"PROJCRS|GEOGCRS|GEODCRS|EPSG|metre")
        self.assertIn("Type=Float32", out)
        data, values = heights(path)
        self.assertEqual(data.GetGeoTransform(), (-1 - h / 2, h, 0.0, 1 + h / 2, 0.0, -h))
        crs = data.GetSpatialRef()
        self.assertTrue(crs.IsLocal() and not crs.IsProjected() and not crs.IsGeographic(), crs.ExportToWkt())
        return values

    def test_the_viewers_lattice(self):
        # (how the CLI names it, how the viewer's own code makes it)
        for args, dump_args in ((["--seed", "7", "--keys", "6c"], ["--keys", "7", "6c"]),
                                (["--seed", "42"], ["--keys", "42", ""]),
                                (["--seed", "0", "--keys", "2mdd"], ["--keys", "0", "2mdd"]),
                                (["--link", "?seed=123&rng=4000000001&level=5&h=1.4000001&mountain=0&colours=1"],
                                 ["--rng", "4000000001", "5", "1.4000001", "0"])):
            with self.subTest(args=args), tempfile.TemporaryDirectory() as folder:
                level, _, _, _, rows = dump(dump_args)
                result = run(args + ["--format", "tif", "--output", "t.tif"], folder)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertEqual(os.listdir(folder), ["t.tif"])
                values = self.check_info(os.path.join(folder, "t.tif"), 2 ** level + 1)
                same_items(self, [f32(v) for v in values.ravel().tolist()], [z for row in rows for z in row],
                           "GDAL's heights against the viewer's")

    def test_every_refined_size(self):
        # The heights of --refine N: float for float the OBJ's (%.9g) up to 9; above, where an OBJ
        # runs to gigabytes, each sample maps to the PNG's (the same lattice, in 16 bits) and the
        # coarse vertices of a landscape are the viewer's.
        for n in range(7, 13):
            with self.subTest(refine=n), tempfile.TemporaryDirectory() as folder:
                side = 2 ** n + 1
                args = ["--seed", "5", "--keys", "4m", "--refine", str(n)]
                formats = ("tif", "png", "obj") if n <= 9 else ("tif", "png")
                for fmt in formats:
                    result = run(args + ["--format", fmt, "--output", "t." + fmt], folder)
                    self.assertEqual((result.returncode, result.stderr), (0, ""))
                path = os.path.join(folder, "t.tif")
                values = self.check_info(path, side)
                text = Image.open(os.path.join(folder, "t.png")).text
                self.assertEqual((values.min(), values.max()),
                                 (numpy.float32(text["height-min"]), numpy.float32(text["height-max"])))
                lo, hi = values.min().astype(numpy.float64), values.max().astype(numpy.float64)
                png = numpy.asarray(Image.open(os.path.join(folder, "t.png")), dtype=numpy.int64)
                mapped = numpy.floor((values.astype(numpy.float64) - lo) / (hi - lo) * 65535 + 0.5)
                self.assertEqual(int(numpy.count_nonzero(mapped != png)), 0)
                level, _, _, _, rows = dump(["--keys", "5", "4m"])
                every = 2 ** (n - level)
                same_items(self, [f32(v) for v in values[::every, ::every].ravel().tolist()],
                           [z for row in rows for z in row], "coarse heights against the viewer's")
                if n <= 9:
                    vertices = read_obj(os.path.join(folder, "t.obj"))[0]
                    same_items(self, [f32(v) for v in values.ravel().tolist()], [v[1] for v in vertices],
                               "GDAL's heights against the OBJ's")

    def test_streams_to_a_pipe_and_fails_whole(self):
        with tempfile.TemporaryDirectory() as folder:
            args = ["--seed", "3", "--keys", "6", "--refine", "10", "--format", "tif"]
            self.assertEqual(run(args + ["--output", "t.tif"], folder).returncode, 0)
            with open(os.path.join(folder, "t.tif"), "rb") as f:
                whole = f.read()
            piped = subprocess.run([os.environ["TERRAIN_EXPORT"]] + args + ["--output", "/dev/stdout"],
                                   cwd=folder, capture_output=True)
            self.assertEqual(piped.returncode, 0, piped.stderr)
            self.assertEqual(piped.stdout[:len(whole)] == whole, True)
            self.assertEqual(len(piped.stdout), len(whole) + len("/dev/stdout\n"))
            script = 'trap "" XFSZ; ulimit -f 1024; exec "$@"'
            cut = subprocess.run(["bash", "-c", script, "bash", os.environ["TERRAIN_EXPORT"]] + args +
                                 ["--output", "cut.tif"], cwd=folder, capture_output=True, text=True)
            self.assertEqual(cut.returncode, 1)
            self.assertRegex(cut.stderr, r"^terrain-export: cannot write cut\.tif: File too large\n$")
            self.assertEqual(sorted(os.listdir(folder)), ["t.tif"])


if __name__ == "__main__":
    unittest.main()
