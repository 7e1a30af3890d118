"""Opens a dump's XDMF descriptor with ParaView's reader (pvpython) and
prints what it sees: point count, bounds and the point arrays.

usage: pvpython check_xdmf_paraview.py DUMP.xmf
"""
import sys

from paraview.simple import XDMFReader

reader = XDMFReader(FileNames=[sys.argv[1]])
reader.UpdatePipeline()
info = reader.GetDataInformation()
print("points", info.GetNumberOfPoints())
print("bounds", " ".join("%.9g" % b for b in info.GetBounds()))
print("timesteps", len(reader.TimestepValues) if hasattr(reader.TimestepValues, "__len__") else 1)
for i in range(len(reader.PointData)):
    array = reader.PointData[i]
    print("array", array.Name, array.GetNumberOfComponents())
