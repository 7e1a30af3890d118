#pragma once
// The voxelised model of a preview as an HDF5 file beside an XDMF
// descriptor, in the layout of the field dumps (so that ParaView opens it):
//   attributes of "/": quantity "model", domain "none", normal -1,
//     origin_index (0 0 0), mesh_first and mesh_last (grid index of the first
//     and last node of the input's mesh per axis; the rest are PML cells)
//   /x /y /z   float64 node coordinates, attribute units = "m"
//   /metal     uint8 [nz][ny][nx], 1 where a metal edge of the grid ends at
//              the node
//   /metal_edges uint8 [nz][ny][nx][3], 1 where the edge from the node along
//              x, y or z is metal (a perfect conductor or a resistive sheet)
//   /ports     uint8 [nz][ny][nx], the port number at the first node of each
//              port edge (the edge runs along the port's axis), else 0
//   /eps_r     float32 [nz-1][ny-1][nx-1], relative permittivity per cell
//   /sigma     float32 [nz-1][ny-1][nx-1], conductivity per cell, units S/m
#include <cstdint>
#include <string>
#include <vector>

struct ModelVoxels {
    std::vector<double> coords[3];
    unsigned meshFirst[3] = {0, 0, 0}, meshLast[3] = {0, 0, 0};
    std::vector<uint8_t> metal, ports; // per node, x fastest
    std::vector<uint8_t> metalEdges;   // per node and axis, axis fastest
    std::vector<float> epsR, sigma;    // per cell, x fastest

    std::size_t nodes() const { return coords[0].size() * coords[1].size() * coords[2].size(); }
    std::size_t cells() const;
};

// Writes `path` (through a temporary renamed over it) and the descriptor
// beside it (".h5" replaced by ".xmf"). Empty text on success.
std::string writeModelFile(const std::string& path, const ModelVoxels& voxels);
