// E and H interpolated to a mesh node, for probes that need the fields at
// the nodes (the Huygens-box faces of the far field).
#include "engine.h"

// The stored E values are edge voltages; dividing by the edge length gives
// the field at the edge centre, which is then interpolated to the node.
void FdtdEngine::electricAtNode(const unsigned node[3], double out[3]) const
{
    for (unsigned c = 0; c < 3; ++c) {
        const unsigned i = node[c];
        const double* l = lines_[c].data();
        const double d0 = l[i] - l[i - 1];
        const double d1 = l[i + 1] - l[i];
        unsigned below[3] = {node[0], node[1], node[2]};
        below[c] = i - 1;
        const double eLow = probeE(below[0], below[1], below[2], c) / d0;
        const double eHigh = probeE(node[0], node[1], node[2], c) / d1;
        out[c] = eLow * d1 / (d0 + d1) + eHigh * d0 / (d0 + d1);
    }
}

// The stored H values are face currents (H times the dual length); the mean
// of the four faces around the node's dual edge, per dual length.
void FdtdEngine::magneticAtNode(const unsigned node[3], double out[3]) const
{
    for (unsigned c = 0; c < 3; ++c) {
        const unsigned c1 = (c + 1) % 3, c2 = (c + 2) % 3;
        const unsigned i = node[c];
        const double* l = lines_[c].data();
        unsigned p[3] = {node[0], node[1], node[2]};
        double sum = probeH(p[0], p[1], p[2], c);
        p[c1] -= 1;
        sum += probeH(p[0], p[1], p[2], c);
        p[c2] -= 1;
        sum += probeH(p[0], p[1], p[2], c);
        p[c1] += 1;
        sum += probeH(p[0], p[1], p[2], c);
        out[c] = sum * 0.5 / (l[i + 1] - l[i - 1]);
    }
}
