// terrain-export's GeoTIFF through libtiff: the lattice's heights as 32-bit
// floats with the tags of tifFields, streamed into a sink. Only the command
// line links it (and libtiff); the page writes the same bytes by writeTifTo.
#ifndef EXPORT_GEOTIFF_H
#define EXPORT_GEOTIFF_H

#include "export/export.h"

// The GeoTIFF of the lattice into the sink. False when libtiff or the sink failed;
// libtiff's own messages go to standard error, after programName.
bool encodeTif(const ExportTerrain &t, TerrainGrid g, int step, ExportSink *sink, const char *programName);

#endif
